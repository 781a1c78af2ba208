/*
 * Tests one catalog entry against the criteria of a SearchSetup. Each criterion names a line and a
 * text, and the entry's text on that line is checked with qivlib::IsSubstr or, for end criteria,
 * compared upper-cased. Deleted entries fail both criterion tests.
 */
#include "storage/Criteria.h"

#include "platform/Text.h"
#include "qivlib/TextOps.h"

#include <algorithm>

namespace qiv {

namespace {

// A negative count reads as no criteria, and one above kLineCount as kLineCount.
int Count(int16_t n) { return std::clamp<int>(n, 0, kLineCount); }

const std::string& LineText(const EntryRecord& entry, int16_t line) {
  static const std::string none;
  // A line number out of range reads as empty text.
  return (line >= 0 && line < kLineCount) ? entry.Lines[size_t(line)] : none;
}

bool Deleted(const EntryRecord& entry) { return entry.Status == kStatusDeleted; }

}  // namespace

int16_t SearchCriteriaTest(const SearchSetup& search, const EntryRecord& entry) {
  const int n = Count(search.CriteriaCount);
  if (n == 0) return -1;
  if (Deleted(entry)) return 0;
  for (int i = 0; i < n; ++i) {
    const Criterion& c = search.Criteria[size_t(i)];
    if (qivlib::IsSubstr(c.Text, LineText(entry, c.Line), 0, 0) == 0) return 0;
  }
  return -1;
}

int16_t AlphaCriteriaTest(const SearchSetup& search, const EntryRecord& entry) {
  const int n = Count(search.CriteriaCount);
  if (n == 0) return 1;
  if (Deleted(entry)) return 0;
  for (int i = 0; i < n; ++i) {
    const Criterion& c = search.Criteria[size_t(i)];
    const bool keyLine = c.Line == search.Line;
    // A failed criterion on the search's own line gives 0; one on any other line gives 2.
    if (qivlib::IsSubstr(c.Text, LineText(entry, c.Line), 0, keyLine ? -1 : 0) == 0) return keyLine ? 0 : 2;
  }
  return 1;
}

int16_t PastRangeEnd(const SearchSetup& search, const EntryRecord& entry) {
  const int n = Count(search.EndCriteriaCount);
  for (int i = 0; i < n; ++i) {
    const Criterion& c = search.EndCriteria[size_t(i)];
    const std::string& text = LineText(entry, c.Line);
    // Only the shorter length is compared: "SNOW" against the end text "SMI" compares "SNO" with
    // "SMI" and is past, while "SM" is not.
    const size_t len = std::min(text.size(), c.Text.size());
    // std::string compares bytes as unsigned, i.e. by character code.
    if (plat::AnsiUpperCase(std::string_view(text).substr(0, len)) >
        plat::AnsiUpperCase(std::string_view(c.Text).substr(0, len)))
      return -1;
  }
  return 0;
}

}  // namespace qiv
