/*
 * Runs the folder picker for the Browse command. BrowseForFolder builds the request and sends both
 * dialog events through BrowseCallback, which enables OK only on absolute folders that exist. Once
 * the dialog closes, it checks the chosen path again and pairs it with the state of the
 * add-to-group box.
 */
#include "vantro/BrowseDialog.h"

#include "folderlist/FolderListTree.h"
#include "folderlist/MyUtils.h"
#include "platform/FileIo.h"
#include "platform/KeyState.h"
#include "vantro/StringsDLL.h"

#include <sys/stat.h>

namespace vantro {

void BrowseCallback(plat::FolderDialogHost& dialog, unsigned message, const std::string& path) {
  switch (message) {
    case BFFM_INITIALIZED:
      // The check box starts checked; with Ctrl held the last browsed
      // folder is preselected.
      dialog.SetExtraCaption(StringsDLL::sAddToGroup);
      dialog.SetExtraChecked(true);
      if (IsKeyDown(plat::VK_CONTROL)) {
        const std::string last = folderlist::ReadLastBrowsedFolder();
        if (!last.empty()) dialog.SetSelection(last);
      }
      break;
    case BFFM_SELCHANGED: {
      // A path that does not start with '/' is no folder on disk, so it gets neither status text
      // nor an enabled OK.
      const bool real = path.starts_with('/') && plat::io::IsFolder(path);
      dialog.SetStatusText(real ? path : std::string());
      dialog.EnableOK(real);
      break;
    }
    default: break;
  }
}

bool BrowseDialogProc(bool okPressed, bool boxChecked) { return okPressed && boxChecked; }

BrowseResult BrowseForFolder(const std::string& title, plat::com::HWND /*owner*/) {
  plat::FolderDialogRequest req;
  req.title = title;
  req.root = plat::kDesktopRoot;
  req.statusText = true;
  req.extra = plat::FolderDialogExtra::CheckBox;
  req.extraCaption = StringsDLL::sAddToGroup;
  req.extraChecked = true;
  req.onInitialized = [](plat::FolderDialogHost& d) { BrowseCallback(d, BFFM_INITIALIZED, d.Selection()); };
  req.onSelectionChanged = [](plat::FolderDialogHost& d, const std::string& path) {
    BrowseCallback(d, BFFM_SELCHANGED, path);
  };
  const plat::FolderDialogResult r = plat::Ui().BrowseForFolder(req);
  const bool addToGroup = BrowseDialogProc(r.ok, r.extraChecked);
  // The folder is checked again because it may have gone while the dialog was open; every failure
  // gives the empty result.
  if (!r.ok || !r.path.starts_with('/') || !plat::io::IsFolder(r.path)) return {};
  return {true, r.path, addToGroup};
}

}  // namespace vantro
