#pragma once
// The catalog chooser "Select Catalog" without its widgets: the folder
// shown, the catalogs it lists, and the catalog OK chose.
#include "storage/CatalogState.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// A catalog a chooser chose: its folder ("" = the root) and its name.
struct ChosenCatalog {
  std::string Dir;
  std::string Name;
};

class OpenCatRules {
public:
  std::string Folder;
  std::vector<std::string> Catalogs;  // lstDBFiles
  std::string Name;                   // txtFilename
  void List();
  // Keys of the name box: letters, digits, "_" and Backspace.
  static bool NameKeyAccepted(char32_t ch);
  void Click(int item);
  // OK: nullopt (after a beep and "No file selected.") without a name;
  // else the folder shown and the name in upper case.
  std::optional<ChosenCatalog> Ok() const;
};

}  // namespace qiv
