#pragma once
// The start of the catalog manager.
#include "SetupForms.h"
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

class QWidget;

namespace qiv {

// The neighbours' forms this program offers to the main window.
class AppNeighbours : public NeighbourServices {
public:
  AppNeighbours(CatalogState& st, StartupState& ss) : setup_(st, ss), st_(st), ss_(ss) {}
  bool Has(const std::string& name) const override;
  // The main window the neighbours' forms belong to (owner of the dialogs, its panels).
  void SetMain(QWidget* window, MainWindowServices* services) {
    setup_.SetMain(window, services);
    window_ = window;
    main_ = services;
  }
  void SetMainWindow(QWidget* window, MainWindowServices* services) { SetMain(window, services); }
  SetupForms& Setup() { return setup_; }

  // Catalog setup and maintenance.
  void frmCatMaint() override { setup_.ShowCatMaint(); }
  void frmOpen() override { setup_.ShowOpen(); }
  void frmSrcDest() override { setup_.ShowSrcDest(); }
  void frmConfigCpy() override { setup_.ShowConfigCpy(); }
  int16_t PrepareExport() override { return setup_.DoPrepareExport(); }
  void ExportEntries() override { setup_.DoExportEntries(); }
  void frmCatSetup() override { setup_.ShowCatSetup(); }
  void frmMemo() override { setup_.ShowMemo(); }
  void frmEditMacro() override { setup_.ShowEditMacro(); }
  void frmPicSound() override { setup_.ShowPicSound(); }
  void frmPicture() override { setup_.ShowPicture(); }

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
  // Report formats.
  void frmRptMaintenance() override;

  // The dBase III export's name.
  std::string Db3ExportDialog() override;

private:
  SetupForms setup_;
  CatalogState& st_;
  StartupState& ss_;
  QWidget* window_ = nullptr;
  MainWindowServices* main_ = nullptr;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
