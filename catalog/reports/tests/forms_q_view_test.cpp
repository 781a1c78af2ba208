// The quick view as a user works it: the grid's model, a cell edited with
// real key events, More, Close with an open edit and the column widths.
#include "testsupport/QtUi.h"

#include "PrintTestSupport.h"
#include "frmQView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace printtest;
using testsupport::Find;

namespace {

class QViewForm : public PrintTestT<testsupport::QtUiTest> {
protected:
  // All titles are built before any c_str() is taken, so no later push_back moves a string out
  // from under a Book's pointer. The range end is set to count so that every book falls in the
  // range.
  void MakeMany(int count) {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) titles.push_back("Title " + std::to_string(i + 1));
    std::vector<Book> books;
    for (int i = 0; i < count; ++i) books.push_back({titles[size_t(i)].c_str(), "Author", "1", "2"});
    Make(books);
    st.QView.ListPosition = 1;
    st.Search.RangeEnd = float(count);
    st.Search.Kind = 2;
    st.QView.NewCatalog = -1;
  }
};

}  // namespace

// With 30 entries the first load shows 23 rows and More. A click on More loads the other 7 and
// hides the button. The tester checks the model on each change and fails at once if it breaks a
// model rule.
TEST_F(QViewForm, PagesThroughTheModel) {
  MakeMany(30);
  frmQView f(st, ss, nullptr, nullptr);
  QAbstractItemModelTester tester(f.Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  f.show();
  EXPECT_EQ(f.Model->rowCount(), 23);
  EXPECT_EQ(f.Model->headerData(0, Qt::Vertical).toString(), "1");
  EXPECT_EQ(f.Model->headerData(0, Qt::Horizontal).toString(), "TITLE");
  EXPECT_EQ(Find<QLabel>(&f, "lblEntries")->text(), "23");
  EXPECT_EQ(Find<QLabel>(&f, "lblDesc")->text(), "Entries");
  EXPECT_TRUE(Find<QPushButton>(&f, "cmdMore")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdExport")->isVisible());
  testsupport::Click(&f, "cmdMore");
  EXPECT_EQ(f.Model->rowCount(), 30);
  EXPECT_FALSE(Find<QPushButton>(&f, "cmdMore")->isVisible());
  EXPECT_EQ(Find<QLabel>(&f, "lblEntries")->text(), "30");
}

TEST_F(QViewForm, EditWithRealKeys) {
  MakeMany(3);
  frmQView f(st, ss, nullptr, nullptr);
  f.show();
  QApplication::setActiveWindow(&f);
  // A click on the first cell opens the edit box over it.
  const QRect cell = Find<QTableView>(&f, "grdQV")->visualRect(f.Model->index(0, 0));
  QTest::mouseClick(Find<QTableView>(&f, "grdQV")->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(Find<QLineEdit>(&f, "Text1")->isVisible());
  EXPECT_EQ(Find<QLineEdit>(&f, "Text1")->text(), "Title 1");
  EXPECT_EQ(Find<QLineEdit>(&f, "Text1")->maxLength(), 20);
  // Typed text, then Down: saved before the row moves, the box opens below.
  QTest::keyClicks(Find<QLineEdit>(&f, "Text1"), "Atlas");
  QTest::keyClick(Find<QLineEdit>(&f, "Text1"), Qt::Key_Down);
  // Down saves the typed text into entry 1, padded to 20, before the edit box moves to row 2.
  EXPECT_EQ(Entry(1).Lines[0], Pad("Atlas", 20));
  EXPECT_EQ(f.Model->data(f.Model->index(0, 0)).toString(), "Atlas");
  ASSERT_TRUE(Find<QLineEdit>(&f, "Text1")->isVisible());
  EXPECT_EQ(Find<QLineEdit>(&f, "Text1")->text(), "Title 2");
  // Escape drops the edit.
  QTest::keyClicks(Find<QLineEdit>(&f, "Text1"), "Nope");
  QTest::keyClick(Find<QLineEdit>(&f, "Text1"), Qt::Key_Escape);
  EXPECT_FALSE(Find<QLineEdit>(&f, "Text1")->isVisible());
  EXPECT_EQ(Entry(2).Lines[0], Pad("Title 2", 20));
  // Escape hides the box without saving, and entry 2 keeps its old title.
  EXPECT_EQ(Find<QTableView>(&f, "grdQV")->currentIndex(), f.Model->index(1, 0))
      << "the current cell stays where it was";
  EXPECT_TRUE(Find<QTableView>(&f, "grdQV")->hasFocus());
  // Enter is ignored; a click elsewhere saves the open edit first.
  QTest::mouseClick(Find<QTableView>(&f, "grdQV")->viewport(), Qt::LeftButton, {},
                    Find<QTableView>(&f, "grdQV")->visualRect(f.Model->index(2, 1)).center());
  QTest::keyClicks(Find<QLineEdit>(&f, "Text1"), "Brown");
  QTest::keyClick(Find<QLineEdit>(&f, "Text1"), Qt::Key_Return);
  EXPECT_TRUE(Find<QLineEdit>(&f, "Text1")->isVisible());
  QTest::mouseClick(Find<QTableView>(&f, "grdQV")->viewport(), Qt::LeftButton, {},
                    Find<QTableView>(&f, "grdQV")->visualRect(f.Model->index(1, 0)).center());
  EXPECT_EQ(Entry(3).Lines[1], Pad("Brown", 15));
  // Close with the box up writes its text.
  QTest::keyClicks(Find<QLineEdit>(&f, "Text1"), "Zed");
  f.cmdOK_Click();
  EXPECT_EQ(Entry(2).Lines[0], Pad("Zed", 20));
  EXPECT_FALSE(f.isVisible());
}

// The width set in the first form, which is then destroyed, comes back in a second form. Building
// the second form leaves ColWidths[0] as it was.
TEST_F(QViewForm, ColumnWidthsStayForTheRun) {
  MakeMany(2);
  {
    frmQView f(st, ss, nullptr, nullptr);
    Find<QTableView>(&f, "grdQV")->setColumnWidth(0, 222);
  }
  const int16_t kept = st.QView.ColWidths[0];
  frmQView g(st, ss, nullptr, nullptr);
  EXPECT_EQ(Find<QTableView>(&g, "grdQV")->columnWidth(0), 222);
  EXPECT_EQ(st.QView.ColWidths[0], kept);
}
