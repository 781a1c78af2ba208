/*
 * Maps the special-folder numbers onto the user's XDG locations and carries out copy and move on
 * NUL-separated name lists. GetSpecialFolderPath reads environment variables and user-dirs.dirs.
 * ShellFileOperation splits both lists and tests the target with FolderUnreachableCause before
 * handing the rest to the platform's file operation.
 */
#include "vantro/MyShellUtils.h"

#include "platform/FileIo.h"
#include "platform/FileOperation.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Home() { return Env("HOME"); }

// A relative XDG_CONFIG_HOME is ignored just like an unset one; with no HOME either, the result is
// empty.
std::string ConfigHome() {
  std::string c = Env("XDG_CONFIG_HOME");
  if (!c.empty() && c[0] == '/') return c;
  std::string h = Home();
  return h.empty() ? std::string() : h + "/.config";
}

std::string DataHome() {
  std::string d = Env("XDG_DATA_HOME");
  if (!d.empty() && d[0] == '/') return d;
  std::string h = Home();
  return h.empty() ? std::string() : h + "/.local/share";
}

// One user folder from user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"),
// else the fallback below $HOME.
std::string UserDir(std::string_view key, const char* fallback) {
  const std::string home = Home();
  if (home.empty()) return {};
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // Only lines of the form KEY=... count; the '=' test stops XDG_DESKTOP_DIR from matching a
    // longer key that begins with it.
    if (line.empty() || line[0] == '#' || !line.starts_with(key) || line.size() <= key.size() ||
        line[key.size()] != '=')
      continue;
    std::string v = line.substr(key.size() + 1);
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    std::string out;
    // Only "$HOME..." and absolute values are taken, so "$HOME/Desktop" becomes HOME followed by
    // "/Desktop"; any other value is skipped.
    if (v.starts_with("$HOME")) out = home + v.substr(5);
    else if (v[0] == '/') out = v;
    else continue;
    // Backslash escapes quote a character.
    std::string unescaped;
    for (size_t i = 0; i < out.size(); ++i) {
      // A backslash makes the next character literal; a backslash at the very end is kept as it
      // is.
      if (out[i] == '\\' && i + 1 < out.size()) ++i;
      unescaped += out[i];
    }
    while (unescaped.size() > 1 && unescaped.back() == '/') unescaped.pop_back();
    return unescaped;
  }
  // Reached when the file is missing or has no usable line for the key.
  return home + "/" + fallback;
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Stops at the end or at an empty name, so "a\0b\0\0" gives {"a", "b"} and an empty string gives
  // no names.
  while (pos < list.size() && list[pos] != '\0') {
    size_t end = list.find('\0', pos);
    if (end == std::string::npos) end = list.size();
    out.push_back(list.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

std::string GetSpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_PROGRAMS: {
      std::string d = DataHome();
      return d.empty() ? d : d + "/applications";
    }
    case CSIDL_APPDATA: return ConfigHome();
    case CSIDL_PROFILE: return Home();
    default: return {};
  }
}

std::string FolderUnreachableCause(const std::string& folder) {
  if (plat::io::KindOf(folder) != plat::io::PathKind::Unreachable) return {};
  // Reads errno as KindOf left it; PATH_MAX counts the closing NUL, hence one less in the message.
  if (errno != ENAMETOOLONG) return std::strerror(errno);
  return "the path is too long for the system (" + std::to_string(folder.size()) + " bytes; a path may have at most " +
         std::to_string(PATH_MAX - 1) + " and each name in it at most " + std::to_string(NAME_MAX) + ")";
}

bool ShellFileOperation(plat::com::HWND /*owner*/, uint32_t operation, const std::string& source,
                        const std::string& target, uint32_t flags) {
  const auto sources = SplitList(source);
  const auto targets = SplitList(target);
  // An empty target list fails without any message.
  if (targets.empty()) return false;
  // Not "the folder does not exist" for a folder that could not be looked at.
  if (const std::string cause = FolderUnreachableCause(targets.front()); !cause.empty()) {
    const bool move = operation == plat::FO_MOVE;
    plat::FileOpUi().ShowError(std::string("Cannot ") + (move ? "move" : "copy") + " to \"" + targets.front() +
                                   "\": " + cause + ".",
                               move ? "Error Moving File or Folder" : "Error Copying File or Folder");
    return false;
  }
  // Only the first name of the target list is used, and the owner window is not passed on.
  return plat::RunFileOperation(operation, sources, targets.front(), flags).ok;
}
