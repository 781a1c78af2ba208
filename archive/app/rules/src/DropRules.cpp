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

void DropRules::FilesDropped(const std::vector<std::string>& files, bool onHistory, int historyRow) {
  if (files.empty()) return;
  const zip::TZipArchiver& z = s_.Zip();
  const std::string ext = DropExtension(files[0]);
  if (onHistory && ext != ".zip" && historyRow >= 0 && historyRow < int(s_.recent.size())) {
    const std::string archive = LongForm(s_.recent[size_t(historyRow)], s_.caption);
    if (archive.empty()) return;
    if (archive != z.ZipFilename()) view_.LoadArchive(archive);
  }
  if (files.size() == 1 && ext == ".exe") {
    const std::string program = LongForm(files[0], s_.caption);
    if (program.empty()) return;
    bool carriesArchive = false;
    {
      zip::TZipArchiver probe;
      probe.Unattended = true;
      probe.SetZipFilename(program);
      carriesArchive = probe.ZipFilename() == program;
    }
    if (carriesArchive) {
      view_.LoadArchive(program);
      return;
    }
  }
  if (files.size() == 1 && ext == ".zip") {
    const std::string archive = LongForm(files[0], s_.caption);
    if (!archive.empty()) view_.LoadArchive(archive);
    return;
  }
  if (z.ZipFilename().empty()) {
    if (plat::Ui().MessageBox(kNoArchiveQuestion, s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
        plat::MsgResult::Yes)
      return;
    const std::optional<bool> made = view_.RunNewArchiveCommand();
    if (made) {
      if (!*made) return;
    } else {
      plat::FileDialogRequest req;
      req.title = "New Archive";
      req.filter = "Zip files (*.zip *.ZIP)";
      req.save = true;
      req.mustExist = false;
      req.defaultSuffix = "zip";
      req.folder = DropFolder(files[0]);
      auto chosen = plat::Ui().FileDialog(req);
      if (chosen.empty()) return;
      view_.LoadArchive(chosen.front());
      if (z.ZipFilename().empty()) return;
    }
  }

  const std::optional<DropDialogAnswer> a = view_.AskDropChoices(files);
  if (!a) return;
  if (a->target != z.ZipFilename()) view_.SetTargetArchive(a->target);
  s_.drop.AddActionIndex = a->action;
  s_.drop.AddCompressionIndex = a->compression;
  s_.drop.AddSpanIndex = SpanIndexAtOk(z.ZipFilename(), a->spanListIndex);
  s_.drop.AddIncludeFolders = a->recurse;
  s_.drop.AddSystemFiles = a->hidden;
  s_.drop.AddSaveFolderInfo = a->saveFolder;
  s_.drop.AddUsePassword = a->password;
  if (!view_.AddDroppedFiles(files, true))
    plat::Ui().MessageBox("Adding files is not available in this build.", s_.caption, plat::MsgButtons::OK,
                          plat::MsgIcon::Exclamation);
}

void DropRules::ExtractDraggedOut(const std::vector<DragRow>& rows) {
  const DragExtraction x = DragOutSpecs(rows, view_.CurrentArchiveFolder());
  const std::string folder = TempFolder();
  auto extract = [&](const std::vector<std::string>& specs, zip::ExtrOpts options) {
    if (specs.empty()) return;
    RunCommand(
        s_, view_, ExtractReport(folder),
        [&](zip::TZipArchiver& z) {
          z.ExtrBaseDir = folder;
          z.FSpecArgs = specs;
          z.ExtrOptions = options;
        },
        [](zip::TZipArchiver& z) { z.ExtractFiles(); });
  };
  extract(x.folderSpecs, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});
  extract(x.fileSpecs, zip::ExtrOpts{zip::ExtrOptsEnum::ExtrOverWrite});
}

void DropRules::AddDialogVerb(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  s_.SetComponentTitle("Arvok - Add to Archive");
  std::vector<std::string> files;
  for (const auto& p : paths) {
    const std::string full = LongForm(p, s_.Zip().ApplicationTitle);
    if (full.empty()) return;
    files.push_back(full);
  }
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
