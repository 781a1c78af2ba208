#pragma once
// The folder dialog of the browse command, with its "Add folder to the
// group" check box, on the platform's folder dialog.
#include "platform/Com.h"
#include "platform/UiServices.h"

#include <string>

namespace vantro {

// The dialog's two events, as its callback receives them.
inline constexpr unsigned BFFM_INITIALIZED = 1;
inline constexpr unsigned BFFM_SELCHANGED = 2;

// Sets up the check box and, with Ctrl held, preselects LastBrowsedFolder
// (INITIALIZED); shows the selected path as the status text and allows OK
// only for a folder with a file-system path (SELCHANGED).
void BrowseCallback(plat::FolderDialogHost& dialog, unsigned message, const std::string& path);

// The add-to-group flag as the dialog leaves it: the check box when OK was
// pressed, else false.
bool BrowseDialogProc(bool okPressed, bool boxChecked);

struct BrowseResult {
  bool ok = false;  // a folder with a file-system path was chosen
  std::string path;
  bool addToGroup = false;  // the check box was checked when OK was pressed
};

// Shows the dialog with the title; the desktop's root is the tree's top.
BrowseResult BrowseForFolder(const std::string& title, plat::com::HWND owner);

}  // namespace vantro
