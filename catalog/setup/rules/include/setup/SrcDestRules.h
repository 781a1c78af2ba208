#pragma once
// "Enter Source/Destination" without its widgets: the catalogs offered and
// the two OK leaves in Copy.Source and Copy.Target.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

class SrcDestRules {
public:
  std::vector<std::string> Catalogs;  // both combos
  int From = -1, To = -1;
  void Load(const ProgramPaths& paths);
  // OK: false (the form beeps) with no catalog to choose; else true with
  // Copy.Source and Copy.Target.
  bool Ok(CopyMaps& copy) const;
};

}  // namespace qiv
