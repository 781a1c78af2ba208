// The main window's commands on the open archive's entries (extract, view,
// open, open with, test, delete) and on the archive file itself (move,
// copy, rename, delete, shortcut, mail, properties).
#include "IconCache.h"
#include "TDlgDelete.h"
#include "TDlgExtract.h"
#include "TDlgInformation.h"
#include "TDlgProperties.h"
#include "TDlgRename.h"
#include "TFrmMain.h"
#include "TFrmView.h"
#include "app/Desktop.h"
#include "app/CommandRules.h"
#include "app/OperationsRules.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmMainToolBar.h"
#include "zip/ZipMessages.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QListView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace arvok {

namespace {
using zip::ExtrOptsEnum;

// The program is looked up first. If it cannot be found, the error text is set (when asked for)
// and nothing is started.
bool DefaultStartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  const std::string found = plat::FindProgram(program);
  if (found.empty()) {
    if (error) *error = "The program was not found.";
    return false;
  }
  return plat::StartDetached(found, args, "", error);
}

}  // namespace

// ---------------------------------------------------------------- building

void TFrmMain::BuildOperations() {
  // A single viewer window is made here and reused by ViewInternal and ShowTestResults.
  FrmView = new TFrmView(this);
  QStyle* st = style();

  // The actions and their places in the menu bar are in TFrmMain.ui.
  // Toolbar: Extract and View follow Open (and Add).
  ui_->BtnExtractFromArchive->setIcon(QIcon::fromTheme("archive-extract", st->standardIcon(QStyle::SP_ArrowDown)));
  ui_->BtnViewFile->setIcon(QIcon::fromTheme("document-preview", st->standardIcon(QStyle::SP_FileDialogContentsView)));
  {
    const QList<QAction*> bar = toolBarUi_->ToolBar->actions();
    const qsizetype at = bar.indexOf(ui_->BtnOpen);
    // Both actions go in before the action that follows Open, so the order is Open, Extract, View.
    // If Open is missing or last, the insert point is null and both go at the end.
    QAction* before = at >= 0 && at + 1 < bar.size() ? bar[at + 1] : nullptr;
    toolBarUi_->ToolBar->insertAction(before, ui_->BtnExtractFromArchive);
    toolBarUi_->ToolBar->insertAction(before, ui_->BtnViewFile);
  }

  // The list's pop-up menu: the entry commands first, Properties last.
  popSep1 = new QAction(this);
  popSep1->setSeparator(true);
  popSep1->setObjectName("popSep1");
  popSep3 = new QAction(this);
  popSep3->setSeparator(true);
  popSep3->setObjectName("popSep3");
  {
    // The entry commands are put in list order before the menu's existing first action, followed
    // by a separator. Actions already in the menu, such as Add, follow them. In an empty menu the
    // insert point is null and everything is appended.
    QAction* first = FileListMenu->actions().isEmpty() ? nullptr : FileListMenu->actions().first();
    for (QAction* a : {ui_->popOpen, ui_->popOpenWith, popSep1, ui_->popView, ui_->popExtract, ui_->popDelete})
      FileListMenu->insertAction(first, a);
    FileListMenu->insertSeparator(first);
    FileListMenu->addAction(popSep3);
    // Properties always ends the menu, after popSep3, which FileListMenuOperations hides and shows
    // together with it.
    FileListMenu->addAction(ui_->popProperties);
  }

  // The tool bar, menu bar and pop-up menu versions of each command reach the same slot.
  connect(ui_->BtnExtractFromArchive, &QAction::triggered, this, &TFrmMain::BtnExtractClick);
  connect(ui_->mnuExtract, &QAction::triggered, this, &TFrmMain::BtnExtractClick);
  connect(ui_->popExtract, &QAction::triggered, this, &TFrmMain::BtnExtractClick);
  connect(ui_->BtnViewFile, &QAction::triggered, this, &TFrmMain::mnuViewClick);
  connect(ui_->mnuViewEntry, &QAction::triggered, this, &TFrmMain::mnuViewClick);
  connect(ui_->popView, &QAction::triggered, this, &TFrmMain::mnuViewClick);
  connect(ui_->mnuOpen, &QAction::triggered, this, &TFrmMain::mnuOpenClick);
  connect(ui_->popOpen, &QAction::triggered, this, &TFrmMain::mnuOpenClick);
  connect(ui_->mnuOpenWith, &QAction::triggered, this, &TFrmMain::OpenWithProgram);
  connect(ui_->popOpenWith, &QAction::triggered, this, &TFrmMain::OpenWithProgram);
  connect(ui_->mnuTest, &QAction::triggered, this, &TFrmMain::mnuTestClick);
  connect(ui_->mnuDelete, &QAction::triggered, this, &TFrmMain::DeleteSelected);
  connect(ui_->popDelete, &QAction::triggered, this, &TFrmMain::DeleteSelected);
  connect(ui_->mnuMoveArchive, &QAction::triggered, this, &TFrmMain::MoveArchiveFile);
  connect(ui_->mnuCopyArchive, &QAction::triggered, this, &TFrmMain::mnuCopyArchiveClick);
  connect(ui_->mnuRenameArchive, &QAction::triggered, this, &TFrmMain::mnuRenameArchiveClick);
  connect(ui_->mnuDeleteArchive, &QAction::triggered, this, &TFrmMain::mnuDeleteArchiveClick);
  connect(ui_->mnuCreateShortcut, &QAction::triggered, this, &TFrmMain::mnuCreateShortcutClick);
  connect(ui_->mnuMailArchive, &QAction::triggered, this, &TFrmMain::mnuMailArchiveClick);
  connect(ui_->mnuArchiveInfo, &QAction::triggered, this, &TFrmMain::mnuArchiveInfoClick);
  connect(ui_->mnuFileProperties, &QAction::triggered, this, &TFrmMain::popPropertiesClick);
  connect(ui_->popProperties, &QAction::triggered, this, &TFrmMain::popPropertiesClick);

  // Double-click on a row, and the Delete key on the list.
  connect(ui_->FileDisplay, &QAbstractItemView::doubleClicked, this, [this] { ActivateEntry(); });
  connect(ui_->FileIcons, &QAbstractItemView::doubleClicked, this, [this] { ActivateEntry(); });
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)}) {
    // Each view gets its own Delete action, owned by the view. WidgetShortcut makes the key work
    // only while that view has focus.
    auto* del = new QAction(v);
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    del->setShortcutContext(Qt::WidgetShortcut);
    v->addAction(del);
    connect(del, &QAction::triggered, this, [this] { FileDisplayKeyDown(Qt::Key_Delete); });
  }

  // The archive-folders and history pop-up's archive file commands.
  dirTreeCommands_[1] = [this] { MoveArchiveFile(); };
  dirTreeCommands_[2] = [this] { mnuCopyArchiveClick(); };
  dirTreeCommands_[3] = [this] { mnuRenameArchiveClick(); };
  dirTreeCommands_[6] = [this] { mnuCreateShortcutClick(); };
}

