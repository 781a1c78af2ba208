#pragma once
// The file chooser "Open" without its widgets: the folder shown, the files
// it lists, and the file OK leaves in Chosen.Name.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

class OpenRules {
public:
  std::string Folder;          // "" = the root
  std::string Pattern = "*.*"; // txtSearchSpec; "*.dbf" matches any case
  std::vector<std::string> Files;
  int Selected = -1;
  void List();
  // OK: false (after a beep and "No file selected.") without a selection;
  // true when accepted.
  bool Ok(ChooserResults& chosen) const;
};

}  // namespace qiv
