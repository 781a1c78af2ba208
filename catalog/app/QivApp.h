#pragma once
// The start of the catalog manager and, until the full entry screen is in
// place, a plain main window that shows the open catalog.
#include "FormUtils.h"
#include "TableModel.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <QMainWindow>

class QLabel;
class QTableView;

namespace qiv {

// The open catalog's entries as rows (at most the first 10000) and its
// lines in use as columns, for the first look at a catalog until the full
// entry screen is in place.
class EntryRows : public TableRows {
public:
  void Load(CatalogState& st);
  int RowCount() const override { return int(cells_.size()); }
  int ColumnCount() const override { return int(captions_.size()); }
  std::string ColumnCaption(int column) const override { return captions_[size_t(column)]; }
  std::string Cell(int row, int column) const override { return cells_[size_t(row)][size_t(column)]; }

private:
  std::vector<std::string> captions_;
  std::vector<std::vector<std::string>> cells_;
};

class frmQIVMain : public QMainWindow, public BrowseCommands {
  Q_OBJECT
public:
  frmQIVMain(CatalogState& st, StartupState& ss);
  // The load: paths, settings, the remembered catalog.
  void Form_Load();
  void mnuFExit_Click();
  void SetBrowseEnabled(bool enabled) override;
  // Brings the window forward (a second copy asked for it).
  void ComeForward();
  QString Caption() const;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void ShowCatalog();
  CatalogState& st_;
  StartupState& ss_;
  QLabel* lblCatalog_;
  EntryRows entryRows_;
  TableModel* entryModel_;
  QTableView* grdEntries_;
  QMenu* mnuView_;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