// The enabled states come from commands_, which is filled elsewhere. This method only copies those
// states onto the actions.
void TFrmMain::UpdateOperationCommands() {
  for (QAction* a : {ui_->mnuMoveArchive, ui_->mnuCopyArchive, ui_->mnuRenameArchive, ui_->mnuDeleteArchive,
                     ui_->mnuCreateShortcut, ui_->mnuMailArchive, ui_->mnuArchiveInfo, ui_->mnuTest})
    a->setEnabled(commands_.archiveOpen);
  ui_->mnuOpen->setEnabled(commands_.openSelected);
  for (QAction* a : {ui_->mnuFileProperties, ui_->BtnViewFile, ui_->mnuViewEntry, ui_->mnuOpenWith})
    a->setEnabled(commands_.fileSelected);
  for (QAction* a : {ui_->BtnExtractFromArchive, ui_->mnuExtract, ui_->mnuDelete}) a->setEnabled(commands_.hasEntries);
}

int TFrmMain::FocusedRow() const {
  const QModelIndex i = ui_->FileDisplay->selectionModel()->currentIndex();
  // The row of the archive list's current index, or -1 when it has none.
  return i.isValid() ? i.row() : -1;
}

void TFrmMain::FileListMenuOperations() {
  const FileListMenuStates s = entries_.MenuStates();
  // Open, Open With, View, Properties and their separators are hidden when they do not apply.
  // Extract, Delete and Add stay visible but are disabled.
  ui_->popProperties->setVisible(s.properties);
  popSep3->setVisible(s.properties);
  ui_->popOpen->setVisible(s.open);
  ui_->popOpenWith->setVisible(s.openWith);
  popSep1->setVisible(s.sep1);
  ui_->popView->setVisible(s.view);
  ui_->popExtract->setEnabled(s.extract);
  ui_->popDelete->setEnabled(s.del);
  // Add is found by its object name among the menu's actions.
  for (QAction* a : FileListMenu->actions())
    if (a->objectName() == "popAdd") a->setEnabled(s.add);
  QAction* def = nullptr;
  if (s.defaultItem == MenuDefault::Open) def = ui_->popOpen;
  else if (s.defaultItem == MenuDefault::View) def = ui_->popView;
  else if (s.defaultItem == MenuDefault::OpenWith) def = ui_->popOpenWith;
  // A null default action, when no default applies, clears the bold item left from an earlier
  // pop-up.
  FileListMenu->setDefaultAction(def);
}

