#pragma once
// TfrmOptions without widgets: the dialog's values, Defaults, and OK's
// comparison with the option variables of Globals.
#include <functional>
#include <string>

namespace vantroc {

class OptionsRules {
public:
  std::string menuCaption;
  bool confirmDelete = true;
  bool confirmGroupDelete = true;
  bool moveByDefault = true;
  bool validateFolders = true;

  void FormCreate();       // from Globals
  void butDefaultClick();  // "&Vantro" and every box on; nothing stored
  // OK: true when the dialog may close. Stores into Globals and calls
  // setModified when anything differs (the caption exactly); a caption
  // holding a control character is refused with a message.
  bool butOKClick(const std::function<void()>& setModified);
};

}  // namespace vantroc
