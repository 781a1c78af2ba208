#pragma once
// frmCriteria (the start or end of an alphabetical range, and the speed
// searches' criteria) and the line rows it shares with frmSearch.
#include "reports/ReportDialogRules.h"

#include <vector>

namespace qiv {

// One row of the Search and Criteria dialogs.
struct CriteriaRow {
  int Line = 0;
  bool Visible = false;  // the line is in use
  std::string Name;      // the 14-character name
  std::string Text;      // from the list
};
// Rows 0 to lastLine, filled from list.
std::vector<CriteriaRow> CriteriaRows(const CurrentCatalog& cat, const CriteriaTable& list, int16_t count,
                                      int lastLine);
// The list rebuilt from the boxes (texts[i] is line i's box) of lines in use,
// in line order; returns the count.
int16_t CriteriaFromBoxes(const CurrentCatalog& cat, const std::vector<std::string>& texts, CriteriaTable& list);

struct CriteriaRules {
  static constexpr int kLastLine = 20;
  static std::string Caption(int16_t mode);
  static CriteriaTable& List(SearchSetup& search, int16_t& count);
  static std::vector<CriteriaRow> Load(CatalogState& st);
  static DialogStep Ok(CatalogState& st, const std::vector<std::string>& texts);
};

}  // namespace qiv