// ---------------------------------------------------------------- entry commands (EntryRules)

void TFrmMain::BtnExtractClick() { entries_.Extract(); }
// Each entry command here is handed to EntryRules (entries_), which does the work and calls back
// into the window for dialogs.
std::string TFrmMain::ExtractEntryToTemp(int row) { return entries_.ExtractEntryToTemp(row); }
void TFrmMain::ViewEntry(int row, int mode) { entries_.ViewEntry(row, mode); }
void TFrmMain::OpenWithShell(const std::string& path) { entries_.OpenWithShell(path); }
std::string TFrmMain::AskOpenWithProgram() { return entries_.AskOpenWithProgram(); }
void TFrmMain::OpenWithProgram() { entries_.OpenWithProgram(); }
void TFrmMain::ActivateEntry() { entries_.ActivateEntry(); }
void TFrmMain::OpenSelected() { entries_.OpenSelected(); }
void TFrmMain::mnuViewClick() { entries_.View(); }
void TFrmMain::mnuOpenClick() { entries_.Open(); }
void TFrmMain::mnuTestClick() { entries_.Test(); }
void TFrmMain::DeleteSelected() { entries_.DeleteSelected(); }
zip::PickedEntries TFrmMain::SelectedEntries() const { return entries_.SelectedEntries(); }

void TFrmMain::OpenArchiveFolder(int row) {
  // Nothing happens for a row out of range or while the folder tree is empty.
  if (row < 0 || row >= session_.listing.Count() || DirTreeModel->rowCount() == 0) return;
  // The name is capitalized the same way the tree's node texts are, so the exact text match below
  // can find it.
  const QString text = plat::Q(CapitalizeName(session_.listing[row]->Name));
  QStandardItem* node = SelectedTreeNode();
  if (!node) {
    // With no folder selected, the search starts at the root node, which becomes selected even
    // when no child matches.
    node = DirTreeModel->item(0);
    SelectTreeNode(node);
  }
  // Only the direct children of the node are searched. With no match, the selection is left as it
  // is.
  for (int i = 0; i < node->rowCount(); ++i)
    if (node->child(i)->text() == text) {
      SelectTreeNode(node->child(i));
      ui_->DirTree->scrollTo(node->child(i)->index());
      return;
    }
}

void TFrmMain::FileDisplayKeyDown(int key) {
  // Delete does nothing while no row is selected.
  if (key == Qt::Key_Delete && !SelectedRows().empty()) DeleteSelected();
}

// ---------------------------------------------------------------- the entry commands' dialogs

void TFrmMain::ClearSelection() { ui_->FileDisplay->clearSelection(); }

bool TFrmMain::StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  // A hook set by TFrmMainTesting replaces starting real programs.
  if (startHook_) return startHook_(program, args, error);
  return DefaultStartDetached(program, args, error);
}

std::string TFrmMain::ProgramPath() const { return plat::S(QCoreApplication::applicationFilePath()); }

std::string TFrmMain::ExtractThroughDialog(const std::string& folder, bool selectionAvailable) {
  const ExtractRun run = RunExtractDialog(folder, selectionAvailable, this, session_.caption);
  // Extraction runs only when the dialog was accepted. The folder text is returned in either case,
  // so the caller can keep what was typed.
  if (run.ok) entries_.ExtractChosen(run.choice);
  return run.folderText;
}

