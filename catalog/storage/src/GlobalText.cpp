#include "qivlib/TextOps.h"
#include "storage/Criteria.h"

namespace qiv {

int16_t GlobalTextTest(const CatalogState& st, const EntryRecord& entry) {
  for (const std::string& line : entry.Lines)
    if (qivlib::IsSubstr(st.Search.Text, line, st.CaseSensitive, 0) != 0) return -1;
  return 0;
}

}  // namespace qiv
