#include "vantroc/OptionsRules.h"

#include "vantroc/MainRules.h"
#include "vantroc/Strings.h"
#include "folderlist/Globals.h"
#include "platform/UiServices.h"

namespace vantroc {

void OptionsRules::FormCreate() {
  menuCaption = Globals::MenuCaption;
  confirmDelete = Globals::ConfirmDelete;
  confirmGroupDelete = Globals::ConfirmGroupDelete;
  moveByDefault = Globals::MoveByDefault;
  validateFolders = Globals::ValidateFolders;
}

void OptionsRules::butDefaultClick() {
  menuCaption = Strings::DefaultMenuCaption;
  confirmDelete = confirmGroupDelete = moveByDefault = validateFolders = true;
}

bool OptionsRules::butOKClick(const std::function<void()>& setModified) {
  if (confirmDelete == Globals::ConfirmDelete && confirmGroupDelete == Globals::ConfirmGroupDelete &&
      moveByDefault == Globals::MoveByDefault && validateFolders == Globals::ValidateFolders &&
      menuCaption == Globals::MenuCaption)
    return true;
  const std::string caption = TrimControls(menuCaption);
  for (unsigned char c : caption) {
    if (c < 0x20 || c == 0x7f) {
      plat::Ui().MessageBox(Strings::CaptionInvalid, Strings::Warning, plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
      return false;
    }
  }
  if (setModified) setModified();
  Globals::MoveByDefault = moveByDefault;
  Globals::ConfirmDelete = confirmDelete;
  Globals::ConfirmGroupDelete = confirmGroupDelete;
  Globals::MenuCaption = caption;
  Globals::ValidateFolders = validateFolders;
  return true;
}

}  // namespace vantroc
