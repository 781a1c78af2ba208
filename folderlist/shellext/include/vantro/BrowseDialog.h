#pragma once
// The folder dialog of the browse command, with its "Add folder to the
// group" check box.
#include "platform/Com.h"

#include <string>

namespace vantro {

struct BrowseResult {
  bool ok = false;          // a folder with a file-system path was chosen
  std::string path;
  bool addToGroup = false;  // the check box as it was when OK was pressed
};

BrowseResult BrowseForFolder(const std::string& title, plat::com::HWND owner);

}  // namespace vantro
