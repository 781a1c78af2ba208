// The item model of the forms' lists and grids.
#include "TableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

using namespace qiv;

namespace {
// A minimal TableRows over nested vectors; RowCaption keeps its default empty text.
struct Rows : TableRows {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> captions{"TITLE", "AUTHOR"};
  int RowCount() const override { return int(cells.size()); }
  int ColumnCount() const override { return int(captions.size()); }
  std::string ColumnCaption(int c) const override { return captions[size_t(c)]; }
  std::string Cell(int r, int c) const override { return cells[size_t(r)][size_t(c)]; }
};
}  // namespace

TEST(TableModel, ShowsTheRulesRowsAndFollowsAReset) {
  Rows rows;
  // The second title holds non-ASCII UTF-8 bytes. The cell only equals the QString::fromUtf8 value
  // if the model decodes cells as UTF-8.
  rows.cells = {{"Dune", "Herbert"}, {"Caf\xC3\xA9", "Z"}};
  TableModel model(rows);
  // With Fatal reporting, the tester stops the run on any breach of the item-model contract,
  // including during the resets below.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8("Caf\xC3\xA9"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "AUTHOR");
  // With empty row captions the vertical header holds 1-based row numbers: row 1 shows 2.
  EXPECT_EQ(model.headerData(1, Qt::Vertical).toInt(), 2);
  // Cells are read-only.
  EXPECT_FALSE(model.index(0, 0).flags() & Qt::ItemIsEditable);

  // Changing the rows alone does not update the model. Reset must follow, and it must emit
  // modelReset exactly once.
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  rows.cells.push_back({"Zen", "Pirsig"});
  model.Reset();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model.rowCount(), 3);
  // Clearing the rows and resetting gives zero rows.
  rows.cells.clear();
  model.Reset();
  EXPECT_EQ(model.rowCount(), 0);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
