// The main window's drag and drop: files dropped on the archive list or
// the history list are opened or added through the drop dialog; selected
// entries dragged out are extracted when the target takes them.
#include "DragFiles.h"
#include "TDlgDragDrop.h"
#include "TFrmMain.h"
#include "app/Misc.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <sys/stat.h>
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
  // Parented to the view whose viewport it watches, so Qt deletes it with that view; the window it
  // refers to must outlive that view.
  ListMouseFilter(TFrmMain& w, QObject* parent) : QObject(parent), w_(w) {}

protected:
  // Presses only record where a drag could start and are then passed on. A move that does start a
  // drag returns true, so the view never also handles that move. Every other event goes on to the
  // default handling.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      // The filter sits on the viewport, so these are viewport coordinates, the same ones the
      // matching move is measured in.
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
std::string LongForm(const std::string& path, const std::string& title) {
  try {
    // A name that cannot be expanded surfaces as LongPathError; its text becomes the message.
    // Every caller treats the empty result as the signal to stop.
    return ExpandLongPath(path);
  } catch (const LongPathError& e) {
    plat::Ui().MessageBox(e.what(), title, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return {};
  }
}

}  // namespace

// Drops are received by TDragFilesTrg objects, not by the item views themselves. Mouse handling
// for dragging entries out is hooked onto each view's viewport.
void TFrmMain::BuildDragDrop() {
  // Both list styles live in ListStack: drops on either view reach it.
  for (QAbstractItemView* v :
       {static_cast<QAbstractItemView*>(FileDisplay), static_cast<QAbstractItemView*>(FileIcons)}) {
    // Both the views and their viewports refuse drops, so drops fall through to the target set on
    // ListStack.
    v->setAcceptDrops(false);
    v->viewport()->setAcceptDrops(false);
    v->viewport()->installEventFilter(new ListMouseFilter(*this, v));
  }
  // The object names matter: DragFilesTrgDrop tells a history-list drop apart by the name
  // "DragFilesTrg1".
  DragFilesTrg = new TDragFilesTrg(this, "DragFilesTrg");
  DragFilesTrg->SetTarget(ListStack);
  DragFilesTrg->OnDrop = [this](TDragFilesTrg& t) { DragFilesTrgDrop(t); };
  // A drop whose source is one of the file browser's views is handled here: its selection is
  // collected and dropped, and true is returned. Any other source returns false.
  DragFilesTrg->Intercept = [this](QDropEvent& d) {
    if (!FileDisplayDragOver(d.source())) return false;
    FileDisplayDragDrop();
    return true;
  };
  DragFilesTrg->SetEnabled(true);
  DragFilesTrg1 = new TDragFilesTrg(this, "DragFilesTrg1");
  DragFilesTrg1->SetTarget(HistoryList);
  DragFilesTrg1->OnDrop = [this](TDragFilesTrg& t) { DragFilesTrgDrop(t); };
  DragFilesTrg1->SetEnabled(true);
  DragFilesSrc = new TDragFilesSrc(this);
  DragFilesSrc->DropEffect = deMove;
  DragFilesSrc->VerifyFiles = false;
  // Called when the dragged entries are taken; the extraction into the temporary folder happens
  // there, not when the drag starts.
  DragFilesSrc->OnDropping = [this](TDragFilesSrc&) { DragFilesSrcDropping(); };
  // Guards FileDisplayMouseMove against starting a second drag while one is running.
  Dragging = false;
}

