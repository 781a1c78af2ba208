#pragma once
// The catalog chooser "Select Catalog" without its widgets: the folder
// shown, the catalogs it lists, and what OK leaves in Chosen.Name and
// Chosen.Dir.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

class OpenCatRules {
public:
  std::string Folder;
  std::vector<std::string> Catalogs;  // lstDBFiles
  std::string Name;                   // txtFilename
  void List();
  // Keys of the name box: letters, digits, "_" and Backspace.
  static bool NameKeyAccepted(char32_t ch);
  void Click(int item);
  bool Ok(ChooserResults& chosen) const;
};

}  // namespace qiv
