#pragma once
// Whether an entry qualifies for a search or lies past the end point of an
// alphabetical walk. The tests read the criteria lists of the state and
// change nothing. Conditions compare without regard to letter case.
#include "storage/CatalogState.h"

#include <cstdint>

namespace qiv {

// -1 when the entry is not deleted and every condition of Search.Criteria
// occurs somewhere in its line (also -1 with no conditions, deleted or not),
// else 0.
int16_t SearchCriteriaTest(const SearchSetup& search, const EntryRecord& entry);

// 1 when every condition holds (the one on Search.Line at the start of the
// line's text), also with no conditions; 0 when the entry is deleted or the
// condition on Search.Line fails (the walk along that line's index stops);
// 2 when a condition on another line fails (the entry is skipped).
int16_t AlphaCriteriaTest(const SearchSetup& search, const EntryRecord& entry);

// -1 when, for some element of Search.EndCriteria, the entry's line sorts after the
// element's text over the shorter of the two lengths (both upper-cased),
// else 0.
int16_t PastRangeEnd(const SearchSetup& search, const EntryRecord& entry);

}  // namespace qiv

namespace qiv {

// -1 when Search.Text occurs in any line 0 to 20 of the entry (letter case
// counting when CaseSensitive is -1), else 0: the one test of the global
// search, its walks and its listing.
int16_t GlobalTextTest(const SearchSetup& search, const CurrentCatalog& cat, const EntryRecord& entry);

}  // namespace qiv
