/*
 * Lists the catalogs of the catalog folder and turns two chosen indexes into a copy's source and
 * target, which may be the same catalog.
 */
#include "setup/SrcDestRules.h"

#include "setup/CatalogOps.h"

namespace qiv {

void SrcDestRules::Load(const ProgramPaths& paths) {
  Catalogs = CatalogNamesInFolder(paths.CatalogDir);
  From = To = Catalogs.empty() ? -1 : 0;
}

bool SrcDestRules::Ok(CopyMaps& copy) const {
  if (From < 0 || To < 0 || size_t(From) >= Catalogs.size() || size_t(To) >= Catalogs.size()) return false;
  copy.Source = Catalogs[size_t(From)];
  copy.Target = Catalogs[size_t(To)];
  return true;
}

}  // namespace qiv
