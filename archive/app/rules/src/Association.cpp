/*
 * Records and undoes this program's claim on ZIP files and its context-menu extension in a
 * registry store, and can mirror the ZIP claim on a freedesktop desktop through xdg-mime and a
 * desktop entry file. Each store procedure opens a registry transaction and routes its writes and
 * deletes through a Writer, which stops at the first failure and then commits or rolls back in
 * Finish. Before .zip is taken over, its previous file type and content type are saved under
 * kBackupKey. The previous desktop default is saved there too, so RestoreAssociation can put both
 * back. IsAssociated also re-registers when the stored version differs from this build's.
 */
#include "app/Association.h"
#include "app/AssociationTesting.h"

#include "app/Desktop.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace arvok {

using plat::reg::Hive;
using plat::reg::Key;

namespace {

// Set by SetAssociationProgram; while empty, AssociationProgram falls back to the running
// executable.
std::string g_program;
// Countdown of Refused checks before one is forced to fail; negative disables it.
int g_failAt = -1;

const std::string kClassKey = std::string("CLSID\\") + kContextMenuClsid;
// Handler keys for all files and for folders; RegisterStore creates them with no values, and
// UnregisterContextMenu deletes them.
const std::string kStarHandler = std::string("*\\ShellEx\\ContextMenuHandlers\\") + kContextMenuClsid;
const std::string kFolderHandler = std::string("Folder\\ShellEx\\ContextMenuHandlers\\") + kContextMenuClsid;
const char* const kZipMime = "application/zip";

// Only used to name the key in error text: the hive's name, a backslash, then the path.
std::string KeyName(Hive h, const std::string& path) { return std::string(plat::reg::HiveName(h)) + "\\" + path; }

// One procedure's writes: the first refusal is remembered with its key, and
// everything after it is skipped; the transaction then rolls back.
class Writer {
public:
  // error may be null; it receives only the first failure's message.
  explicit Writer(std::string* error) : error_(error) {}
  bool ok() const { return ok_; }

