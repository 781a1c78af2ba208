// The main window's drag and drop: files dropped on the archive list or
// the history list are opened or added through the drop dialog; selected
// entries dragged out are extracted when the target takes them.
#include "DragFiles.h"
#include "TDlgDragDrop.h"
#include "TFrmMain.h"
#include "app/CommandRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TFrmMain.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QListView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace arvok {

namespace {

// The archive list's mouse events, for dragging entries out.
class ListMouseFilter : public QObject {
public:
  // The filter keeps the window by reference, and its QObject parent is the view, so the view
  // deletes it.
  ListMouseFilter(TFrmMain& w, QObject* parent) : QObject(parent), w_(w) {}

protected:
  // A press only records where it happened and is never consumed, so the view still selects as
  // usual. A move is consumed only when FileDisplayMouseMove reports that it ran a drag, so the
  // view does not also act on that move.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      w_.FileDisplayMouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
    } else if (e->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (w_.FileDisplayMouseMove(m->buttons(), m->position().toPoint().x(), m->position().toPoint().y())) return true;
    }
    return QObject::eventFilter(o, e);
  }

private:
  TFrmMain& w_;
};

// The long form of a dropped name; shows "Path ... does not exist!" and
// gives "" when it cannot be had.

}  // namespace

// The views' own drop handling is turned off so that a drop lands on ListStack or HistoryList.
// There the TDragFilesTrg objects take it and send it on to DragFilesTrgDrop.
void TFrmMain::BuildDragDrop() {
  // Both list styles live in ListStack: drops on either view reach it.
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(ui_->FileDisplay), static_cast<QAbstractItemView*>(ui_->FileIcons)}) {
    // In an item view the viewport widget is the one that gets drag events, so it is switched off
    // too, not only the view.
    v->setAcceptDrops(false);
    v->viewport()->setAcceptDrops(false);
    // Mouse events in an item view arrive at its viewport, so the filter goes there. One filter is
    // made per view.
    v->viewport()->installEventFilter(new ListMouseFilter(*this, v));
  }
  DragFilesTrg = new TDragFilesTrg(this, "DragFilesTrg");
  DragFilesTrg->SetTarget(ui_->ListStack);
  DragFilesTrg->OnDrop = [this](TDragFilesTrg& t) { DragFilesTrgDrop(t); };
  // A drop whose source is one of the side pane's file browser views is handled by
  // FileDisplayDragDrop, which reads the browser's selection. Returning false leaves every other
  // drop to the normal path, which fills Files and calls OnDrop.
  DragFilesTrg->Intercept = [this](QDropEvent& d) {
    if (!FileDisplayDragOver(d.source())) return false;
    FileDisplayDragDrop();
    return true;
  };
  DragFilesTrg->SetEnabled(true);
  // The history list's target has no Intercept, so a drop there from any source goes through
  // OnDrop. DragFilesTrgDrop tells it apart from the archive list's target by its object name.
  DragFilesTrg1 = new TDragFilesTrg(this, "DragFilesTrg1");
  DragFilesTrg1->SetTarget(ui_->HistoryList);
  DragFilesTrg1->OnDrop = [this](TDragFilesTrg& t) { DragFilesTrgDrop(t); };
  DragFilesTrg1->SetEnabled(true);
  // The paths added in FileDisplayMouseMove point into the temp folder. They are filled only when
  // the target takes the drop and DragFilesSrcDropping extracts the entries.
  DragFilesSrc = new TDragFilesSrc(this);
  DragFilesSrc->DropEffect = deMove;
  DragFilesSrc->VerifyFiles = false;
  DragFilesSrc->OnDropping = [this](TDragFilesSrc&) { DragFilesSrcDropping(); };
  // Dragging is true only while a drag out runs, so a mouse move during that time cannot start a
  // second drag.
  Dragging = false;
}

void TFrmMain::DragFilesTrgDrop(TDragFilesTrg& sender) {
  activateWindow();
  raise();
  // The window is brought to the front even for an empty drop, and then nothing else happens.
  if (sender.Files.empty()) return;
  // FilesDropped gets its own copy, so anything that changes the target's Files while the drop is
  // handled does not change this list.
  const std::vector<std::string> files = sender.Files;
  const QModelIndexList rows = ui_->HistoryList->selectionModel()->selectedRows();
  // The flag is true only for the history list's target. The row is the first selected history
  // row, or -1 when no row is selected.
  drops_.FilesDropped(files, sender.objectName() == "DragFilesTrg1", rows.isEmpty() ? -1 : rows.first().row());
}

std::optional<bool> TFrmMain::RunNewArchiveCommand() { return NewArchiveDialog(); }

std::optional<DropDialogAnswer> TFrmMain::AskDropChoices(const std::vector<std::string>& files) {
  TDlgDragDrop dlg(this);
  dlg.SetFiles(files);
  InitDropDialog(dlg);
  // No OnDestChange handler is set yet at this point, so the starting destination does not open an
  // archive. Only later edits to the destination call SetTargetArchive.
  dlg.SetTargetQuietly(session_.Zip().ZipFilename());
  dlg.OnDestChange = [this](const std::string& text) { SetTargetArchive(text); };
  // Cancelling the dialog gives nullopt; the caller cannot then tell the dialog's choices.
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.Answer();
}

