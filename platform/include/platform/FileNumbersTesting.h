#pragma once
// Test hooks of the numbered file table (FileNumbers.h): only tests and
// test tools include this.
#include "platform/FileNumbers.h"

#include <functional>
#include <string>

namespace plat {

struct FileTableTesting {
  // Replaces the table's open call, to produce any errno (the hook returns
  // an fd or -errno), e.g. -ENXIO for 68, -ENOMEDIUM for 71, -ENOENT in a
  // folder for 76; an empty hook puts the real call back.
  using OpenHook = std::function<int(const std::string& path, int flags, int mode)>;
  static void SetOpenHook(FileTable& table, OpenHook hook) { table.openHook_ = std::move(hook); }
};

}  // namespace plat
