/*
 * Tells whether any line of an entry holds the search text, giving -1 at the first match and 0
 * otherwise, with the catalog's case setting.
 */
#include "qivlib/TextOps.h"
#include "storage/Criteria.h"

namespace qiv {

int16_t GlobalTextTest(const SearchSetup& search, const CurrentCatalog& cat, const EntryRecord& entry) {
  for (const std::string& line : entry.Lines)
    if (qivlib::IsSubstr(search.Text, line, cat.CurrentSettings.CaseSensitive, 0) != 0) return -1;
  return 0;
}

}  // namespace qiv
