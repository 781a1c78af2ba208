// The main window's Add and New Archive commands: the Add dialog with its
// panel, the add run shared with dropped files and the quick-add verb, the
// password prompt and the name of a new archive.
#include "CustAddDlg.h"
#include "CustDlg.h"
#include "TDlgPassword.h"
#include "TFrmMain.h"
#include "app/Operations.h"
#include "Widgets.h"
#include "app/Misc.h"
#include "platform/QtUi.h"
#include "platform/Volumes.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace arvok {

namespace {
const char* const kAddFilter =
    "All files (*.*)|*.*|Text files (*.txt)|*.txt|Program files (*.exe)|*.exe|Graphic files|*.bmp;*.gif;*.pcx;*.tif;*.jpg;*.wmf";
const char* const kNewArchiveFilter = "Zip files|*.ZIP|All files (*.*)|*.*";

bool PathExists(const std::string& p) { return !p.empty() && QFileInfo::exists(plat::Q(p)); }
bool IsFolder(const std::string& p) { return QFileInfo(plat::Q(p)).isDir(); }

std::string JoinFilters(const std::string& filter) {
  std::string out;
  for (const auto& f : DialogNameFilters(filter)) out += (out.empty() ? "" : ";;") + f;
  return out;
}
}  // namespace

AddChoices TFrmMain::CurrentAddChoices() const {
  AddChoices c;
  c.AddCompressionIndex = AddCompressionIndex;
  c.AddActionIndex = AddActionIndex;
  c.AddSpanIndex = AddSpanIndex;
  c.AddIncludeFolders = AddIncludeFolders;
  c.AddSaveFolderInfo = AddSaveFolderInfo;
  c.AddUsePassword = AddUsePassword;
  c.AddSystemFiles = AddSystemFiles;
  return c;
}

void TFrmMain::BuildAddCommands() {
  CustAddDlg::Register();
  mnuNewArchive = new QAction("&New Archive ...", this);
  mnuNewArchive->setObjectName("mnuNewArchive");
  mnuNewArchive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  mnuNewArchive->setIcon(QIcon(":/arvok/new.svg"));
  mnuAdd = new QAction("&Add ...", this);
  mnuAdd->setObjectName("mnuAdd");
  mnuAdd->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_A));
  mnuAdd->setIcon(QIcon(":/arvok/add.svg"));
  mnuSelectWithWildcard = new QAction("&Find Files", this);
  mnuSelectWithWildcard->setObjectName("mnuSelectWithWildcard");
  mnuSelectWithWildcard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  BtnNewArchive = new QAction(QIcon(":/arvok/new.svg"), "New", this);
  BtnNewArchive->setObjectName("BtnNewArchive");
  BtnNewArchive->setToolTip("New");
  BtnAddToArchive = new QAction(QIcon(":/arvok/add.svg"), "Add", this);
  BtnAddToArchive->setObjectName("BtnAddToArchive");
  BtnAddToArchive->setToolTip("Add");
  popAdd = new QAction("Add ...", this);
  popAdd->setObjectName("popAdd");
  connect(mnuNewArchive, &QAction::triggered, this, &TFrmMain::BtnNewArchiveClick);
  connect(BtnNewArchive, &QAction::triggered, this, &TFrmMain::BtnNewArchiveClick);
  for (QAction* a : {mnuAdd, BtnAddToArchive, popAdd})
    connect(a, &QAction::triggered, this, &TFrmMain::BtnAddToArchiveClick);
  connect(mnuSelectWithWildcard, &QAction::triggered, this, &TFrmMain::mnuSelectWithWildcardClick);

  // File: New Archive first; Edit: Add first, Find Files after the
  // selection commands; the toolbar: New, Open, Add; the list's pop-up: Add.
  mnuFile->insertAction(mnuOpenArchive, mnuNewArchive);
  QAction* firstEdit = mnuEdit->actions().value(0);
  mnuEdit->insertAction(firstEdit, mnuAdd);
  mnuEdit->insertSeparator(firstEdit);
  mnuEdit->addSeparator();
  mnuEdit->addAction(mnuSelectWithWildcard);
  ToolBar->insertAction(BtnOpen, BtnNewArchive);
  const QList<QAction*> tools = ToolBar->actions();
  const int open = int(tools.indexOf(BtnOpen));
  ToolBar->insertAction(tools.value(open + 1), BtnAddToArchive);
  QAction* firstPop = FileListMenu->actions().value(0);
  FileListMenu->insertAction(firstPop, popAdd);
  FileListMenu->insertSeparator(firstPop);
  WireVerbs();
}