  // Once a step has failed, this returns an empty Key, so every later step in the procedure does
  // nothing.
  Key Open(Hive h, const std::string& path) {
    if (!ok_) return {};
    Key k = Key::Open(h, path, true);
    if (!k || Refused()) Fail(KeyName(h, path));
    return k;
  }
  // Goes through Open, so the message names the key whether opening or writing failed; under
  // FailAssociationWriteAt each Write uses up two countdown checks.
  void Write(Hive h, const std::string& path, const std::string& name, const std::string& value) {
    Key k = Open(h, path);
    if (!ok_) return;
    if (Refused() || !k.WriteString(name, value)) Fail(KeyName(h, path));
  }
  void Delete(Hive h, const std::string& path) {
    if (!ok_) return;
    if (Refused() || !plat::reg::DeleteKeyTree(h, path)) Fail(KeyName(h, path), "delete");
  }
  // Commits only if every step succeeded; a failed commit also counts as failure and rolls back,
  // so true means the writes are stored.
  bool Finish(plat::reg::Transaction& t) {
    if (ok_ && !t.Commit()) Fail("the registry", "write");
    if (!ok_) t.Rollback();
    return ok_;
  }

private:
  // With g_failAt set to 2, the first two checks pass, the third fails, and the counter then drops
  // to -1, so later checks pass again.
  static bool Refused() {
    if (g_failAt < 0) return false;
    return g_failAt-- == 0;
  }
  // Keeps the first message; later failures only confirm ok_ is false.
  void Fail(const std::string& what, const char* verb = "write") {
    if (!ok_) return;
    ok_ = false;
    if (error_) *error_ = std::string("Unable to ") + verb + " the registry key " + what + ".";
  }
  std::string* error_;
  bool ok_ = true;
};

// Reads outside any Writer, so it neither fails a procedure nor uses up the test countdown; a
// missing key or value gives "".
std::string ReadText(Hive h, const std::string& path, const std::string& name) {
  Key k = Key::Open(h, path, false);
  if (!k) return {};
  return k.ReadString(name).value_or("");
}

// ---- the desktop adapter ----

bool Run(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = plat::FindProgram(name);
  if (program.empty()) return false;
  plat::ProcessHandle h = plat::StartProgram(program, args);
  // True only if the program is found, starts, and exits with status 0.
  return h.valid() && plat::WaitForProgram(h, false) == 0;
}

// xdg-mime output ends in a newline, so trailing newline, CR, space and tab are cut, and leading
// spaces and tabs too.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string DesktopEntryPath() { return DesktopApplicationsFolder() + "/" + kDesktopEntryName; }

// The entry file is written even when xdg-mime is absent; only setting the default needs it.
// Directory creation errors are ignored through ec.
void DesktopAssociate() {
  std::error_code ec;
  std::filesystem::create_directories(DesktopApplicationsFolder(), ec);
  plat::io::ReplaceFile(DesktopEntryPath(), DesktopEntryText(AssociationProgram()));
  const std::string xdgMime = plat::FindProgram("xdg-mime");
  if (xdgMime.empty()) return;
  // Output is captured up to 65536 bytes.
  if (auto previous = plat::RunAndCapture(xdgMime, {"query", "default", kZipMime}, 65536)) {
    const std::string prev = Trimmed(*previous);
    // Saving our own entry as the old default would make a later restore hand the type back to us
    // and lose the real previous owner.
    if (prev != kDesktopEntryName) {
      Key k = Key::Open(Hive::CurrentUser, kBackupKey, true);
      if (k) k.WriteString("OldDesktopDefault", prev);
    }
  }
  Run("xdg-mime", {"default", kDesktopEntryName, kZipMime});
}

void DesktopRestore() {
  const std::string old = ReadText(Hive::CurrentUser, kBackupKey, "OldDesktopDefault");
  // The entry file is removed only when there is no saved default or handing back to it failed;
  // after a successful hand-back, the file stays.
  if (!old.empty() && old != kDesktopEntryName && Run("xdg-mime", {"default", old, kZipMime})) return;
  std::error_code ec;
  std::filesystem::remove(DesktopEntryPath(), ec);
}

bool AssociateStore(std::string* error) {
  plat::reg::Transaction t;
  Writer w(error);
  // A backup taken while already associated would lose the type held before.
  if (ReadText(Hive::ClassesRoot, ".zip", "") != "Arvok") {
    // These backup writes go through the same Writer, so a failed association also leaves the
    // backup untouched.
    w.Write(Hive::CurrentUser, kBackupKey, "OldFileType", ReadText(Hive::ClassesRoot, ".zip", ""));
    w.Write(Hive::CurrentUser, kBackupKey, "OldContentType", ReadText(Hive::ClassesRoot, ".zip", "Content Type"));
  }
  const std::string program = AssociationProgram();
  w.Write(Hive::ClassesRoot, "Arvok", "", "Arvok Archive");
  w.Write(Hive::ClassesRoot, "Arvok\\DefaultIcon", "", program + ",0");
  // For example, program /opt/x/arvok gives the command "/opt/x/arvok" "%1", with both quoted so
  // paths with spaces work.
  w.Write(Hive::ClassesRoot, "Arvok\\Shell\\Open\\Command", "", "\"" + program + "\" \"%1\"");
  w.Write(Hive::ClassesRoot, ".zip", "", "Arvok");
  w.Write(Hive::ClassesRoot, ".zip", "Content Type", "application/x-zip-compressed");
  w.Write(Hive::ClassesRoot, ".zip\\ShellNew", "NullFile", "");
  return w.Finish(t);
}

bool RegisterStore(std::string* error) {
  plat::reg::Transaction t;
  Writer w(error);
  const std::string folder = AssociationProgramFolder();
  w.Write(Hive::CurrentUser, kArvokKey, "RootDir", folder);
  w.Write(Hive::CurrentUser, kArvokKey, "Version", kArvokVersion);
  w.Write(Hive::ClassesRoot, kClassKey, "", "Arvok Context Menu Shell Extension");
  // The folder always ends in '/', so the DLL name is simply appended.
  w.Write(Hive::ClassesRoot, kClassKey + "\\InProcServer32", "", folder + "ArvokExt.dll");
  w.Write(Hive::ClassesRoot, kClassKey + "\\InProcServer32", "ThreadingModel", "Apartment");
  w.Open(Hive::ClassesRoot, kStarHandler);
  w.Open(Hive::ClassesRoot, kFolderHandler);
  return w.Finish(t);
}

}  // namespace

void SetAssociationProgram(const std::string& path) { g_program = path; }

std::string AssociationProgram() {
  if (!g_program.empty()) return g_program;
  std::error_code ec;
  // Empty when the link cannot be read.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string AssociationProgramFolder() {
  std::string f = FolderPart(AssociationProgram());
  // Adds '/' when it is missing, so an empty folder part becomes "/".
  if (f.empty() || f.back() != '/') f += '/';
  return f;
}

void FailAssociationWriteAt(int n) { g_failAt = n; }

bool IsAssociated() {
  bool result = false;
  {
    // The read transaction ends with this block, before ResetRegistration opens its own write
    // transaction.
    plat::reg::Transaction t(plat::reg::Transaction::Read);
    Key zip = Key::Open(Hive::ClassesRoot, ".zip", false);
    result = zip && zip.ReadString("").value_or("") == "Arvok";
    result = result && plat::reg::KeyExists(Hive::ClassesRoot, "Arvok");
  }
  if (result && ReadText(Hive::CurrentUser, kArvokKey, "Version") != kArvokVersion) {
    // Another version's registration: made again, in the store only.
    if (!ResetRegistration(false)) result = false;
  }
  return result;
}

