#include "testsupport/Isolation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace testsupport {

const std::vector<std::string>& IsolatedVariables() {
  static const std::vector<std::string> names{"HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                              "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                                              "TMPDIR",         "SUITE_REGISTRY", "QIV_PROGRAM_DIR"};
  return names;
}

namespace {
bool MakeDir(const std::string& path, mode_t mode, std::string* why) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    if (why) *why = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  ::chmod(path.c_str(), mode);  // whatever the umask took away
  return true;
}
}  // namespace

bool IsolateInto(const std::string& root, std::string* why) {
  const std::string home = root + "/home";
  // The XDG folders sit where their defaults would be, so code that only
  // looks at HOME lands in the same place.
  struct Folder {
    const char* variable;  // nullptr: made, not exported
    std::string path;
    mode_t mode;
  };
  const Folder folders[] = {
      {"HOME", home, 0700},
      {nullptr, home + "/.local", 0700},
      {"XDG_DATA_HOME", home + "/.local/share", 0700},
      {"XDG_STATE_HOME", home + "/.local/state", 0700},
      {"XDG_CONFIG_HOME", home + "/.config", 0700},
      {"XDG_CACHE_HOME", home + "/.cache", 0700},
      {"XDG_RUNTIME_DIR", root + "/run", 0700},
      {"TMPDIR", root + "/tmp", 0700},
      {nullptr, root + "/registry", 0700},
  };
  for (const Folder& f : folders) {
    if (!MakeDir(f.path, f.mode, why)) return false;
    if (f.variable) ::setenv(f.variable, f.path.c_str(), 1);
  }
  ::setenv("SUITE_REGISTRY", (root + "/registry/registry.db").c_str(), 1);
  // Made by the program on first start, as it would be for a user.
  ::setenv("QIV_PROGRAM_DIR", (root + "/qiv").c_str(), 1);
  ::setenv("SUITE_TEST_SCRATCH", root.c_str(), 1);
  return true;
}

std::string ScratchRoot() {
  const char* s = std::getenv("SUITE_TEST_SCRATCH");
  return s ? s : "";
}

}  // namespace testsupport
