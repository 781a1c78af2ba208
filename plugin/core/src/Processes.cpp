#include "glimra/Core.h"
#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace glimra {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

bool ReadSmallFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  ssize_t n = plat::io::Read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return false;
  out.assign(buf, size_t(n));
  return true;
}

// A process that has ended but not yet been collected by its parent (state
// Z) or is being torn down (X) is not running. The state follows the last
// ")" of the stat line, as the name may hold one. No stat: counted as
// running, the name decides.
bool Defunct(const std::string& base) {
  std::string stat;
  if (!ReadSmallFile(base + "/stat", stat)) return false;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X' || state == 'x';
}

}  // namespace

int CountProcesses(std::string_view name, const std::string& procRoot) {
  DIR* d = opendir(procRoot.c_str());
  if (!d) return 0;
  // The kernel keeps 15 characters of a process name.
  std::string_view shortName = name.substr(0, 15);
  int count = 0;
  while (dirent* e = readdir(d)) {
    const char* id = e->d_name;
    if (!*id || std::strspn(id, "0123456789") != std::strlen(id)) continue;
    std::string base = procRoot + "/" + id;
    if (Defunct(base)) continue;
    char target[4096];
    ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (n > 0) {
      std::string_view t(target, size_t(n));
      constexpr std::string_view deleted = " (deleted)";
      if (t.size() > deleted.size() && t.substr(t.size() - deleted.size()) == deleted) t.remove_suffix(deleted.size());
      auto slash = t.rfind('/');
      if (slash != std::string_view::npos) t.remove_prefix(slash + 1);
      if (SameNoCase(t, name)) ++count;
      continue;
    }
    std::string comm;
    if (!ReadSmallFile(base + "/comm", comm)) continue;  // the process ended meanwhile
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (!name.empty() && SameNoCase(comm, shortName)) ++count;
  }
  closedir(d);
  return count;
}

}  // namespace glimra
