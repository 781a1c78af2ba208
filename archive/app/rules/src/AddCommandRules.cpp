/*
 * Runs the Add command and the New Archive command against the session's zip component. PerformAdd
 * settles whether the archive counts as new, asks for a password when one was chosen, turns
 * folders into wildcard specs and cuts the paths to their common folder. It then runs the add as
 * one command, with SetUpAdd setting up the component first and AddFrom running the add beneath
 * the common folder. NewArchive asks for a name, remembers the dialog's folder and filter in the
 * session, sends an existing file to the Trash once the user agrees, and loads the new name.
 */
#include "app/AddCommandRules.h"

#include "app/Desktop.h"
#include "app/CommandRules.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"


namespace arvok {

namespace {
const char* const kNewArchiveFilter = "Zip files|*.ZIP|All files (*.*)|*.*";


std::string JoinFilters(const std::string& filter) {
  std::string out;
  // Joins the dialog lines with ";;". For kNewArchiveFilter the result is "Zip files (*.ZIP);;All
  // files (*)".
  for (const auto& f : DialogNameFilters(filter)) out += (out.empty() ? "" : ";;") + f;
  return out;
}
}  // namespace

void AddCommandRules::PerformAdd(std::vector<std::string> files, bool keepFolderNames, const AddChoices& choices) {
  const std::string zipName = s_.Zip().ZipFilename();
  // An empty file or a bare end record (a "new" archive made elsewhere)
  // makes way when the add runs; anything else is the engine's to judge.
  const bool disposable = s_.Zip().Count() == 0 && plat::io::Exists(zipName) && IsDisposableEmptyArchive(zipName);
  // Worked out before the run, so a disposable file that the run removes still counts as a new
  // archive for the report and for ArchiveFileMade.
  const bool newArchive = disposable || !plat::io::Exists(zipName);
  const std::optional<std::string> password = AskAddPassword(choices);
  if (!password) return;  // the password prompt was cancelled: no add
  // Must come before CommonFolder: with keepFolderNames, CommonFolder looks for the "*" that
  // PreparePaths appends to folders.
  PreparePaths(files, [](const std::string& p) { return plat::io::IsFolder(p); });
  std::string folder;
  // With AddSaveFolderInfo the folder stays "" and the paths stay whole; otherwise CommonFolder
  // cuts the common prefix from files in place.
  if (!choices.AddSaveFolderInfo) folder = CommonFolder(files, keepFolderNames);

  view_.ShowSearching(true);
  RunCommand(
      s_, view_, AddReport(zipName, newArchive), [&](zip::TZipArchiver& z) { SetUpAdd(z, choices, *password, files); },
      [&](zip::TZipArchiver& z) {
        // The disposable file is removed only once the command actually runs, never when the
        // password prompt was cancelled.
        if (disposable) RecycleFile(zipName, false);
        AddFrom(z, folder);
      });
  view_.ShowSearching(false);
  if (newArchive) view_.ArchiveFileMade();
}

std::optional<std::string> AddCommandRules::AskAddPassword(const AddChoices& choices) {
  // An empty string, not nullopt, so the add goes on, and SetUpAdd leaves encryption off.
  if (!choices.AddUsePassword) return std::string();
  return view_.AskPassword();
}

void AddCommandRules::SetUpAdd(zip::TZipArchiver& z, const AddChoices& choices, const std::string& password,
                               const std::vector<std::string>& files) {
  z.AddCompLevel = CompLevelFor(choices.AddCompressionIndex, z.AddCompLevel);
  z.AddOptions = AddOptionsFor(choices);
  // Folder entries are always stored, whatever the choices say.
  z.AddOptions.Include(zip::AddOptsEnum::AddDirNames);
  z.Password = password;
  if (!password.empty()) z.AddOptions.Include(zip::AddOptsEnum::AddEncrypt);
  z.FSpecArgs = files;
}

// The paths are relative to the common folder: the component opens it and
// the engine reads beneath it; the program's current folder stays as it is.
void AddCommandRules::AddFrom(zip::TZipArchiver& z, const std::string& folder) {
  z.AddBaseDir = folder;
  z.AddFiles();
  // Cleared so that the base folder does not stay set on the component for later commands.
  z.AddBaseDir.clear();
}

bool AddCommandRules::NewArchive() {
  if (s_.newArchive.folder.empty()) s_.newArchive.folder = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  plat::FileDialogRequest req;
  req.title = "New Archive";
  req.filter = JoinFilters(kNewArchiveFilter);
  if (s_.newArchive.filterIndex != -1) req.filterIndex = s_.newArchive.filterIndex;
  // The shown archive's folder wins over the remembered one.
  req.folder = s_.Zip().ZipFilename().empty() ? s_.newArchive.folder : FolderPart(s_.Zip().ZipFilename());
  req.save = false;
  req.mustExist = false;
  int chosenFilter = 0;
  req.chosenFilter = &chosenFilter;
  const std::vector<std::string> chosen = plat::Ui().FileDialog(req);
  if (chosen.empty()) return false;
  s_.newArchive.folder = FolderPart(chosen[0]);
  // A chosen filter of 0 leaves the remembered index as it is.
  if (chosenFilter > 0) s_.newArchive.filterIndex = chosenFilter;
  // ".zip" is appended unless the name already ends in lowercase ".zip": "tools" gives
  // "tools.zip", and "a.ZIP" gives "a.ZIP.zip".
  const std::string name = NewArchiveName(chosen[0]);
  if (plat::io::Exists(name)) {
    if (plat::Ui().MessageBox(name + "\nThis file already exists.\n\nReplace existing file?", s_.caption,
                              plat::MsgButtons::YesNo, plat::MsgIcon::Exclamation) != plat::MsgResult::Yes)
      return false;
    // The old file goes to the Trash, never for good.
    std::string why;
    // A nonzero result means the file could not be moved; the reason in why is shown and nothing
    // is loaded.
    if (RecycleFile(name, true, &why) != 0) {
      plat::Ui().MessageBox("Unable to move " + name + " to the Trash:\n" + why, s_.caption, plat::MsgButtons::OK,
                            plat::MsgIcon::Critical);
      return false;
    }
  }
  // The name need not exist yet.
  view_.LoadArchive(name);
  return true;
}

}  // namespace arvok
