#pragma once
// frmSearch: the search criteria, alphabetically by a key line or through
// the whole catalog.
#include "reports/CriteriaRules.h"
#include "reports/ListAlphaRules.h"

#include <vector>

namespace qiv {

struct SearchLoad {
  bool AlphaEnabled = true;
  bool AlphaSelected = true;
};
struct SearchRules {
  static constexpr int kLastLine = 19;
  // May set Search.Kind 1 (no keyed line).
  static SearchLoad Load(SearchSetup& search, const KeyedLines& keys);
  // Start Search: texts for lines 0 to 19; keyLine the combo's line (-1 none).
  // Asks the key-field question when needed; No keeps the dialog open.
  static DialogStep StartSearch(CatalogState& st, const std::vector<std::string>& texts, bool alphabetical,
                                int keyLine);
  static const char* ExplanatoryText();
};

}  // namespace qiv
