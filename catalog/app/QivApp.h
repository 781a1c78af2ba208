#pragma once
// The start of the catalog manager and, until the full entry screen is in
// place, a plain main window that shows the open catalog.
#include "FormUtils.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <QMainWindow>

class QLabel;
class QTableWidget;

namespace qiv {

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
  QTableWidget* grdEntries_;
  QMenu* mnuView_;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
