/*
 * Holds the options dialog's editable fields and turns them into a change. FormCreate copies
 * current_ into the fields, and butDefaultClick resets them to the defaults. butOKClick compares
 * the fields with current_ and, if any differs and the caption has no control characters left
 * inside it, stores the new Options in changed_. changed_ is empty after an OK that changed
 * nothing or a refused caption.
 */
#include "vantroc/OptionsRules.h"

#include "platform/UiServices.h"
#include "vantroc/MainRules.h"
#include "vantroc/Strings.h"

namespace vantroc {

void OptionsRules::FormCreate() {
  menuCaption = current_.menuCaption;
  confirmDelete = current_.confirmDelete;
  confirmGroupDelete = current_.confirmGroupDelete;
  moveByDefault = current_.moveByDefault;
  validateFolders = current_.validateFolders;
}

void OptionsRules::butDefaultClick() {
  menuCaption = Strings::DefaultMenuCaption;
  // Defaults switch all four confirmations and choices on.
  confirmDelete = confirmGroupDelete = moveByDefault = validateFolders = true;
}

bool OptionsRules::butOKClick() {
  // Cleared first so that the result of an earlier OK never outlives this one. An unchanged dialog
  // returns true with changed_ empty.
  changed_.reset();
  if (confirmDelete == current_.confirmDelete && confirmGroupDelete == current_.confirmGroupDelete &&
      moveByDefault == current_.moveByDefault && validateFolders == current_.validateFolders &&
      menuCaption == current_.menuCaption)
    return true;
  // Trimming removes surrounding blanks and controls. The loop then catches those left inside,
  // such as a tab between two words.
  const std::string caption = TrimControls(menuCaption);
  for (unsigned char c : caption) {
    if (c < 0x20 || c == 0x7f) {
      plat::Ui().MessageBox(Strings::CaptionInvalid, Strings::Warning, plat::MsgButtons::OK,
                            plat::MsgIcon::Exclamation);
      // A refused caption returns false after the warning, and changed_ stays empty.
      return false;
    }
  }
  // The trimmed caption is stored, not the text as typed.
  changed_ = folderlist::Options{.menuCaption = caption,
                                 .moveByDefault = moveByDefault,
                                 .confirmDelete = confirmDelete,
                                 .confirmGroupDelete = confirmGroupDelete,
                                 .validateFolders = validateFolders};
  return true;
}

}  // namespace vantroc
