#pragma once
// The file chooser "Open" and the catalog chooser "Select Catalog" without
// their widgets: the folder shown, what it lists, and what OK leaves in
// Chosen.Name / Chosen.Dir.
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
  bool Ok(CatalogState& st) const;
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
  bool Ok(CatalogState& st) const;
};

// The drive roots the drive lists offer: "/" and the mount points of disks
// and network shares, with the root holding home first after "/".
std::vector<std::string> DriveList();

}  // namespace qiv
