/*
 * Handles files dropped onto the main window and the shell verbs that open it with files to add or
 * with an archive to make self-extracting. FilesDropped works through a fixed chain of steps. A
 * drop on a history row first loads that row's archive. A single archive or carrying program
 * dropped is opened instead of added. Without an open archive a new one is asked for. The drop
 * dialog's answers are then stored in the shared settings before the files are added.
 * ExtractDraggedOut extracts dragged rows into the temp folder in two runs. Each path goes through
 * LongForm, which shows the expansion error and returns empty, and callers stop on empty.
 */
#include "app/DropRules.h"

#include "app/Association.h"
#include "app/CommandRules.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "platform/UiServices.h"

namespace arvok {

std::string DropRules::LongForm(const std::string& path, const std::string& title) const {
  try {
    return ExpandLongPath(path);
  } catch (const LongPathError& e) {
    plat::Ui().MessageBox(e.what(), title, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return {};
  }
}

// A drop on the history list adds to the archive of that row, opened
// first; false when its name cannot be had.
bool DropRules::OpenHistoryTarget(const std::vector<std::string>& files, int historyRow) {
  // A dropped .zip, or a row outside the history list, leaves the history out; the drop carries on
  // as if it had landed on the file list.
  if (DropExtension(files[0]) == ".zip" || historyRow < 0 || historyRow >= int(s_.recent.size())) return true;
  const std::string archive = LongForm(s_.recent[size_t(historyRow)], s_.caption);
  if (archive.empty()) return false;
  // The history archive is loaded only when it is not already the open one, so the current view is
  // not reloaded.
  if (archive != s_.Zip().ZipFilename()) view_.LoadArchive(archive);
  return true;
}

// One archive, or a program that carries one, dropped is opened rather
// than added; true when the drop ends there.
bool DropRules::OpenDroppedArchive(const std::vector<std::string>& files) {
  if (files.size() != 1) return false;
  const std::string ext = DropExtension(files[0]);
  if (ext == ".exe") {
    const std::string program = LongForm(files[0], s_.caption);
    // An unreadable program name ends the drop; its error has already been shown.
    if (program.empty()) return true;
    bool carriesArchive = false;
    {
      // A throwaway archiver probes the program. If it keeps the name that was set, the program is
      // taken to carry an archive. The block ends the probe before the load.
      zip::TZipArchiver probe;
      probe.Unattended = true;
      probe.SetZipFilename(program);
      carriesArchive = probe.ZipFilename() == program;
    }
    if (carriesArchive) view_.LoadArchive(program);
    return carriesArchive;
  }
  if (ext != ".zip") return false;
  const std::string archive = LongForm(files[0], s_.caption);
  if (!archive.empty()) view_.LoadArchive(archive);
  return true;
}

// Without an open archive the user is offered a new one to add to; true
// when there is one.
bool DropRules::HaveTargetArchive(const std::vector<std::string>& files) {
  // An open archive is the target, and nothing is asked.
  if (!s_.Zip().ZipFilename().empty()) return true;
  if (plat::Ui().MessageBox(kNoArchiveQuestion, s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
      plat::MsgResult::Yes)
    return false;
  const std::optional<bool> made = view_.RunNewArchiveCommand();
  // When the new-archive command gives an answer, that answer decides. Only without one does the
  // save dialog below take over, opening in the folder of the first dropped file.
  if (made) return *made;
  plat::FileDialogRequest req;
  req.title = "New Archive";
  req.filter = "Zip files (*.zip *.ZIP)";
  req.save = true;
  req.mustExist = false;
  req.defaultSuffix = "zip";
  req.folder = DropFolder(files[0]);
  auto chosen = plat::Ui().FileDialog(req);
  if (chosen.empty()) return false;
  view_.LoadArchive(chosen.front());
  // Success is judged by whether an archive file name is now set, not by the dialog's choice.
  return !s_.Zip().ZipFilename().empty();
}

void DropRules::FilesDropped(const std::vector<std::string>& files, bool onHistory, int historyRow) {
  if (files.empty()) return;
  if (onHistory && !OpenHistoryTarget(files, historyRow)) return;
  // The order matters: a dropped archive is opened before any target is asked for, so opening one
  // never prompts for a new archive.
  if (OpenDroppedArchive(files) || !HaveTargetArchive(files)) return;
  const zip::TZipArchiver& z = s_.Zip();
  const std::optional<DropDialogAnswer> a = view_.AskDropChoices(files);
  if (!a) return;
  // The span index below is worked out from z's file name as read after the target was set.
  if (a->target != z.ZipFilename()) view_.SetTargetArchive(a->target);
  s_.drop.AddActionIndex = a->action;
  s_.drop.AddCompressionIndex = a->compression;
  s_.drop.AddSpanIndex = SpanIndexAtOk(z.ZipFilename(), a->spanListIndex);
  s_.drop.AddIncludeFolders = a->recurse;
  s_.drop.AddSystemFiles = a->hidden;
  s_.drop.AddSaveFolderInfo = a->saveFolder;
  s_.drop.AddUsePassword = a->password;
  // The drop settings must be stored before this call. A false return is reported as adding being
  // unavailable.
  if (!view_.AddDroppedFiles(files, true))
    plat::Ui().MessageBox("Adding files is not available in this build.", s_.caption, plat::MsgButtons::OK,
                          plat::MsgIcon::Exclamation);
}

bool DropRules::ExtractDraggedOut(const std::vector<DragRow>& rows) {
  const DragExtraction x = DragOutEntries(rows, view_.CurrentArchiveFolder(), s_.Zip().DirEntries);
  const std::string folder = TempFolder();
  // The rows stand for their entries only as long as the list is the
  // file's: once a call found it changed (or gone), nothing more is
  // extracted and nothing is handed over.
  bool listHolds = true;
  auto extract = [&](const zip::PickedEntries& picked, zip::ExtrOpts options) {
    if (picked.empty() || !listHolds) return;
    const CallOutcome out = RunCommand(
        s_, view_, ExtractReport(folder),
        [&](zip::TZipArchiver& z) {
          z.ExtrBaseDir = folder;
          z.FPickedEntries = picked;
          z.ExtrOptions = options;
        },
        [](zip::TZipArchiver& z) { z.ExtractFiles(); });
    listHolds = !out.picksOutdated && !out.goneFromDisk && !out.changedOnDisk;
  };
  // Folder entries are extracted first, keeping their paths; loose files follow, extracted flat.
  // Both overwrite what the temp folder already holds.
  extract(x.folderEntries, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});
  extract(x.fileEntries, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrOverWrite});
  return listHolds;
}

void DropRules::AddDialogVerb(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  s_.SetComponentTitle("Arvok - Add to Archive");
  std::vector<std::string> files;
  for (const auto& p : paths) {
    const std::string full = LongForm(p, s_.Zip().ApplicationTitle);
    // One name that cannot be expanded cancels the whole verb, not just that file.
    if (full.empty()) return;
    files.push_back(full);
  }
  // The target archive takes the first file's name with its extension replaced by .zip, e.g.
  // "report.txt" gives "report.zip".
  view_.SetTargetArchive(RemoveExtension(files.front()) + ".zip");
  view_.DropOnArchiveList(files);
}

void DropRules::MakeSfxVerb(const std::string& path) {
  s_.SetComponentTitle("Arvok - Self-Extracting EXE");
  const std::string full = LongForm(path, s_.Zip().ApplicationTitle);
  if (full.empty()) return;
  view_.SetTargetArchive(full);
  view_.ShowSfxWizard();
}

void DropRules::ResetRegistrationVerb() {
  std::string error;
  if (!ResetRegistration(true, &error))
    plat::Ui().MessageBox(error, s_.caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

}  // namespace arvok
