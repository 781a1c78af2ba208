/*
 * Holds small helpers for paths, key state and the platform; GetSystemDir finds the folder of the
 * C library that is already loaded, without loading it again.
 */
#include "folderlist/MyUtils.h"

#include "platform/KeyState.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

std::string AddBackslash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

int32_t IfThenInt(bool condition, int32_t a, int32_t b) { return condition ? a : b; }

bool IsKeyDown(uint16_t virtualKey) { return plat::KeyIsDown(virtualKey); }

std::string GetSystemDir() {
  // The folder that holds the C library this process runs on.
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!libc) return {};
  link_map* map = nullptr;
  char resolved[PATH_MAX];
  // realpath follows symbolic links in the name the loader recorded, so the folder returned is the
  // real file's.
  bool found = dlinfo(libc, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && realpath(map->l_name, resolved);
  dlclose(libc);
  if (!found) return {};
  std::string dir = resolved;
  size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return {};
  // Cutting at the last slash turns /usr/lib/libc.so.6 into /usr/lib, and a library lying in the
  // root keeps "/" rather than becoming empty.
  dir.resize(slash == 0 ? 1 : slash);
  return dir;
}

bool IsWinNT() { return true; }
