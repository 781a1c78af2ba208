#pragma once
// The file chooser "Open" without its widgets: the folder shown, the files
// it lists, and the file OK chose.
#include "storage/CatalogState.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

class OpenRules {
public:
  std::string Folder;           // "" = the root
  std::string Pattern = "*.*";  // txtSearchSpec; "*.dbf" matches any case
  std::vector<std::string> Files;
  int Selected = -1;
  void List();
  // OK: nullopt (after a beep and "No file selected.") without a
  // selection; else the path of the file chosen.
  std::optional<std::string> Ok() const;
};

}  // namespace qiv