void TFrmMain::UpdateAddCommands() {
  if (!mnuAdd) return;  // not built yet
  mnuAdd->setEnabled(commands_.archiveOpen);
  BtnAddToArchive->setEnabled(commands_.archiveOpen);
  // The pop-up offers Add only while the archive holds entries.
  popAdd->setEnabled(commands_.hasEntries);
  mnuSelectWithWildcard->setEnabled(commands_.hasEntries);
}

bool TFrmMain::ArchiveOnRemovableDrive() const {
  const std::string& name = ZipArchiver.ZipFilename();
  if (name.empty()) return false;
  plat::VolumeSystem& v = plat::Volumes();
  return v.GetDriveType(v.DriveRootOf(name)) == plat::DriveType::Removable;
}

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
  if (FirstAddDialog) {
    AddDialog->SetInitialDir(SpecialFolderPath(SpecialFolder::MyComputer));
    FirstAddDialog = false;
  }
  AddDialog->FileName.clear();
  if (AddDialog->Execute()) PerformAdd(AddDialog->Files(), false);
}

void TFrmMain::AddDialogInitDone(TCustomOpenDialog& sender) {
  auto* panel = qobject_cast<CustAddDlg*>(sender.Panel());
  sender.SetControlText(1, "Add");
  if (!panel) return;
  panel->cb501->clear();
  for (const char* t : kAddActions) panel->cb501->addItem(t);
  panel->cb502->clear();
  for (const char* t : kAddCompressions) panel->cb502->addItem(t);
  const SpanList span = SpanListFor(ArchiveOnRemovableDrive(), PathExists(ZipArchiver.ZipFilename()));
  panel->cb503->clear();
  for (const auto& t : span.items) panel->cb503->addItem(plat::Q(t));
  panel->cb503->setEnabled(span.enabled);
  for (QComboBox* c : {panel->cb501, panel->cb502, panel->cb503}) c->setCurrentIndex(0);
  for (QCheckBox* c : {panel->chk601, panel->chk602, panel->chk603, panel->chk604}) c->setChecked(false);
}

void TFrmMain::AddDialogFileOK(TCustomOpenDialog& sender) {
  auto* panel = qobject_cast<CustAddDlg*>(sender.Panel());
  if (!panel) return;
  AddCompressionIndex = panel->cb502->currentIndex();
  AddActionIndex = panel->cb501->currentIndex();
  AddSpanIndex = SpanIndexFor(ArchiveOnRemovableDrive(), PathExists(ZipArchiver.ZipFilename()),
                              panel->cb503->currentIndex());
  AddIncludeFolders = panel->chk601->isChecked();
  AddSaveFolderInfo = panel->chk602->isChecked();
  AddUsePassword = panel->chk603->isChecked();
  AddSystemFiles = panel->chk604->isChecked();
}

