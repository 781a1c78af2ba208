#pragma once
// frmSearchReplace: the text, its replacement, the line and the first entry.
#include "reports/ReportDialogRules.h"

#include <vector>

namespace qiv {

struct SearchReplaceRules {
  // The 21 items of cboFields.
  static std::vector<std::string> FieldItems(const CurrentCatalog& cat);
  static DialogStep Ok(CatalogState& st, const std::string& search, const std::string& replace, int field,
                       bool globalReplace, const std::string& start);
};

}  // namespace qiv
