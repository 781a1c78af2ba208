/*
 * Turns a criteria table into the Search and Criteria dialogs' rows and back again. CriteriaMode
 * picks the table: 0 the alpha starting point, 1 the ending point, anything else the search
 * criteria. Load reads the chosen table through List, and Ok rewrites that same table and sets its
 * matching count.
 */
#include "reports/CriteriaRules.h"

#include "ReportDialogHelpers.h"
#include "storage/Criteria.h"

namespace qiv {

using namespace reportdetail;

std::vector<CriteriaRow> CriteriaRows(const CurrentCatalog& cat, const CriteriaTable& list, int16_t count,
                                      int lastLine) {
  std::vector<CriteriaRow> rows;
  for (int i = 0; i <= lastLine && i < kLineCount; ++i) {
    CriteriaRow r;
    r.Line = i;
    r.Visible = LineInUse(cat, i);
    r.Name = cat.LineDefs[size_t(i)].Name;
    rows.push_back(r);
  }
  // The count is kept between 0 and kLineCount, so a negative count fills no texts.
  const int n = std::clamp<int>(count, 0, kLineCount);
  for (int k = 0; k < n; ++k) {
    const Criterion& c = list[size_t(k)];
    // Criteria naming a line outside the shown rows are dropped. When two criteria name one line,
    // the later one's text wins.
    if (c.Line >= 0 && c.Line <= lastLine && c.Line < kLineCount) rows[size_t(c.Line)].Text = c.Text;
  }
  return rows;
}

int16_t CriteriaFromBoxes(const CurrentCatalog& cat, const std::vector<std::string>& texts, CriteriaTable& list) {
  int16_t n = 0;
  for (size_t i = 0; i < texts.size() && i < size_t(kLineCount); ++i) {
    if (!LineInUse(cat, int(i)) || texts[i].empty()) continue;
    list[size_t(n)] = Criterion{static_cast<int16_t>(i), texts[i]};
    ++n;
  }
  // Clearing the rest keeps entries from an earlier, longer list from staying behind the new
  // count.
  for (size_t k = size_t(n); k < list.size(); ++k) list[k] = Criterion{};
  return n;
}

std::string CriteriaRules::Caption(int16_t mode) {
  switch (mode) {
    case 0: return "Setup Alpha Starting Point";
    case 1: return "Setup Alpha Ending Point";
    default: return "Setup Search Criteria";
  }
}

CriteriaTable& CriteriaRules::List(SearchSetup& search, int16_t& count) {
  switch (search.CriteriaMode) {
    case 0: count = search.StartCriteriaCount; return search.StartCriteria;
    case 1: count = search.EndCriteriaCount; return search.EndCriteria;
    default: count = search.CriteriaCount; return search.Criteria;
  }
}

std::vector<CriteriaRow> CriteriaRules::Load(CatalogState& st) {
  int16_t count = 0;
  const CriteriaTable& list = List(st.Search, count);
  return CriteriaRows(st.Catalog, list, count, kLastLine);
}

DialogStep CriteriaRules::Ok(CatalogState& st, const std::vector<std::string>& texts) {
  // The count List returns is not needed here; the new count is stored from n below.
  int16_t dummy = 0;
  CriteriaTable& list = List(st.Search, dummy);
  const int16_t n = CriteriaFromBoxes(st.Catalog, texts, list);
  switch (st.Search.CriteriaMode) {
    case 0: st.Search.StartCriteriaCount = n; break;
    case 1: st.Search.EndCriteriaCount = n; break;
    default: st.Search.CriteriaCount = n; break;
  }
  return Closed();
}

}  // namespace qiv
