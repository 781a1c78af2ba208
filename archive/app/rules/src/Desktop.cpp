/*
 * Provides desktop helpers: telling whether a file has a program to open it, deleting or trashing
 * files, mailing a file through xdg-email, and writing .desktop shortcuts. Association answers
 * come from hooks that can be replaced, with xdg-mime as the fallback, and are cached per MIME
 * type under one mutex. Setting hooks or clearing the cache empties that cache. CreateShortcut
 * builds its Exec line with DesktopExecQuote and writes the file through ReplaceFile, and
 * TShellLink::Save passes its fields to it.
 */
#include "app/Desktop.h"

#include "SystemHelpers.h"
#include "app/Programs.h"
#include "platform/FileIo.h"
#include "app/Paths.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include <iterator>
#include <map>
#include <mutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace arvok {

using namespace detail;

namespace {

struct Assoc {
  std::mutex m;
  AssociationHooks hooks;
  // Maps a MIME type to its default application; an empty value records that there is none, so
  // negative answers are cached too.
  std::map<std::string, std::string> cache;
} g_assoc;

}  // namespace

void SetAssociationHooks(AssociationHooks hooks) {
  std::lock_guard lock(g_assoc.m);
  g_assoc.hooks = std::move(hooks);
  g_assoc.cache.clear();
}

void ClearAssociationCache() {
  std::lock_guard lock(g_assoc.m);
  g_assoc.cache.clear();
}

bool HasAssociation(const std::string& fileName) {
  // Folders and executables always count as openable.
  if (plat::io::IsFolder(fileName) || plat::IsExecutableFile(fileName)) return true;
  AssociationHooks hooks;
  {
    std::lock_guard lock(g_assoc.m);
    // The hooks are copied under the lock and called outside it, so a slow hook or xdg-mime run
    // does not hold the mutex.
    hooks = g_assoc.hooks;
  }
  const std::string mime = hooks.mimeForName ? hooks.mimeForName(fileName) : std::string();
  // With no MIME type, the answer is false and nothing is cached.
  if (mime.empty()) return false;
  {
    std::lock_guard lock(g_assoc.m);
    auto it = g_assoc.cache.find(mime);
    if (it != g_assoc.cache.end()) return !it->second.empty();
  }
  std::string app;
  if (hooks.defaultAppForMime) {
    app = hooks.defaultAppForMime(mime);
  } else {
    const std::string prog = plat::FindProgram("xdg-mime");
    if (!prog.empty())
      if (auto out = plat::RunAndCapture(prog, {"query", "default", mime})) app = Trim(*out);
  }
  std::lock_guard lock(g_assoc.m);
  g_assoc.cache[mime] = app;
  return !app.empty();
}

int RecycleFile(const std::string& path, bool toRecycleBin, std::string* error) {
  if (!plat::io::Exists(path, false)) {
    // ENOENT is used for an empty path, since errno may not have been set for it.
    if (error) *error = path + ": " + std::strerror(path.empty() ? ENOENT : errno);
    return -1;
  }
  if (toRecycleBin) {
    plat::TrashResult r = plat::MoveToTrash(path);
    if (r.error != 0) {
      // The trash's own message is preferred over the errno text.
      if (error) *error = r.message.empty() ? std::strerror(r.error) : r.message;
      return -1;
    }
    return 0;
  }
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);  // removes links themselves, never their targets
  if (ec) {
    if (error) *error = path + ": " + ec.message();
    return -1;
  }
  return 0;
}

namespace {
// What the desktop's mail command's status says (its documented codes).
std::string MailStatusText(int status) {
  static const char* const kMeaning[] = {"",
                                         "it did not understand its arguments",
                                         "the file was not found",
                                         "no mail program was found",
                                         "the mail program failed",
                                         "the file may not be read"};
  std::string text = "xdg-email ended with status " + std::to_string(status);
  // Index 0 is never appended, since status must be above 0; for example, status 3 gives
  // "...status 3: no mail program was found.", and a status outside the table gives just the
  // number.
  if (status > 0 && status < int(std::size(kMeaning))) text += std::string(": ") + kMeaning[status];
  return text + ".";
}
}  // namespace

