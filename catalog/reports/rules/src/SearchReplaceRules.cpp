/*
 * Checks and stores the search and replace dialog's choices on the split catalog state. The search
 * text must be present, and the start record, 1 when blank, must be digits and not past the entry
 * count. Only then do the texts, target line, replace-all flag and start go into st.Search.
 */
#include "reports/SearchReplaceRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

std::vector<std::string> SearchReplaceRules::FieldItems(const CurrentCatalog& cat) {
  std::vector<std::string> items;
  // Item index equals line number; unused lines keep a placeholder.
  for (int i = 0; i < kLineCount; ++i)
    items.push_back(LineInUse(cat, i) ? cat.LineDefs[size_t(i)].Name : "-- not used -");
  return items;
}

DialogStep SearchReplaceRules::Ok(CatalogState& st, const std::string& search, const std::string& replace, int field,
                                  bool globalReplace, const std::string& start) {
  if (search.empty()) {
    Say("No Search Text Specified");
    return Stay("txtSearch");
  }
  const double from = start.empty() ? 1 : Number(start);
  if (!AllDigits(start) || from > st.Catalog.CurrentHeader.EntryCount) {
    Say("Starting Record is too large!");
    return DialogStep{"txtStart", CountText(st.Catalog.CurrentHeader.EntryCount), false};
  }
  st.Search.Text = search;
  st.Search.ReplaceText = replace;
  st.Search.ReplaceLine = static_cast<int16_t>(std::clamp(field, 0, kLineCount - 1));
  st.Search.ReplaceAllLines = globalReplace ? -1 : 0;
  st.Search.ReplaceFrom = static_cast<float>(from);
  return Closed();
}

}  // namespace qiv
