#pragma once
// TBrowseFolder: the folder dialog as a component with properties, an
// optional check box or push button and three events, over the platform's
// folder dialog service.
#include "platform/UiServices.h"

#include <functional>
#include <string>

namespace vantroc {

enum TBrowseInfoFlag : unsigned {
  bfFileSysDirsOnly = 1,
  bfDontGoBelowDomain = 2,
  bfStatusText = 4,
  bfFileSysAncestors = 8,
  bfBrowseForComputer = 0x1000,
  bfBrowseForPrinter = 0x2000,
};
using TBrowseInfoFlagSet = unsigned;

// The tree's root: the desktop shows the home folder, "/" and the mounted
// disks; the other special folders have no counterpart and show "/".
enum class TSHFolders { foDesktop, foPrograms, foFavorites, foStartMenu, foMyComputer, foNetwork };
enum class TCustomButtonType { btPushButton, btCheckBox };

// The part of a long path that fits: the second part becomes the
// ellipsis, then parts after it go while the text is too long and more
// than three parts remain. Paths of one or two parts stay as they are.
std::string ShortenPath(const std::string& path, char separator, const std::string& ellipsis, size_t maxLength);

class TBrowseFolder {
public:
  using DialogHandle = plat::FolderDialogHost*;

  std::string Directory;
  std::string Title;
  TBrowseInfoFlagSet Flags = bfFileSysDirsOnly | bfStatusText;
  bool ShowFullPath = true;
  TSHFolders Folder = TSHFolders::foDesktop;
  bool CustomButtonVisible = false;
  TCustomButtonType CustomButtonType = TCustomButtonType::btCheckBox;
  bool CustomButtonChecked = false;
  bool SyncCustomButton = false;
  void* OwnerWindow = nullptr;  // the Qt face: a QWidget*; none = the main window

  std::function<void(TBrowseFolder& sender, DialogHandle dialog)> OnInitialized;
  std::function<void(TBrowseFolder& sender, DialogHandle dialog, const std::string& directory)> OnSelectionChanged;
  std::function<void(TBrowseFolder& sender, DialogHandle dialog)> OnCustomButtonClick;

  bool CustomButtonEnabled() const { return customEnabled_; }
  void SetCustomButtonEnabled(bool enabled);  // also the open dialog's control
  const std::string& CustomButtonCaption() const { return customCaption_; }
  void SetCustomButtonCaption(const std::string& caption);
  int CustomButtonWidth() const { return customWidth_; }
  void SetCustomButtonWidth(int width) { customWidth_ = width < 1 ? 75 : width; }
  // The root the tree shows for Folder (plat::kDesktopRoot for the desktop).
  std::string RootFolder() const;

  // Shows the dialog; true when a folder was chosen (Directory is then
  // that folder, and a check box's state is taken into CustomButtonChecked).
  bool Execute();

private:
  bool customEnabled_ = true;
  std::string customCaption_ = "Include &Subfolders";
  int customWidth_ = 75;
  DialogHandle dialog_ = nullptr;
};

}  // namespace vantroc