// The case is chosen by the first file's extension. On the history list, a non-zip drop first
// makes the selected history archive the target. A single .exe that opens as an archive is loaded,
// and a single .zip is loaded. Anything else is added through the drop dialog, first asking for a
// new archive if none is open.
void TFrmMain::DragFilesTrgDrop(TDragFilesTrg& sender) {
  // Brings the window forward before any message box or dialog below appears.
  activateWindow();
  raise();
  if (sender.Files.empty()) return;
  // Works on a copy, so the list stays fixed whatever later calls do to sender.Files.
  const std::vector<std::string> files = sender.Files;
  const std::string ext = DropExtension(files[0]);
  if (sender.objectName() == "DragFilesTrg1" && ext != ".zip") {
    const QModelIndexList rows = HistoryList->selectionModel()->selectedRows();
    // The selected row is checked against Recent's size, since the view's selection can name a row
    // Recent no longer has.
    if (!rows.isEmpty() && rows.first().row() < int(Recent.size())) {
      const std::string archive = LongForm(Recent[size_t(rows.first().row())], InitialCaption);
      if (archive.empty()) return;
      // The archive is only reloaded when it is not already the open one.
      if (archive != ZipArchiver.ZipFilename()) LoadArchive(archive);
    }
  }
  if (files.size() == 1 && ext == ".exe") {
    const std::string program = LongForm(files[0], InitialCaption);
    if (program.empty()) return;
    bool carriesArchive = false;
    {
      // A throwaway unattended archiver is given the name. The program counts as carrying an
      // archive when the probe keeps that name. The probe is destroyed at the block's end, before
      // LoadArchive opens the program.
      zip::TZipArchiver probe;
      probe.Unattended = true;
      probe.SetZipFilename(program);
      carriesArchive = probe.ZipFilename() == program;
    }
    if (carriesArchive) {
      LoadArchive(program);
      return;
    }
  }
  // A single .zip always returns here, whether or not its name could be expanded, so it is never
  // added into another archive.
  if (files.size() == 1 && ext == ".zip") {
    const std::string archive = LongForm(files[0], InitialCaption);
    if (!archive.empty()) LoadArchive(archive);
    return;
  }
  // With no archive open, the files need a destination first. Declining, cancelling the dialog, or
  // a chosen name that still leaves no archive loaded all end the drop.
  if (ZipArchiver.ZipFilename().empty()) {
    if (plat::Ui().MessageBox(kNoArchiveQuestion, InitialCaption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
        plat::MsgResult::Yes)
      return;
    if (NewArchiveDialogHook) {
      if (!NewArchiveDialogHook()) return;
    } else {
      plat::FileDialogRequest req;
      req.title = "New Archive";
      req.filter = "Zip files (*.zip *.ZIP)";
      req.save = true;
      req.mustExist = false;
      req.defaultSuffix = "zip";
      // The save dialog starts in the folder of the first dropped file.
      req.folder = DropFolder(files[0]);
      auto chosen = plat::Ui().FileDialog(req);
      if (chosen.empty()) return;
      LoadArchive(chosen.front());
      if (ZipArchiver.ZipFilename().empty()) return;
    }
  }

  TDlgDragDrop dlg(this);
  dlg.SetFiles(files);
  InitDropDialog(dlg);
  {
    // Filling in the current archive's name must not count as a change of destination, which would
    // reset the listing.
    const QSignalBlocker quiet(dlg.edDest);
    dlg.edDest->setEditText(plat::Q(ZipArchiver.ZipFilename()));
  }
  // Each change of the destination text retargets the archive at once.
  dlg.OnDestChange = [this](const std::string& text) { SetTargetArchive(text); };
  if (plat::ShowModal(dlg) != QDialog::Accepted) return;
  const std::string target = plat::S(dlg.edDest->currentText());
  // The final text is applied only if it differs, so an unchanged target keeps its listing.
  if (target != ZipArchiver.ZipFilename()) SetTargetArchive(target);
  DropChoices.AddActionIndex = dlg.cbAction->currentIndex();
  DropChoices.AddCompressionIndex = dlg.cmCompression->currentIndex();
  DropChoices.AddSpanIndex = SpanIndexAtOk(ZipArchiver.ZipFilename(), dlg.cbDiskSpan->currentIndex());
  DropChoices.AddIncludeFolders = dlg.cbRecurse->isChecked();
  DropChoices.AddSystemFiles = dlg.cbAddHidden->isChecked();
  DropChoices.AddSaveFolderInfo = dlg.cbSaveFolder->isChecked();
  DropChoices.AddUsePassword = dlg.cbPassword->isChecked();
  if (PerformAddHook)
    PerformAddHook(files, true);
  else
    plat::Ui().MessageBox("Adding files is not available in this build.", InitialCaption, plat::MsgButtons::OK,
                          plat::MsgIcon::Exclamation);
}

// The item order in these lists is what the indexes stored in DropChoices refer to, so reordering
// an entry changes what a saved index means. Each list starts at its first item every time the
// dialog opens.
void TFrmMain::InitDropDialog(TDlgDragDrop& dlg) {
  dlg.cbAction->clear();
  dlg.cbAction->addItems({"Add (and Replace) Files", "Freshen Existing Files", "Move Files", "Update (and Add) Files"});
  dlg.cbAction->setCurrentIndex(0);
  dlg.cmCompression->clear();
  dlg.cmCompression->addItems({"Maximum (slowest)", "Normal", "Fast", "Super Fast", "None"});
  dlg.cmCompression->setCurrentIndex(0);
  dlg.FillSpanList(ZipArchiver.ZipFilename(), false);
}

void TFrmMain::SetTargetArchive(const std::string& path) {
  // Only a regular file or nothing is read: a FIFO, device or folder
  // named while typing is never opened.
  struct stat st {};
  // This returns without change when the name exists (lstat succeeds) and either its link target
  // is missing or it is not a regular file. For example, "/tmp" is a folder and is skipped. A
  // symlink to a missing file fails stat and is skipped. A new "x.zip" that does not exist yet
  // fails lstat and goes ahead. An empty path also goes ahead.
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    return;
  // The old archive's rows, folder tree and saved folder are dropped before the new name is set,
  // so the views never show entries of the previous archive.
  ItemCount = 0;
  Model->SetItemCount(0);
  DirTreeModel->clear();
  restoreFolder_.clear();
  machine_->BeginCall();
  ZipArchiver.SetZipFilename(path);
  machine_->EndCall();
}

// ---- dragging entries out ----

bool TFrmMain::FileDisplayMouseDown(Qt::MouseButton button, int x, int y) {
  if (button == Qt::LeftButton) {
    MouseDownX = x;
    MouseDownY = y;
  }
  // The value is ignored by the mouse filter; presses always reach the view as well.
  return false;
}

std::vector<DragRow> TFrmMain::SelectedDragRows() const {
  std::vector<DragRow> rows;
  for (int r : SelectedRows())
    if (r < Listing.Count()) rows.push_back({Listing[r]->Name, Listing[r]->IsFolder});
  return rows;
}

bool TFrmMain::FileDisplayMouseMove(Qt::MouseButtons buttons, int x, int y) {
  // A drag starts only with the left button held, no drag running, and the pointer moved far
  // enough from the press.
  if (!(buttons & Qt::LeftButton) || Dragging) return false;
  if (!DragDistanceReached(MouseDownX, MouseDownY, x, y)) return false;
  const std::vector<DragRow> rows = SelectedDragRows();
  if (rows.empty()) return false;
  const std::string temp = TempFolder();
  // Without a temporary folder there is nowhere to extract to, so no drag starts.
  if (temp.empty()) return false;
  std::vector<std::string> names;
  names.reserve(ZipArchiver.DirEntries.size());
  // All entry names of the archive are handed to DragOutPaths together with the selection.
  for (const auto& e : ZipArchiver.DirEntries) names.push_back(e.FileName);
  DragFilesSrc->ClearFiles();
  for (const auto& p : DragOutPaths(rows, temp, CurrentArchiveFolder(), names)) DragFilesSrc->AddFile(p);
  // The list's own drop target is off for the whole drag, so dropping the entries back onto the
  // list does not re-add them.
  DragFilesTrg->SetEnabled(false);
  Dragging = true;
  // Dragging stays true for the length of Execute.
  DragFilesSrc->Execute(FileDisplay);
  Dragging = false;
  DragFilesTrg->SetEnabled(true);
  return true;
}

void TFrmMain::DragFilesSrcDropping() {
  // Two passes follow: folder specs are extracted with their folder names, then file specs
  // plainly. Both passes overwrite existing files, and a pass with no specs is skipped.
  const DragExtraction x = DragOutSpecs(SelectedDragRows(), CurrentArchiveFolder());
  ZipArchiver.ExtrBaseDir = TempFolder();
  ZipArchiver.FSpecArgs.clear();
  // The password is cleared before and after extracting, so no password is left set on the
  // archiver.
  ZipArchiver.Password.clear();
  auto extract = [this](const std::vector<std::string>& specs, zip::ExtrOpts options) {
    if (specs.empty()) return;
    ZipArchiver.FSpecArgs = specs;
    ZipArchiver.ExtrOptions = options;
    RunComponentCall([this] { ZipArchiver.ExtractFiles(); });
  };
  extract(x.folderSpecs, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});
  extract(x.fileSpecs, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrOverWrite});
  ZipArchiver.Password.clear();
}

