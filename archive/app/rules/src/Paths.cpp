#include "app/Paths.h"

#include "SystemHelpers.h"
#include "platform/FileIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace arvok {

using namespace detail;

// Throws with the system's reason unless the path ends up as an existing folder. When
// create_directories reports no error but something that is not a folder sits there, the reason
// given is ENOTDIR's message.
void ForceFolder(const std::string& path) {
  if (path.empty()) throw std::runtime_error("Cannot create directory");
  std::error_code ec;
  fs::create_directories(path, ec);
  if (!ec && plat::io::IsFolder(path)) return;
  const std::string why = ec ? ec.message() : std::strerror(ENOTDIR);
  throw std::runtime_error("Unable to create directory " + path + ":\n" + why);
}

// A colon also counts as a separator, and a dot before the last separator is not an extension:
// dir.v/file stays as it is, while a/b.tar.gz gives a/b.tar.
std::string RemoveExtension(const std::string& path) {
  size_t slash = path.find_last_of("/\\:");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string TempPath() {
  const char* t = std::getenv("TMPDIR");
  // TMPDIR is used only when it is absolute. Trailing slashes are removed, but a lone / stays.
  std::string p = (t && t[0] == '/') ? t : "/tmp";
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string SpecialFolderPath(SpecialFolder which) {
  switch (which) {
    case SpecialFolder::Desktop:
    case SpecialFolder::DesktopDirectory: {
      // The environment variable wins, then the user-dirs.dirs file, then ~/Desktop.
      if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && d[0] == '/') return d;
      // user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop"
      const std::string conf = XdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs";
      if (FILE* f = std::fopen(conf.c_str(), "r")) {
        char line[4096];
        std::string found;
        while (std::fgets(line, sizeof line, f)) {
          std::string l = Trim(line);
          // The last valid line wins; 16 is the length of the XDG_DESKTOP_DIR= prefix. Quotes are
          // stripped, only a leading $HOME is expanded, and a relative result is ignored.
          if (l.rfind("XDG_DESKTOP_DIR=", 0) != 0) continue;
          std::string v = l.substr(16);
          if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
          if (v.rfind("$HOME", 0) == 0) v = HomeDir() + v.substr(5);
          if (!v.empty() && v[0] == '/') found = v;
        }
        std::fclose(f);
        if (!found.empty()) return found;
      }
      return HomeDir() + "/Desktop";
    }
    case SpecialFolder::Programs: return XdgDir("XDG_DATA_HOME", ".local/share") + "/applications";
    case SpecialFolder::MyComputer:
    case SpecialFolder::Personal: return HomeDir();
  }
  return {};
}

std::string FileNamePart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Keeps the trailing separator, so callers can append a name directly; a path with no separator
// gives an empty folder.
std::string FolderPart(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerChar(c);
  return text;
}

std::string NormalizeEntryName(const std::string& name) {
  std::string r = LowerAscii(name);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

std::string CapitalizeName(const std::string& text) {
  std::string r = LowerAscii(text);
  if (!r.empty()) r[0] = UpperChar(r[0]);
  return r;
}

// Resolves . and .. by text alone, not through links, with .. at the root staying at the root.
// Each prefix must then exist, else LongPathError names the whole resolved path. Inputs under two
// characters come back unchanged.
std::string ExpandLongPath(const std::string& path) {
  if (path.size() < 2) return path;
  const std::string abs = Absolute(path);
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= abs.size()) {
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string c = abs.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string result;
  for (const auto& c : parts) {
    result += "/" + c;
    if (!plat::io::Exists(result, false)) {
      std::string whole;
      for (const auto& p : parts) whole += "/" + p;
      throw LongPathError("Path " + whole + " does not exist!");
    }
  }
  return result.empty() ? "/" : result;
}

}  // namespace arvok
