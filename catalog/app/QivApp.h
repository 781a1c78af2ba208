#pragma once
// The start of the catalog manager.
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

class QWidget;

namespace qiv {

// The neighbours' forms this program offers to the main window.
class AppNeighbours : public NeighbourServices {
public:
  AppNeighbours(CatalogState& st, StartupState& ss) : st_(st), ss_(ss) {}
  // The main window, once it exists (owner of the dialogs, its panels).
  void SetMainWindow(QWidget* window, MainWindowServices* services) {
    window_ = window;
    main_ = services;
  }
  bool Has(const std::string& name) const override;

  // Search, lists and reports.
  void frmSearch() override;
  void frmCriteria() override;
  void frmListRange() override;
  void frmListAlpha() override;
  void frmGlobalSearch() override;
  void frmReportDest() override;
  ReportTitle frmRTitle() override;
  int frmPrintReport() override;
  void frmSortSetup() override;
  void frmSearchReplace() override;

private:
  CatalogState& st_;
  StartupState& ss_;
  QWidget* window_ = nullptr;
  MainWindowServices* main_ = nullptr;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
