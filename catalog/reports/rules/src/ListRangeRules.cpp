/*
 * Rules for the list-range dialog. LoadTexts shows the stored bounds as text, leaving a box empty
 * when its bound is not positive. Ok checks both texts, their order and the entry count, and only
 * then saves them as the search range.
 */
#include "reports/ListRangeRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

std::pair<std::string, std::string> ListRangeRules::LoadTexts(const SearchSetup& search) {
  return {search.RangeStart > 0 ? CountText(search.RangeStart) : "",
          search.RangeEnd > 0 ? CountText(search.RangeEnd) : ""};
}

DialogStep ListRangeRules::Ok(CatalogState& st, const std::string& start, const std::string& end) {
  if (start.empty() || !AllDigits(start)) {
    Say("Invalid Start #");
    return Stay("txtStartRec");
  }
  if (end.empty() || !AllDigits(end)) {
    Say("Invalid End #");
    return Stay("txtEndRec");
  }
  // Both texts are digits only, so s and e are never negative, and s < 1 catches a start of 0.
  const double s = Number(start), e = Number(end);
  if (s < 1) {
    Say("Start # must be greater than 0");
    return Stay("txtStartRec");
  }
  // Example: start 5 with end 3 stops here, on the end box.
  if (s > e) {
    Say("End # must be greater than or equal to Start #");
    return Stay("txtEndRec");
  }
  if (e > st.Catalog.CurrentHeader.EntryCount) {
    Say("End # must not be greater than the number on entries.");
    // An end past the entry count keeps the dialog on the end box and puts the entry count into
    // it.
    return DialogStep{"txtEndRec", CountText(st.Catalog.CurrentHeader.EntryCount), false};
  }
  st.Search.RangeStart = static_cast<float>(s);
  st.Search.RangeEnd = static_cast<float>(e);
  return Closed();
}

}  // namespace qiv