void TFrmMain::PerformAdd(std::vector<std::string> files, bool keepFolderNames) {
  const std::string zipName = ZipArchiver.ZipFilename();
  // An empty file or a bare end record (a "new" archive made elsewhere)
  // makes way; anything else is the engine's to judge.
  if (ZipArchiver.Count() == 0 && PathExists(zipName) && IsDisposableEmptyArchive(zipName))
    RecycleFile(zipName, false);
  const bool newArchive = !PathExists(zipName);
  ZipArchiver.Password.clear();
  ZipArchiver.AddCompLevel = CompLevelFor(AddCompressionIndex, ZipArchiver.AddCompLevel);
  ZipArchiver.AddOptions = AddOptionsFor(CurrentAddChoices());
  if (AddUsePassword) {
    const auto password = AskPassword();
    if (!password) return;  // cancelled: no add
    ZipArchiver.Password = *password;
    if (!password->empty()) ZipArchiver.AddOptions.Include(zip::AddOptsEnum::AddEncrypt);
  }
  PreparePaths(files, IsFolder);
  std::string folder;
  if (!AddSaveFolderInfo) folder = CommonFolder(files, keepFolderNames);
  ZipArchiver.AddOptions.Include(zip::AddOptsEnum::AddDirNames);
  ZipArchiver.FSpecArgs = files;

  plat::Ui().SetBusy(true);
  IdleImage->hide();
  statusBar()->showMessage("Searching ...");
  plat::Ui().PumpEvents();
  EngineMessageLog log(ZipArchiver);  // the engine's refusals, shown below
  RunComponentCall([&] {
    // The common folder is the current folder for this call only.
    char cwd[4096];
    const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      ZipArchiver.FSpecArgs.clear();
      plat::Ui().MessageBox("Unable to open folder " + folder + ":\n" + why, InitialCaption, plat::MsgButtons::OK,
                            plat::MsgIcon::Critical);
      return;
    }
    ZipArchiver.AddFiles();
    if (haveCwd && !folder.empty() && ::chdir(cwd) != 0) {
      // The folder we came from is gone; nothing of ours depends on it.
    }
  });
  IdleImage->show();
  ActiveImage->hide();
  statusBar()->clearMessage();
  ZipArchiver.Password.clear();
  plat::Ui().SetBusy(false);
  if (!log.Errors().empty())
    plat::Ui().MessageBox("Some files could not be added:\n" + log.Text(), InitialCaption, plat::MsgButtons::OK,
                          plat::MsgIcon::Exclamation);
  if (newArchive) UpdateBrowserCombo();
}

std::optional<std::string> TFrmMain::AskPassword() {
  TDlgPassword dlg(this);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return plat::S(dlg.EdtPassword->text());
}

bool TFrmMain::NewArchiveDialog() {
  if (NewArchiveFolder.empty()) NewArchiveFolder = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  plat::FileDialogRequest req;
  req.title = "New Archive";
  req.filter = JoinFilters(kNewArchiveFilter);
  if (NewArchiveFilterIndex != -1) req.filterIndex = NewArchiveFilterIndex;
  req.folder = ZipArchiver.ZipFilename().empty() ? NewArchiveFolder : FolderPart(ZipArchiver.ZipFilename());
  req.save = false;
  req.mustExist = false;
  int chosenFilter = 0;
  req.chosenFilter = &chosenFilter;
  const std::vector<std::string> chosen = plat::Ui().FileDialog(req);
  if (chosen.empty()) return false;
  NewArchiveFolder = FolderPart(chosen[0]);
  if (chosenFilter > 0) NewArchiveFilterIndex = chosenFilter;
  const std::string name = NewArchiveName(chosen[0]);
  if (PathExists(name)) {
    if (plat::Ui().MessageBox(name + "\nThis file already exists.\n\nReplace existing file?", InitialCaption,
                              plat::MsgButtons::YesNo, plat::MsgIcon::Exclamation) != plat::MsgResult::Yes)
      return false;
    // The old file goes to the Trash, never for good.
    std::string why;
    if (RecycleFile(name, true, &why) != 0) {
      plat::Ui().MessageBox("Unable to move " + name + " to the Trash:\n" + why, InitialCaption, plat::MsgButtons::OK,
                            plat::MsgIcon::Critical);
      return false;
    }
  }
  LoadArchive(name);
  return true;
}

void TFrmMain::BtnNewArchiveClick() {
  if (!NewArchiveDialog()) return;
  BtnAddToArchiveClick();
  UpdateCommands();
}

}  // namespace arvok
