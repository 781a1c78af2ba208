#pragma once
// For tests of the file operation: a replacement for rename(2) (to make a
// move cross file systems with EXDEV); an empty function restores it.
#include "platform/FileOperation.h"

#include <functional>

namespace plat {

using RenameHook = std::function<int(const char* from, const char* to)>;
void SetFileOperationRenameHook(RenameHook hook);

}  // namespace plat
