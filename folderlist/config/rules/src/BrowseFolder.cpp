/*
 * Wraps the platform folder dialog. Execute copies the public fields into a request, hooks
 * callbacks that record the live dialog host, and copies the chosen path and checkbox state back
 * only on success. dialog_ is set only while the dialog runs, so the custom-button setters store
 * their value and also pass it on only during that time. ShortenPath keeps status text short by
 * replacing middle path parts with an ellipsis.
 */
#include "vantroc/BrowseFolder.h"

#include <cstdlib>
#include <vector>

namespace vantroc {

// Keeps the first and last parts and drops middle ones: "/home/user/projects/app/src" with
// maxLength 20 becomes "/.../user/projects/app/src" (26), then "/.../projects/app/src" (21), then
// "/.../app/src" (12). With three parts left the result may still exceed maxLength.
std::string ShortenPath(const std::string& path, char separator, const std::string& ellipsis, size_t maxLength) {
  if (path.size() <= maxLength) return path;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = path.find(separator, start);
    parts.push_back(path.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // Two parts or fewer leave no middle to replace, so a long path is returned whole.
  if (parts.size() <= 2) return path;
  parts[1] = ellipsis;
  auto join = [&] {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i) s += separator;
      s += parts[i];
    }
    return s;
  };
  std::string result = join();
  while (result.size() > maxLength && parts.size() > 3) {
    parts.erase(parts.begin() + 2);
    result = join();
  }
  return result;
}

void TBrowseFolder::SetCustomButtonEnabled(bool enabled) {
  customEnabled_ = enabled;
  if (dialog_) dialog_->SetExtraEnabled(enabled);
}

void TBrowseFolder::SetCustomButtonCaption(const std::string& caption) {
  customCaption_ = caption;
  if (dialog_) dialog_->SetExtraCaption(caption);
}

std::string TBrowseFolder::RootFolder() const { return Folder == TSHFolders::foDesktop ? plat::kDesktopRoot : "/"; }

bool TBrowseFolder::Execute() {
  plat::FolderDialogRequest req;
  req.title = Title;
  req.root = RootFolder();
  req.start = Directory;
  req.statusText = (Flags & bfStatusText) != 0;
  req.owner = OwnerWindow;
  if (CustomButtonVisible) {
    req.extra = CustomButtonType == TCustomButtonType::btCheckBox ? plat::FolderDialogExtra::CheckBox
                                                                  : plat::FolderDialogExtra::PushButton;
    req.extraCaption = customCaption_;
    req.extraChecked = CustomButtonChecked;
    req.extraEnabled = customEnabled_;
    req.extraWidth = customWidth_;
  }
  // Each callback stores the host again, since the pointer is known only once the dialog calls
  // back.
  req.onInitialized = [this](plat::FolderDialogHost& host) {
    dialog_ = &host;
    if (OnInitialized) OnInitialized(*this, &host);
  };
  req.onSelectionChanged = [this](plat::FolderDialogHost& host, const std::string& path) {
    dialog_ = &host;
    // The dialog has enabled OK for a real folder only.
    const bool isFolder = host.OKEnabled();
    // With no folder selected the status text is cleared rather than showing a path.
    if (ShowFullPath) host.SetStatusText(isFolder ? ShortenPath(path, '/', "...", 35) : std::string());
    if (SyncCustomButton) SetCustomButtonEnabled(isFolder);
    if (OnSelectionChanged) OnSelectionChanged(*this, &host, path);
  };
  req.onExtraClick = [this](plat::FolderDialogHost& host) {
    if (OnCustomButtonClick) OnCustomButtonClick(*this, &host);
  };
  const plat::FolderDialogResult r = plat::Ui().BrowseForFolder(req);
  // The host exists only during BrowseForFolder; clearing it keeps later setter calls from
  // reaching a closed dialog.
  dialog_ = nullptr;
  if (!r.ok) return false;
  Directory = r.path;
  // A push button has no checked state, so CustomButtonChecked changes only for a visible
  // checkbox.
  if (CustomButtonVisible && CustomButtonType == TCustomButtonType::btCheckBox) CustomButtonChecked = r.extraChecked;
  return true;
}

}  // namespace vantroc
