// The main window's Add and New Archive commands: the Add dialog with its
// panel, the add run shared with dropped files and the quick-add verb, the
// password prompt and the name of a new archive.
#include "CustAddDlg.h"
#include "CustDlg.h"
#include "TDlgPassword.h"
#include "TFrmMain.h"
#include "Widgets.h"
#include "app/OperationsRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/Volumes.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmMainToolBar.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace arvok {

namespace {
// Filter pairs for the Add dialog, each a description followed by its patterns, all joined by '|'.
const char* const kAddFilter =
    "All files (*.*)|*.*|Text files (*.txt)|*.txt|Program files (*.exe)|*.exe|Graphic "
    "files|*.bmp;*.gif;*.pcx;*.tif;*.jpg;*.wmf";
}  // namespace

// Returns a copy of session_.add, so every add run uses the panel values that AddDialogFileOK last
// stored.
AddChoices TFrmMain::CurrentAddChoices() const { return session_.add; }

// Registering the panel first lets the dialog find its "CustAddDlg" template by name. The
// placements below need the tool bar to already hold BtnOpen and FileListMenu to be built.
void TFrmMain::BuildAddCommands() {
  CustAddDlg::Register();
  // The actions and their places in the menu bar are in TFrmMain.ui.
  for (QAction* a : {ui_->mnuNewArchive, ui_->BtnNewArchive}) a->setIcon(QIcon(":/arvok/new.svg"));
  for (QAction* a : {ui_->mnuAdd, ui_->BtnAddToArchive}) a->setIcon(QIcon(":/arvok/add.svg"));
  connect(ui_->mnuNewArchive, &QAction::triggered, this, &TFrmMain::BtnNewArchiveClick);
  connect(ui_->BtnNewArchive, &QAction::triggered, this, &TFrmMain::BtnNewArchiveClick);
  for (QAction* a : {ui_->mnuAdd, ui_->BtnAddToArchive, ui_->popAdd})
    connect(a, &QAction::triggered, this, &TFrmMain::BtnAddToArchiveClick);
  connect(ui_->mnuSelectWithWildcard, &QAction::triggered, this, &TFrmMain::mnuSelectWithWildcardClick);

  // The toolbar: New, Open, Add; the list's pop-up: Add.
  toolBarUi_->ToolBar->insertAction(ui_->BtnOpen, ui_->BtnNewArchive);
  // Read after New went in, so open + 1 is the action right after Open. If Open is last, value()
  // gives nullptr and Add is appended; if Open is missing, indexOf gives -1 and Add goes first.
  const QList<QAction*> tools = toolBarUi_->ToolBar->actions();
  const int open = int(tools.indexOf(ui_->BtnOpen));
  toolBarUi_->ToolBar->insertAction(tools.value(open + 1), ui_->BtnAddToArchive);
  // On an empty pop-up, firstPop is nullptr, so Add and then the separator are appended.
  QAction* firstPop = FileListMenu->actions().value(0);
  FileListMenu->insertAction(firstPop, ui_->popAdd);
  FileListMenu->insertSeparator(firstPop);
}

// Menu and tool bar Add need only an open archive.
void TFrmMain::UpdateAddCommands() {
  ui_->mnuAdd->setEnabled(commands_.archiveOpen);
  ui_->BtnAddToArchive->setEnabled(commands_.archiveOpen);
  // The pop-up offers Add only while the archive holds entries.
  ui_->popAdd->setEnabled(commands_.hasEntries);
  ui_->mnuSelectWithWildcard->setEnabled(commands_.hasEntries);
}

// With no archive name this returns false without asking the volume system.
bool TFrmMain::ArchiveOnRemovableDrive() const {
  const std::string& name = session_.Zip().ZipFilename();
  if (name.empty()) return false;
  plat::VolumeSystem& v = plat::Volumes();
  return v.GetDriveType(v.DriveRootOf(name)) == plat::DriveType::Removable;
}

