#include "reports/ListRangeRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

std::pair<std::string, std::string> ListRangeRules::LoadTexts(const CatalogState& st) {
  return {st.Search.RangeStart > 0 ? CountText(st.Search.RangeStart) : "", st.Search.RangeEnd > 0 ? CountText(st.Search.RangeEnd) : ""};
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
  const double s = Number(start), e = Number(end);
  if (s < 1) {
    Say("Start # must be greater than 0");
    return Stay("txtStartRec");
  }
  if (s > e) {
    Say("End # must be greater than or equal to Start #");
    return Stay("txtEndRec");
  }
  if (e > st.CurrentHeader.EntryCount) {
    Say("End # must not be greater than the number on entries.");
    return DialogStep{"txtEndRec", CountText(st.CurrentHeader.EntryCount), false};
  }
  st.Search.RangeStart = static_cast<float>(s);
  st.Search.RangeEnd = static_cast<float>(e);
  return Closed();
}

}  // namespace qiv
