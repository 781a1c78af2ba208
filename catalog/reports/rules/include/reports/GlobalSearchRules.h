#pragma once
// frmGlobalSearch: one text looked for in every line.
#include "reports/ReportDialogRules.h"

namespace qiv {

struct GlobalSearchRules {
  // The case box changed: CaseSensitive, and the catalog settings written
  // (not in view-only mode or without a catalog).
  static void CaseChanged(CatalogState& st, bool ticked);
  static DialogStep Ok(SearchSetup& search, const std::string& text);
};

}  // namespace qiv
