#pragma once
// frmListAlpha and the keyed lines its combo (and frmSearch's) lists.
#include "reports/ReportDialogRules.h"

#include <vector>

namespace qiv {

struct KeyedLine {
  std::string Text;  // 14 characters
  int Line = 0;
};
struct KeyedLines {
  std::vector<KeyedLine> Items;
  int Selected = -1;
};
KeyedLines KeyedLinesOf(const CurrentCatalog& cat, const SearchSetup& search);

struct ListAlphaRules {
  // Load: false (after the beep and message: cancelled) without a keyed line.
  static bool Load(const CatalogState& st);
  static void SetStart(CatalogState& st) { st.Search.CriteriaMode = 0; }
  static void SetEnd(CatalogState& st) { st.Search.CriteriaMode = 1; }
  static DialogStep Ok(SearchSetup& search, const KeyedLines& keys, int selected);
};

}  // namespace qiv
