#pragma once
// For tests of the menu model: the live menus and bitmaps of the process
// (to find leaks).
#include "platform/Menu.h"

#include <cstddef>

namespace plat::menu {

size_t LiveMenuCount();
size_t LiveBitmapCount();

}  // namespace plat::menu
