#pragma once
// The start of the catalog manager.
#include "SetupForms.h"
#include "mainwindow/Services.h"

namespace qiv {

// The neighbours' forms this program offers to the main window.
class AppNeighbours : public NeighbourServices {
public:
  AppNeighbours(CatalogState& st, StartupState& ss) : setup_(st, ss) {}
  bool Has(const std::string& name) const override;
  // The main window the neighbours' forms belong to.
  void SetMain(QWidget* window, MainWindowServices* services) { setup_.SetMain(window, services); }
  SetupForms& Setup() { return setup_; }

  void frmCatMaint() override { setup_.ShowCatMaint(); }
  void frmOpen() override { setup_.ShowOpen(); }
  void frmSrcDest() override { setup_.ShowSrcDest(); }
  void frmConfigCpy() override { setup_.ShowConfigCpy(); }
  int16_t PrepareExport() override { return setup_.DoPrepareExport(); }
  void ExportEntries() override { setup_.DoExportEntries(); }
  void frmCatSetup() override { setup_.ShowCatSetup(); }

private:
  SetupForms setup_;
};

// The program's start: returns the exit code.
int Main(int argc, char** argv);

}  // namespace qiv