// The dialog is built once and reused, so later runs keep its options and last folder. Only the
// first run starts at My Computer.
void TFrmMain::BtnAddToArchiveClick() {
  if (!AddDialog) {
    AddDialog = std::make_unique<TCustomOpenDialog>(this);
    AddDialog->Name = "AddDialog";
    AddDialog->Title = "Add files";
    AddDialog->TemplateName = "CustAddDlg";
    AddDialog->Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofNoValidate, TOpenOption::ofAllowMultiSelect,
                          TOpenOption::ofNoTestFileCreate};
    AddDialog->Filter = kAddFilter;
    AddDialog->OnInitDone = [this](TCustomOpenDialog& s, QWidget*, QWidget*) { AddDialogInitDone(s); };
    AddDialog->OnFileOK = [this](TCustomOpenDialog& s, QWidget*, QWidget*) { AddDialogFileOK(s); };
  }
  if (session_.firstAddDialog) {
    AddDialog->SetInitialDir(SpecialFolderPath(SpecialFolder::MyComputer));
    session_.firstAddDialog = false;
  }
  // Cleared so the previous pick is not offered again. Picked files are added without keeping
  // folder names.
  AddDialog->FileName.clear();
  if (AddDialog->Execute()) PerformAdd(AddDialog->Files(), false);
}

void TFrmMain::AddDialogInitDone(TCustomOpenDialog& sender) {
  auto* panel = qobject_cast<CustAddDlg*>(sender.Panel());
  // The caption of control 1 is set even when the panel is absent.
  sender.SetControlText(1, "Add");
  if (!panel) return;
  // The span choices depend on whether the archive is on a removable drive and whether its file
  // already exists.
  panel->Fill(SpanListFor(ArchiveOnRemovableDrive(), plat::io::Exists(session_.Zip().ZipFilename())));
}

void TFrmMain::AddDialogFileOK(TCustomOpenDialog& sender) {
  auto* panel = qobject_cast<CustAddDlg*>(sender.Panel());
  if (!panel) return;
  const AddPanelValues v = panel->Values();
  session_.add.AddCompressionIndex = v.compression;
  session_.add.AddActionIndex = v.action;
  // The list index is mapped back with the same two inputs that filled the list, so the stored
  // span matches the row the user saw.
  session_.add.AddSpanIndex =
      SpanIndexFor(ArchiveOnRemovableDrive(), plat::io::Exists(session_.Zip().ZipFilename()), v.spanListIndex);
  session_.add.AddIncludeFolders = v.includeFolders;
  session_.add.AddSaveFolderInfo = v.saveFolderInfo;
  session_.add.AddUsePassword = v.usePassword;
  session_.add.AddSystemFiles = v.systemFiles;
}


void TFrmMain::PerformAdd(std::vector<std::string> files, bool keepFolderNames) {
  adds_.PerformAdd(std::move(files), keepFolderNames, CurrentAddChoices());
}

bool TFrmMain::NewArchiveDialog() { return adds_.NewArchive(); }

// The event pump lets "Searching ..." paint before the search blocks. Turning it off shows the
// idle picture again and hides the active one.
void TFrmMain::ShowSearching(bool on) {
  if (on) {
    plat::Ui().SetBusy(true);
    toolBarUi_->IdleImage->hide();
    statusBar()->showMessage("Searching ...");
    plat::Ui().PumpEvents();
    return;
  }
  toolBarUi_->IdleImage->show();
  toolBarUi_->ActiveImage->hide();
  statusBar()->clearMessage();
  plat::Ui().SetBusy(false);
}

void TFrmMain::ArchiveFileMade() { UpdateBrowserCombo(); }

std::optional<std::string> TFrmMain::AskPassword() {
  TDlgPassword dlg(this);
  // Cancelling gives nullopt, which stays distinct from an empty password.
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.Password();
}


// After a new archive is made, the Add dialog opens on it. Commands are refreshed even if that add
// is cancelled.
void TFrmMain::BtnNewArchiveClick() {
  if (!NewArchiveDialog()) return;
  BtnAddToArchiveClick();
  UpdateCommands();
}

}  // namespace arvok
