#pragma once
// The start of the catalog manager.
#include "QtPrinterPort.h"
#include "SetupForms.h"
#include "reports/LibraryDb3Export.h"
#include "reports/PrintModule.h"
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

  // The quick view, the print module and the printer.
  void frmQView() override;
  int16_t PrintEntry(float entryNo, const EntryRecord& entry) override { return print_.PrintEntry(entryNo, entry); }
  PrinterPort* Printer() override { return &printer_; }
  void PrinterSetup() override { printer_.Setup(); }
  void ApplyPrinterFont() override { qiv::ApplyPrinterFont(ss_, printer_); }
  // The dBase III export's name.
  std::string Db3ExportDialog() override;
  Db3Export* Db3Exchange() override { return &db3_; }

private:
  SetupForms setup_;
  CatalogState& st_;
  StartupState& ss_;
  QWidget* window_ = nullptr;
  MainWindowServices* main_ = nullptr;
  QPrinterPort printer_;
  PrintModule print_{st_, ss_, &printer_};
  LibraryDb3Export db3_{st_, *this};
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
