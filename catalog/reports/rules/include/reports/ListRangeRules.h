#pragma once
// frmListRange: the entry numbers a listing runs between.
#include "reports/ReportDialogRules.h"

#include <utility>

namespace qiv {

struct ListRangeRules {
  // The boxes' texts at load: the value when above 0, else empty.
  static std::pair<std::string, std::string> LoadTexts(const SearchSetup& search);
  static DialogStep Ok(CatalogState& st, const std::string& start, const std::string& end);
};

}  // namespace qiv