std::optional<bool> TFrmMain::AskDeleteEntireArchive(bool haveSelection) {
  TDlgDelete dlg(haveSelection, this);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  // nullopt means the dialog was cancelled. Otherwise the value is true for the whole archive and
  // false for the selection.
  return dlg.EntireArchive();
}

bool TFrmMain::ViewInternal(const std::string& path, std::string* why) {
  // If loading fails, the reason is left in why and the viewer is not shown.
  if (!FrmView->LoadFile(path, why)) return false;
  FrmView->setWindowTitle(plat::Q(FileNamePart(path)));
  plat::ShowModal(*FrmView);
  // After the modal view the title and text are reset, so the next use, whether viewing or test
  // results, starts clean.
  FrmView->setWindowTitle(kViewerCaption);
  FrmView->ClearText();
  return true;
}

void TFrmMain::ShowTestResults(const std::vector<std::string>& lines) {
  FrmView->ClearText();
  for (const std::string& line : lines) FrmView->AppendLine(line);
  FrmView->setWindowTitle("Test Results");
  plat::ShowModal(*FrmView);
  FrmView->setWindowTitle(kViewerCaption);
  FrmView->ClearText();
}

// ---------------------------------------------------------------- archive file commands

std::string TFrmMain::BrowseFolder(const std::string& caption, const std::string& title, const std::string& start) {
  (void)caption;  // the dialog's caption is the program's
  return AskFolder(title, start);
}

// An empty string means the folder dialog was cancelled.
std::string TFrmMain::AskFolder(const std::string& title, const std::string& start) {
  plat::FolderDialogRequest req;
  req.title = title;
  req.start = start;
  req.statusText = true;
  req.owner = this;
  const plat::FolderDialogResult r = plat::Ui().BrowseForFolder(req);
  return r.ok ? r.path : std::string();
}

std::optional<std::string> TFrmMain::AskRename(const std::string& currentName,
                                               const std::function<bool(const std::string&)>& accept) {
  TDlgRename dlg(currentName, this);
  // The caller's check runs inside the dialog on the name that was typed. Cancelling gives
  // nullopt.
  dlg.Validate = accept;
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.NewName();
}

void TFrmMain::MoveArchiveFile() { archiveFile_.Move(); }
void TFrmMain::mnuCopyArchiveClick() { archiveFile_.Copy(); }
void TFrmMain::mnuRenameArchiveClick() { archiveFile_.Rename(); }
void TFrmMain::mnuDeleteArchiveClick() { archiveFile_.Delete(); }
void TFrmMain::mnuCreateShortcutClick() { archiveFile_.CreateShortcut(); }
void TFrmMain::mnuMailArchiveClick() { archiveFile_.Mail(); }
void TFrmMain::mnuArchiveInfoClick() { archiveFile_.ShowInformation(); }
void TFrmMain::popPropertiesClick() { archiveFile_.ShowEntryProperties(entries_.ActingRow()); }



void TFrmMain::ShowArchiveInformation(const ArchiveInfoTexts& t) {
  TDlgInformation dlg(this);
  dlg.Fill(t);
  plat::ShowModal(dlg);
}

void TFrmMain::ShowEntryProperties(int r) {
  // The model is hinted about row r alone before listing[r] is read.
  Model->FileDisplayVMCacheHint(r, r);
  const TFileObject& row = *session_.listing[r];
  EntryPropertiesTexts t;
  t.name = plat::Q(CapitalizeName(FileNamePart(row.Name)));
  t.location = plat::Q(HeaderPath());
  t.type = plat::Q(row.TypeName);
  t.size = plat::Q(SizeWithBytes(row.Size));
  t.packed = plat::Q(SizeWithBytes(row.Packed));
  t.ratio = QString::number(row.Ratio) + "%";
  int y, mo, d, h, mi, s;
  // When the date cannot be decoded, the modified text stays empty.
  if (DecodeDateTime(row.Date, y, mo, d, h, mi, s))
    t.modified = h || mi || s ? Model->DateText(row.Date) : QLocale().toString(QDate(y, mo, d), QLocale::ShortFormat);
  // The dialog gets the entry's cached icon at 32 by 32 pixels.
  t.icon = IconCache::Instance().Icon(row.IconIndex).pixmap(32, 32);
  TDlgProperties dlg(this);
  dlg.Fill(t);
  plat::ShowModal(dlg);
}

}  // namespace arvok
