#pragma once
// TfrmOptions without widgets: the dialog's values, Defaults, and OK's
// comparison with the options it was opened on.
#include "folderlist/FolderListTree.h"

#include <optional>
#include <string>

namespace vantroc {

class OptionsRules {
public:
  explicit OptionsRules(const folderlist::Options& current) : current_(current) {}

  std::string menuCaption;
  bool confirmDelete = true;
  bool confirmGroupDelete = true;
  bool moveByDefault = true;
  bool validateFolders = true;

  void FormCreate();       // from the options it was opened on
  void butDefaultClick();  // "&Vantro" and every box on; nothing stored
  // OK: true when the dialog may close; then Changed() holds the new
  // options when anything differs (the caption exactly, stored trimmed).
  // A caption holding a control character is refused with a message.
  bool butOKClick();
  const std::optional<folderlist::Options>& Changed() const { return changed_; }

private:
  folderlist::Options current_;
  std::optional<folderlist::Options> changed_;
};

}  // namespace vantroc
