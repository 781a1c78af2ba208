#pragma once
// The setup, maintenance and transfer windows as the program offers them
// to the main window: the hosts of the maintenance and export rules, built
// on the real forms and prompts.
#include "mainwindow/Services.h"
#include "setup/ExportRules.h"
#include "setup/MaintRules.h"
#include "storage/Startup.h"

#include <functional>

class QWidget;

namespace qiv {

class SetupForms : public MaintHost, public ExportHost {
public:
  // Installs the catalog's own dBase III import as Importer.
  SetupForms(CatalogState& st, StartupState& ss);
  // The main window, as a window (owner of the dialogs) and as services.
  void SetMain(QWidget* window, MainWindowServices* services) {
    window_ = window;
    main_ = services;
  }

  // The forms the main window opens; those that answer return true when
  // they were accepted (the file chooser returns the file chosen).
  void ShowCatMaint();
  std::optional<std::string> ShowOpen();
  bool ShowCatSetup(const std::string& caption = "Catalog Setup");
  bool ShowSrcDest();
  bool ShowConfigCpy();
  // The memo, macro and attachment editors and the picture window.
  bool ShowMemo();
  void ShowEditMacro();
  bool ShowPicSound();
  void ShowPicture();
  int16_t DoPrepareExport() { return PrepareExport(st_, export_, *this); }
  void DoExportEntries() { ExportEntries(st_, export_, *this); }
  ExportState& Export() { return export_; }

  // The backup program (absolute path); the default is qivback beside
  // this program.
  std::string BackupProgram;
  // The dBase III import (tests may replace it; none disables the command).
  std::function<void(CatalogState&, const std::string& table, const std::string& name, const std::string& folder)>
      Importer;

  // MaintHost
  std::optional<std::string> AskName(const std::string& caption, const std::string& text) override;
  std::optional<std::string> AskNumber(const std::string& caption, const std::string& text, int maxLength) override;
  bool SetupCatalog(const std::string& caption) override;
  std::optional<std::string> ChooseTable() override;
  bool CanImport() const override { return static_cast<bool>(Importer); }
  void Db3Import(const std::string& table, const std::string& name, const std::string& folder) override;
  void RunBackup(const std::string& catalogPath) override;
  MainWindowServices* Main() override { return main_; }

  // ExportHost
  bool PromptChecked() const override { return main_ && main_->ExportPromptChecked(); }
  std::optional<ChosenCatalog> ChooseTarget() override;
  bool ConfigureExport(const std::string& targetDir) override;
  std::optional<std::string> AskCatalogNumber() override;
  void ShowMessage(const std::string& text, int ms) override;

private:
  CatalogState& st_;
  StartupState& ss_;
  QWidget* window_ = nullptr;
  MainWindowServices* main_ = nullptr;
  ExportState export_;
};

}  // namespace qiv