bool Associate(bool desktop, std::string* error) {
  if (!AssociateStore(error)) return false;
  if (desktop && DesktopAssociationEnabled()) DesktopAssociate();
  // NotifyShellOfChanges checks the desktop switch itself, so this only runs the refresh when it
  // is on.
  if (desktop) NotifyShellOfChanges();
  return true;
}

bool RestoreAssociation(bool desktop, std::string* error) {
  {
    plat::reg::Transaction t;
    Writer w(error);
    // The backup key is opened through the Writer, so failing to open it fails the whole restore.
    Key backup = w.Open(Hive::CurrentUser, kBackupKey);
    std::string oldType = backup ? backup.ReadString("OldFileType").value_or("") : "";
    const std::string oldContent = backup ? backup.ReadString("OldContentType").value_or("") : "";
    // A backup naming our own type counts as none, and .zip is then deleted rather than pointed
    // back at us.
    if (oldType == "Arvok") oldType.clear();
    if (!oldType.empty()) {
      w.Write(Hive::ClassesRoot, ".zip", "", oldType);
      w.Write(Hive::ClassesRoot, ".zip", "Content Type", oldContent);
    } else {
      w.Delete(Hive::ClassesRoot, ".zip");
    }
    if (!w.Finish(t)) return false;
  }
  // The desktop default is restored only after the store change is committed.
  if (desktop && DesktopAssociationEnabled()) DesktopRestore();
  if (desktop) NotifyShellOfChanges();
  return true;
}

bool IsContextMenuRegistered() { return plat::reg::KeyExists(Hive::ClassesRoot, kClassKey); }

bool RegisterContextMenu(std::string* error) { return RegisterStore(error); }

bool UnregisterContextMenu(std::string* error) {
  plat::reg::Transaction t;
  Writer w(error);
  // Each delete goes through the Writer, so a failure on any of the four rolls back the others.
  w.Delete(Hive::ClassesRoot, kClassKey + "\\InProcServer32");
  w.Delete(Hive::ClassesRoot, kClassKey);
  w.Delete(Hive::ClassesRoot, kStarHandler);
  w.Delete(Hive::ClassesRoot, kFolderHandler);
  return w.Finish(t);
}

bool ResetRegistration(bool desktop, std::string* error) {
  {
    plat::reg::Transaction t;
    Writer w(error);
    // Subkeys are deleted before their parents, with Arvok last.
    for (const char* k : {"Arvok\\shell\\extract", "Arvok\\shell\\sfx", "Arvok\\ShellEx\\ContextMenuHandlers",
                          "Arvok\\ShellEx", "Arvok"})
      w.Delete(Hive::ClassesRoot, k);
    // AssociateStore and RegisterStore each run their own transaction and Writer and report into
    // error. Because .zip still names Arvok at this point, AssociateStore leaves the existing
    // backup alone.
    if (!w.ok() || !AssociateStore(error) || !RegisterStore(error)) {
      t.Rollback();
      return false;
    }
    if (!w.Finish(t)) return false;
  }
  if (desktop && DesktopAssociationEnabled()) DesktopAssociate();
  if (desktop) NotifyShellOfChanges();
  return true;
}

void NotifyShellOfChanges() {
  if (!DesktopAssociationEnabled()) return;
  Run("update-desktop-database", {DesktopApplicationsFolder()});
}

bool DesktopAssociationEnabled() {
  const char* v = std::getenv(kDesktopAssociationEnv);
  // On only when the variable is exactly "1".
  return v && std::strcmp(v, "1") == 0;
}

std::string DesktopApplicationsFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when it is an absolute path; with HOME also unset, the result is
  // "/.local/share/applications".
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/applications";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/applications";
}

std::string DesktopEntryText(const std::string& program) {
  std::string exec;
  // The Exec value is quoted for the command line and then has its backslashes doubled as a
  // desktop entry string. For example, a\b becomes "a\\b" and then "a\\\\b".
  for (char c : DesktopExecQuote(program)) {
    if (c == '\\') exec += "\\\\";
    else exec += c;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Arvok\n"
         "GenericName=Archive Manager\n"
         "Comment=Open, create and extract ZIP archives\n"
         "Exec=" +
         exec +
         " %f\n"
         "Terminal=false\n"
         "MimeType=application/zip;application/x-zip-compressed;\n"
         "Categories=Utility;Archiving;Compression;\n";
}

}  // namespace arvok
