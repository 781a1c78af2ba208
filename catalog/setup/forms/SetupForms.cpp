/*
 * Opens the setup, maintenance and export windows as modal dialogs owned by the window SetMain
 * supplied, and answers the MaintHost and ExportHost calls the same way. Most Show methods build
 * the form on the stack, run it through plat::ShowModal and report WasAccepted. The prompts
 * convert text between the catalog's ANSI strings and Qt. Until SetMain is called the dialogs have
 * no owner and the picture-and-sound editor does not open.
 */
#include "SetupForms.h"

#include "frmOpen.h"
#include "frmOpenCat.h"
#include "frmSrcDest.h"
#include "frmConfigCpy.h"
#include "frmConfigExport.h"
#include "frmMessage.h"
#include "frmCatMaint.h"
#include "frmCatSetup.h"
#include "frmEditMacro.h"
#include "frmMemo.h"
#include "frmPicSound.h"
#include "frmPicture.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "forms/Prompts.h"

#include "dbase/QIVDB3.h"
#include "platform/QtUi.h"
#include "qivlib/Desktop.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace qiv {

SetupForms::SetupForms(CatalogState& st, StartupState& ss) : st_(st), ss_(ss) {
  // qiv:: picks the namespace's import function; unqualified, the name would find the member
  // Db3Import instead.
  Importer = [](CatalogState& s, const std::string& table, const std::string& name, const std::string& folder) {
    qiv::Db3Import(s, table, name, folder);
  };
}

void SetupForms::ShowCatMaint() {
  // Zero or negative measures fall back to 8 and 10 pixels. The tab stop is ten widest characters
  // in quarters of the base unit: with the fallbacks, 10 × 10 × 4 / 8 = 50.
  const int unit = ss_.DialogBaseUnitX > 0 ? ss_.DialogBaseUnitX : 8;
  const int widest = ss_.MaxCharWidthPx > 0 ? ss_.MaxCharWidthPx : 10;
  const int tabStop = int(std::lround(10.0 * widest * 4 / unit));
  frmCatMaint f(st_, *this, tabStop, window_);
  plat::ShowModal(f);
}

std::optional<std::string> SetupForms::ShowOpen() {
  frmOpen f(st_.Paths, window_);
  return f.Choose();
}

bool SetupForms::ShowCatSetup(const std::string& caption) {
  // A missing average character width falls back to 100, the value frmCatSetup sizes its sample
  // by.
  frmCatSetup f(st_, ss_.AveCharWidth > 0 ? ss_.AveCharWidth : 100, window_);
  f.setWindowTitle(plat::FromAnsi(caption));
  plat::ShowModal(f);
  return f.WasAccepted();
}

bool SetupForms::ShowSrcDest() {
  frmSrcDest f(st_, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

bool SetupForms::ShowConfigCpy() {
  frmConfigCpy f(st_, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

std::optional<std::string> SetupForms::AskName(const std::string& caption, const std::string& text) {
  frmEnterName f(window_);
  f.setWindowTitle(plat::FromAnsi(caption));
  f.SetPrompt(plat::FromAnsi(text));
  f.SetMode("0");
  const auto answer = f.AskText();
  // A cancelled prompt gives no answer rather than an empty string.
  if (!answer) return std::nullopt;
  return plat::ToAnsi(*answer);
}

std::optional<std::string> SetupForms::AskNumber(const std::string& caption, const std::string& text, int maxLength) {
  frmEnterNumber f(window_);
  f.setWindowTitle(plat::FromAnsi(caption));
  f.SetPrompt(plat::FromAnsi(text));
  f.SetPromptWordWrap(true);
  f.SetMaxLength(maxLength);
  if (!f.Ask()) return std::nullopt;
  return f.Text().toStdString();
}

bool SetupForms::SetupCatalog(const std::string& caption) { return ShowCatSetup(caption); }

std::optional<std::string> SetupForms::ChooseTable() {
  frmOpen f(st_.Paths, window_);
  f.TablesOnly();
  return f.Choose();
}

void SetupForms::Db3Import(const std::string& table, const std::string& name, const std::string& folder) {
  // With no Importer this does nothing, matching CanImport's false.
  if (Importer) Importer(st_, table, name, folder);
}

void SetupForms::RunBackup(const std::string& catalogPath) {
  // An empty BackupProgram means qivback in this program's own folder; the catalog path is its one
  // argument.
  const std::string program =
      BackupProgram.empty() ? QCoreApplication::applicationDirPath().toStdString() + "/qivback" : BackupProgram;
  qivlib::RunProgram({program, catalogPath}, st_.Paths.ProgramDir);
}

std::optional<ChosenCatalog> SetupForms::ChooseTarget() {
  frmOpenCat f(st_.Paths, window_);
  return f.Choose();
}

bool SetupForms::ConfigureExport(const std::string& targetDir) {
  frmConfigExport f(st_, targetDir, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

std::optional<std::string> SetupForms::AskCatalogNumber() {
  frmEnterName f(window_);
  f.setWindowTitle("Catalog Number");
  f.SetPrompt("Enter your personal catalog number.");
  f.SetMaxLength(10);
  f.SetMode("2");
  const auto answer = f.AskText();
  if (!answer) return std::nullopt;
  return plat::ToAnsi(*answer);
}

void SetupForms::ShowMessage(const std::string& text, int ms) {
  // The message window is not shown modally: this returns at once and ms goes to the window
  // itself.
  auto* m = new frmMessage(window_);
  m->Show(plat::FromAnsi(text), ms);
}

// ---- the editors and the picture window

bool SetupForms::ShowMemo() {
  frmMemo f(st_, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

void SetupForms::ShowEditMacro() {
  frmEditMacro f(st_, window_);
  plat::ShowModal(f);
}

bool SetupForms::ShowPicSound() {
  // Without the main window's services (SetMain not yet called, or called with null) the editor is
  // not opened and the answer is false.
  if (!main_) return false;
  frmPicSound f(st_, *main_, window_);
  plat::ShowModal(f);
  return f.WasAccepted();
}

void SetupForms::ShowPicture() {
  frmPicture f(st_.PicturePath, window_);
  // The window appears only if Form_Load could load the picture.
  if (f.Form_Load()) plat::ShowModal(f);
}

}  // namespace qiv