bool TFrmMain::AddDroppedFiles(const std::vector<std::string>& files, bool keepFolderNames) {
  // Dropped files run through the Add command's own add.
  if (addHook_) {
    addHook_(files, keepFolderNames);
    return true;
  }
  AddChoices c;
  c.AddActionIndex = session_.drop.AddActionIndex;
  c.AddCompressionIndex = session_.drop.AddCompressionIndex;
  // The span index is narrowed to uint8_t for AddChoices.
  c.AddSpanIndex = uint8_t(session_.drop.AddSpanIndex);
  c.AddIncludeFolders = session_.drop.AddIncludeFolders;
  c.AddSaveFolderInfo = session_.drop.AddSaveFolderInfo;
  c.AddUsePassword = session_.drop.AddUsePassword;
  c.AddSystemFiles = session_.drop.AddSystemFiles;
  AddWithChoices(files, keepFolderNames, c);
  // Both paths report true, whatever the add did.
  return true;
}

// This runs a list of paths through the same handler as a real drop on the archive list, by
// filling that target's Files first.
void TFrmMain::DropOnArchiveList(const std::vector<std::string>& files) {
  DragFilesTrg->Files = files;
  DragFilesTrgDrop(*DragFilesTrg);
}

void TFrmMain::InitDropDialog(TDlgDragDrop& dlg) { dlg.FillChoices(session_.Zip().ZipFilename()); }

void TFrmMain::SetTargetArchive(const std::string& path) {
  // Only a regular file or nothing is read: a FIFO, device or folder
  // named while typing is never opened.
  const plat::io::PathKind there = plat::io::KindOf(path, false);
  // A missing or unreachable path still goes on to OpenArchive, which then deals with it.
  if (there != plat::io::PathKind::Missing && there != plat::io::PathKind::Unreachable && !plat::io::IsFile(path))
    return;
  // The old listing, folder tree and remembered folder are cleared before the open, so a failed
  // open leaves an empty list rather than the previous archive's rows.
  session_.itemCount = 0;
  Model->SetItemCount(0);
  DirTreeModel->clear();
  restoreFolder_.clear();
  OpenArchive(session_, *this, path);
}

// ---- dragging entries out ----

bool TFrmMain::FileDisplayMouseDown(Qt::MouseButton button, int x, int y) {
  // Only a left press records the start point that FileDisplayMouseMove measures the drag distance
  // from. The event is never consumed.
  if (button == Qt::LeftButton) {
    MouseDownX = x;
    MouseDownY = y;
  }
  return false;
}

std::vector<DragRow> TFrmMain::SelectedDragRows() const {
  std::vector<DragRow> rows;
  // Any selected row at or beyond the listing's count is skipped.
  for (int r : SelectedRows())
    if (r < session_.listing.Count())
      rows.push_back({session_.listing[r]->Name, session_.listing[r]->IsFolder, session_.listing[r]->Entry});
  return rows;
}

bool TFrmMain::FileDisplayMouseMove(Qt::MouseButtons buttons, int x, int y) {
  // Moves without the left button are ignored. So are moves while a drag already runs. A move that
  // stays within the drag distance of the recorded press is ignored too.
  if (!(buttons & Qt::LeftButton) || Dragging) return false;
  if (!DragDistanceReached(MouseDownX, MouseDownY, x, y)) return false;
  const std::vector<DragRow> rows = SelectedDragRows();
  if (rows.empty()) return false;
  const std::string temp = TempFolder();
  // With no temp folder there is nowhere to extract to, so no drag starts and the move is not
  // consumed.
  if (temp.empty()) return false;
  std::vector<std::string> names;
  names.reserve(session_.Zip().DirEntries.size());
  // Every entry name in the archive is handed to DragOutPaths together with the selected rows and
  // the current folder.
  for (const auto& e : session_.Zip().DirEntries) names.push_back(e.FileName.str());
  DragFilesSrc->ClearFiles();
  for (const auto& p : DragOutPaths(rows, temp, CurrentArchiveFolder(), names)) DragFilesSrc->AddFile(p);
  // The archive list's target stays off while the drag runs, so dragging entries onto the same
  // list is not taken as a drop to add. Dragging and the disabled target are undone after Execute
  // returns.
  DragFilesTrg->SetEnabled(false);
  Dragging = true;
  DragFilesSrc->Execute(ui_->FileDisplay);
  Dragging = false;
  DragFilesTrg->SetEnabled(true);
  return true;
}


void TFrmMain::DragFilesSrcDropping() {
  // The rows selected at drop time are extracted. If that fails, the file list is emptied so the
  // target receives nothing.
  if (!drops_.ExtractDraggedOut(SelectedDragRows())) DragFilesSrc->ClearFiles();
}

// ---- the file browser's drag ----

bool TFrmMain::FileDisplayDragOver(const QObject* source) const {
  // Only the two file browser views count; a null source or any other widget is refused.
  return source && (source == ui_->SysListView || source == ui_->SysDetailsView);
}

void TFrmMain::FileDisplayDragDrop() {
  DragFilesTrg->Files.clear();
  for (const QModelIndex& i : ui_->SysListView->selectionModel()->selectedIndexes()) {
    // Only column-0 indexes are used, so each row counts once even when a detail view selects
    // every cell.
    if (i.column() != 0) continue;
    std::string p = plat::S(FsModel->filePath(i));
    // A trailing slash is removed unless the path is only "/". For example "/home/u/dir/" becomes
    // "/home/u/dir", while "/" stays as it is.
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!p.empty()) DragFilesTrg->Files.push_back(p);
  }
  DragFilesTrgDrop(*DragFilesTrg);
}

}  // namespace arvok

namespace arvok {

// ---- the verbs that lead to these windows ----

void TFrmMain::AddDialogVerb(const std::vector<std::string>& paths) { drops_.AddDialogVerb(paths); }
void TFrmMain::MakeSfxVerb(const std::string& path) { drops_.MakeSfxVerb(path); }
void TFrmMain::ResetRegistrationVerb() { drops_.ResetRegistrationVerb(); }



}  // namespace arvok
