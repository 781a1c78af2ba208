/*
 * Carries out the File menu's archive commands: opening by dialog or by name, the recent list, and
 * move, copy, rename, delete, shortcut, mail and information for the shown archive. Each command
 * on the shown archive first needs a name in the session and ShownArchiveIsThere; move, copy,
 * rename and delete also do nothing while the view is busy. Copying runs through the zip component
 * as a checked command. Results go back through the view, and the recent list is saved whenever it
 * changes.
 */
#include "app/ArchiveFileRules.h"

#include "app/CommandRules.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/PathNames.h"
#include "platform/UiServices.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace arvok {

void ArchiveFileRules::OpenNamed(const std::string& path) {
  try {
    // ExpandLongPath may throw LongPathError; its message is shown and nothing is loaded.
    view_.LoadArchive(ExpandLongPath(path));
  } catch (const LongPathError& e) {
    plat::Ui().MessageBox(e.what(), s_.caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  }
}

namespace {

std::string WithoutTrailingSlash(std::string f) {
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// The component copies the archive as a command; true when it did.
bool CopyArchive(MainSession& s, MainView& view, const std::string& from, const std::string& to) {
  // A CopyArchiveFile result of zero counts as success; any other result marks the command failed.
  return !RunCheckedCommand(s, view, OwnReport(), nullptr, [&](zip::TZipArchiver& z) {
            return z.CopyArchiveFile(from, to) == 0;
          }).failed;
}

void Critical(const std::string& text, const std::string& caption) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

// Same file (device and inode): nothing to do. An existing target is
// replaced only when the user says so.
bool ConfirmCopyTarget(const std::string& source, const std::string& target, const std::string& title) {
  struct stat s {
  }, t{};
  // A target that cannot be found goes ahead without a question.
  if (::stat(target.c_str(), &t) != 0) return true;
  // The same device and inode means the target is the source itself, for example through another
  // name. Then nothing is done and nothing is asked.
  if (::stat(source.c_str(), &s) == 0 && s.st_dev == t.st_dev && s.st_ino == t.st_ino) return false;
  return plat::Ui().MessageBox(target + "\nThis file already exists.\nReplace existing file?", title,
                               plat::MsgButtons::YesNo, plat::MsgIcon::Exclamation) == plat::MsgResult::Yes;
}
}  // namespace

// ---------------------------------------------------------------- open and recent

void ArchiveFileRules::OpenArchive() {
  if (s_.openArchive.folder.empty()) s_.openArchive.folder = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  plat::FileDialogRequest req;
  req.title = "Open Archive";
  // Already in the dialog's ";;" form, so it needs no JoinFilters step.
  req.filter = "Zip files (*.zip *.ZIP);;Zip and Executable files (*.zip *.ZIP *.exe *.EXE);;All files (*)";
  if (s_.openArchive.filterIndex != -1) req.filterIndex = s_.openArchive.filterIndex;
  req.folder = s_.Zip().ZipFilename().empty() ? s_.openArchive.folder : FolderPart(s_.Zip().ZipFilename());
  req.mustExist = true;
  int chosenFilter = 0;
  req.chosenFilter = &chosenFilter;
  std::vector<std::string> files = plat::Ui().FileDialog(req);
  if (files.empty()) return;
  // A chosen filter of 0 keeps the remembered index.
  if (chosenFilter > 0) s_.openArchive.filterIndex = chosenFilter;
  s_.openArchive.folder = FolderPart(files[0]);
  view_.LoadArchive(files[0]);
}

void ArchiveFileRules::AddToRecent(const std::string& path) {
  // Saved and announced only when AddRecentPath reports a change, so a path already listed costs
  // nothing.
  if (AddRecentPath(s_.recent, path)) {
    SaveRecent(s_.recent);
    view_.RecentChanged();
  }
}

void ArchiveFileRules::ForgetRecent(const std::string& path) {
  if (RemoveRecentPath(s_.recent, path)) {
    SaveRecent(s_.recent);
    view_.RecentChanged();
  }
}

bool ArchiveFileRules::OpenRecent(int index) {
  if (index < 0 || size_t(index) >= s_.recent.size()) return false;
  // A copy, not a reference, because RemoveRecentPath below changes s_.recent.
  const std::string path = s_.recent[size_t(index)];
  if (plat::io::Exists(path)) {
    view_.LoadArchive(path);
    return true;
  }
  // A vanished archive is reported and dropped from the list, which is saved and announced in
  // every case.
  Critical(path + "\nis no longer available.", s_.caption);
  RemoveRecentPath(s_.recent, path);
  SaveRecent(s_.recent);
  view_.RecentChanged();
  return false;
}

// ---------------------------------------------------------------- move, copy, rename, delete

std::string ArchiveFileRules::AskTarget(const std::string& zip, const std::string& verb) {
  const std::string name = FileNamePart(zip);
  // The question starts in the archive's own folder, without its trailing "/".
  const std::string chosen = view_.AskFolder(verb + " " + name + " to:", WithoutTrailingSlash(FolderPart(zip)));
  if (chosen.empty()) return {};
  const std::string target = MoveTarget(chosen, name);
  // An empty result means the user cancelled, chose the archive itself, or refused to replace the
  // target.
  return ConfirmCopyTarget(zip, target, s_.caption) ? target : std::string();
}

void ArchiveFileRules::Move() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || view_.Busy() || !ShownArchiveIsThere(s_, view_)) return;
  const std::string target = AskTarget(zip, "Move");
  if (target.empty()) return;
  // A move copies first, so a failed copy leaves the original untouched.
  if (!CopyArchive(s_, view_, zip, target)) {
    Critical("Unable to move " + zip + " to " + target + ".", s_.caption);
    return;
  }
  ForgetRecent(zip);
  // The target is loaded before the source goes, so a failed delete leaves both files on disk with
  // the target shown.
  view_.LoadArchive(target);
  std::string why;
  if (RecycleFile(zip, false, &why) != 0) Critical("Unable to delete " + zip + "\n" + why, s_.caption);
}