bool MailFile(const std::string& path, std::string* why) {
  std::string reason;
  const std::string prog = plat::FindProgram("xdg-email");
  if (prog.empty()) reason = "No mail program: xdg-email was not found.";
  size_t cut = path.find_last_of("/:");
  // The subject is the part after the last '/' or ':', so "/tmp/a.zip" becomes "a.zip".
  const std::string subject = cut == std::string::npos ? path : path.substr(cut + 1);
  plat::ProcessHandle h;
  // If the program cannot start, StartProgram fills reason.
  if (!prog.empty()) h = plat::StartProgram(Absolute(prog), {"--subject", subject, "--attach", path}, "", &reason);
  const int status = h.valid() ? plat::WaitForProgram(h, true) : -1;
  if (h.valid() && status != 0) reason = MailStatusText(status);
  // why is set even on success, to "" at that point.
  if (why) *why = reason;
  return h.valid() && status == 0;
}

std::string DesktopExecQuote(const std::string& arg) {
  static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  bool needQuotes = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  if (needQuotes) out += '"';
  for (char c : arg) {
    if (needQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    // '%' is doubled whether quoted or not, so it is not read as a field code; for example, 50%
    // off becomes "50%% off".
    if (c == '%') out += '%';
    out += c;
  }
  if (needQuotes) out += '"';
  return out;
}

namespace {
// A Desktop Entry string value: backslashes doubled.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}
// A byte below 0x20 or DEL would break the line-based entry file.
bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
}  // namespace

bool CreateShortcut(const TLinkInfo& info, std::string* error) {
  for (const std::string* s :
       {&info.Path, &info.Target, &info.WorkingDir, &info.Description, &info.Arguments, &info.IconLocation}) {
    // Every text is checked for control characters before anything else.
    if (HasControl(*s)) {
      if (error) *error = "A shortcut text holds a control character.";
      return false;
    }
  }
  if (info.Path.empty() || info.Target.empty()) {
    if (error) *error = "The shortcut has no file or no target.";
    return false;
  }
  std::string file = info.Path;
  const std::string lower = LowerAscii(file);
  // The suffix check ignores case, so "Docs.LNK" becomes "Docs.desktop" and "notes" becomes
  // "notes.desktop".
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".lnk") == 0) file = file.substr(0, file.size() - 4);
  if (LowerAscii(file).size() < 8 || LowerAscii(file).compare(file.size() - 8, 8, ".desktop") != 0) file += ".desktop";
  std::string name = FileNamePart(file);
  // The entry name is the file name without ".desktop".
  name = name.substr(0, name.size() - 8);

  std::string exec;
  if (plat::IsExecutableFile(info.Target)) {
    exec = DesktopExecQuote(info.Target);
    for (const auto& a : SplitCommand(info.Arguments)) exec += " " + DesktopExecQuote(a);
  } else {
    // A target that is not executable is opened with xdg-open, and Arguments are not used.
    exec = "xdg-open " + DesktopExecQuote(info.Target);
  }
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeValue(name) + "\n";
  if (!info.Description.empty()) text += "Comment=" + EscapeValue(info.Description) + "\n";
  // Exec is escaped once more as an entry value, after DesktopExecQuote.
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (!info.WorkingDir.empty()) text += "Path=" + EscapeValue(info.WorkingDir) + "\n";
  if (!info.IconLocation.empty()) text += "Icon=" + EscapeValue(info.IconLocation) + "\n";
  text += "Terminal=false\n";

  // Written beside the target name and renamed over it.
  if (!plat::io::ReplaceFile(file, text)) {
    if (error) *error = file + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TShellLink::Save(std::string* error) const {
  TLinkInfo info{Path, Target, WorkingDir, Description, Arguments, IconLocation, IconNumber, ShowCmd, HotKey};
  return CreateShortcut(info, error);
}

}  // namespace arvok