// ---- the file browser's drag ----

bool TFrmMain::FileDisplayDragOver(const QObject* source) const {
  // Only the file browser's list and details views count; a null source never does.
  return source && (source == SysListView || source == SysDetails_);
}

void TFrmMain::FileDisplayDragDrop() {
  DragFilesTrg->Files.clear();
  for (const QModelIndex& i : SysListView->selectionModel()->selectedIndexes()) {
    // selectedIndexes gives one index per column, so only column 0 is used to get each path once.
    if (i.column() != 0) continue;
    std::string p = plat::S(FsModel->filePath(i));
    // One trailing slash is dropped, except when the path is just "/".
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    if (!p.empty()) DragFilesTrg->Files.push_back(p);
  }
  DragFilesTrgDrop(*DragFilesTrg);
}

}  // namespace arvok

namespace arvok {

// ---- the verbs that lead to these windows ----

void TFrmMain::AddDialogVerb(const std::vector<std::string>& paths) {
  // No paths does nothing. If any path cannot be expanded, the whole verb is abandoned.
  if (paths.empty()) return;
  ZipArchiver.ApplicationTitle = "Arvok - Add to Archive";
  std::vector<std::string> files;
  for (const auto& p : paths) {
    const std::string full = LongForm(p, ZipArchiver.ApplicationTitle);
    if (full.empty()) return;
    files.push_back(full);
  }
  // The target archive is named after the first file, with .zip added to what RemoveExtension
  // leaves.
  SetTargetArchive(RemoveExtension(files.front()) + ".zip");
  DragFilesTrg->Files = files;
  DragFilesTrgDrop(*DragFilesTrg);
}

void TFrmMain::MakeSfxVerb(const std::string& path) {
  ZipArchiver.ApplicationTitle = "Arvok - Self-Extracting EXE";
  const std::string full = LongForm(path, ZipArchiver.ApplicationTitle);
  if (full.empty()) return;
  // The expanded path itself becomes the target before the wizard opens on it.
  SetTargetArchive(full);
  ShowSfxWizard();
}

void TFrmMain::ResetRegistrationVerb() {
  std::string error;
  // On failure, the error text that ResetRegistration reports is shown.
  if (!ResetRegistration(true, &error))
    plat::Ui().MessageBox(error, InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

}  // namespace arvok