void ArchiveFileRules::Copy() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || view_.Busy() || !ShownArchiveIsThere(s_, view_)) return;
  const std::string target = AskTarget(zip, "Copy");
  if (target.empty()) return;
  if (!CopyArchive(s_, view_, zip, target)) Critical("Unable to copy " + zip + " to " + target + ".", s_.caption);
}

void ArchiveFileRules::Rename() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || view_.Busy() || !ShownArchiveIsThere(s_, view_)) return;
  const std::string name = FileNamePart(zip);
  const std::string folder = FolderPart(zip);
  std::string target;
  // The callback checks each proposed name; a refusal is shown and returns false. target keeps the
  // last name checked.
  const std::optional<std::string> text = view_.AskRename(name, [&](const std::string& t) {
    std::string refusal;
    target = RenameTarget(folder, t, plat::ExtensionOf(name), &refusal);
    if (!target.empty()) return true;
    Critical(refusal, s_.caption);
    return false;
  });
  // Nothing happens when the user cancelled, the name was refused, or the name is unchanged.
  if (!text || target.empty() || target == zip) return;
  // The result is an errno value: EEXIST gets its own message, and other values are shown through
  // strerror.
  const int e = RenameNoReplace(zip, target);
  if (e == EEXIST) {
    Critical(target + "\nThis file already exists.", s_.caption);
    return;
  }
  if (e != 0) {
    Critical("Unable to rename\n" + zip + "\n" + std::strerror(e), s_.caption);
    return;
  }
  ForgetRecent(zip);
  view_.LoadArchive(target);
}

void ArchiveFileRules::Delete() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || view_.Busy() || !ShownArchiveIsThere(s_, view_)) return;
  if (plat::Ui().MessageBox("Delete " + zip + " ?", s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
      plat::MsgResult::Yes)
    return;
  // The archive is closed before its file goes to the Trash; when the move fails it stays closed.
  view_.CloseArchive(true);
  std::string why;
  if (RecycleFile(zip, true, &why) != 0) {
    Critical("Unable to move " + zip + " to the Trash:\n" + why, s_.caption);
    return;
  }
  ForgetRecent(zip);
  view_.UpdateStatus();
}

// ---------------------------------------------------------------- shortcut, mail, properties

void ArchiveFileRules::CreateShortcut() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || !ShownArchiveIsThere(s_, view_)) return;
  const std::string name = FileNamePart(zip);
  // The folder question starts with no folder.
  const std::string chosen = view_.AskFolder("Create Shortcut to " + name + " in:", "");
  if (chosen.empty()) return;
  TShellLink link;
  link.Target = zip;
  link.WorkingDir = FolderPart(zip);
  link.Path = ShortcutPath(chosen, name);
  link.Save();
}

void ArchiveFileRules::Mail() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || !ShownArchiveIsThere(s_, view_)) return;
  std::string why;
  if (!MailFile(zip, &why)) Critical("Unable to mail " + zip + ":\n" + why, s_.caption);
}

void ArchiveFileRules::ShowInformation() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty() || !ShownArchiveIsThere(s_, view_)) return;
  struct stat st {};
  // A failed stat reports a modification time of 0.
  const std::time_t mtime = ::stat(zip.c_str(), &st) == 0 ? st.st_mtime : 0;
  view_.ShowArchiveInformation(ArchiveInformation(zip, s_.Zip().DirEntries, s_.Zip().Count(), mtime));
}

void ArchiveFileRules::ShowEntryProperties(int actingRow) {
  // Rows outside the listing are ignored.
  if (actingRow < 0 || actingRow >= s_.listing.Count()) return;
  view_.ShowEntryProperties(actingRow);
}

}  // namespace arvok
