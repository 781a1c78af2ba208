// The sequential order of a catalog: by number, or along the sort chain and
// on to the entries outside it; forward from the first entry, and one step
// either way from any entry as Next and Previous take it.
#include "storage/SequentialOrder.h"

#include "storage/CatalogFiles.h"
#include "storage/SaveMarkTesting.h"

#include "TestSupport.h"

#include <algorithm>
#include <map>

using namespace qiv;
using namespace qivtest;

namespace {

struct Links {
  float next = 0, prev = 0;
};

struct Case {
  const char* what;
  bool sorted;
  std::vector<int> chain;         // the sort chain, first to last (its ends self-linked)
  std::map<int, Links> stale;     // other links (an older chain's, a broken one)
  std::vector<int> order;         // the order expected
  bool stepsFromAnyEntry = true;  // one step from each entry agrees with the order
  float first = -1, last = -1;    // FirstSorted, LastSorted when not the chain's ends
  std::vector<int> deleted = {};  // deleted entries
};

constexpr int kCount = 8;

struct SequentialOrderTest : StorageTest {
  void Make(const Case& c) {
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 10;
    h.RecordLength = int16_t(RecordLengthFor(h));
    ASSERT_EQ(CreateCatalog(st, Path("BOOKS"), defs, h), 0);
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    st.Catalog.CatalogName = "BOOKS";
    std::map<int, Links> links;
    for (size_t i = 0; i < c.chain.size(); ++i)
      links[c.chain[i]] = {float(c.chain[i + 1 < c.chain.size() ? i + 1 : i]), float(c.chain[i > 0 ? i - 1 : 0])};
    for (const auto& [n, l] : c.stale) links[n] = l;  // over the chain's
    for (int n = 1; n <= kCount; ++n) {
      EntryRecord e;
      e.Status = std::count(c.deleted.begin(), c.deleted.end(), n) ? kStatusDeleted : kStatusActive;
      e.Lines[0] = Pad("E" + std::to_string(n), 10);
      e.NextEntry = links[n].next;
      e.PrevEntry = links[n].prev;
      ASSERT_EQ(WriteEntry(TestChange(st, st.Catalog.CatalogFileNo), st, e, st.Catalog.CurrentHeader, float(n),
                           st.Catalog.CatalogFileNo),
                0);
    }
    st.Catalog.CurrentHeader.EntryCount = kCount;
    const float first = c.first >= 0 ? c.first : c.chain.empty() ? 0 : float(c.chain.front());
    const float last = c.last >= 0 ? c.last : c.chain.empty() ? 0 : float(c.chain.back());
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
      v.SortFlag = c.sorted ? 1.0f : 0.0f;
      v.FirstSorted = first;
      v.LastSorted = last;
    });
  }
};

}  // namespace

TEST_F(SequentialOrderTest, EveryEntryOnceInTheOrderEachWayAndFromAnyEntry) {
  const std::vector<Case> cases = {
      {"unsorted: deleted entries too", false, {5, 3, 1}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, true, -1, -1, {3, 6}},
      {"the whole catalog in the chain", true, {5, 3, 1, 8, 2, 7, 4, 6}, {}, {5, 3, 1, 8, 2, 7, 4, 6}},
      {"entries saved since the sort", true, {5, 3, 1, 8}, {}, {5, 3, 1, 8, 2, 4, 6, 7}},
      // 6 was deleted when the sort ran, 3 since.
      {"deleted entries", true, {5, 3, 1, 8}, {}, {5, 3, 1, 8, 2, 4, 7}, true, -1, -1, {3, 6}},
      // 6 and 7 were neighbours in an older chain and were deleted before
      // the sort; 4 was its first entry, 1 its only one.
      {"undeleted entries keep an older chain's links",
       true,
       {5, 3, 1, 8, 2},
       {{6, {7, 3}}, {7, {1, 6}}, {4, {6, 4}}},
       {5, 3, 1, 8, 2, 4, 6, 7}},
      {"an older sort's only entry", true, {5, 3, 1, 8, 2}, {{4, {4, 4}}}, {5, 3, 1, 8, 2, 4, 6, 7}},
      // 3 links past the count: the walk from the first entry goes on with
      // every entry it has not passed, 8 and 2 whose links agree included.
      {"a chain broken by a link past the count",
       true,
       {5, 3, 1, 8, 2},
       {{3, {99, 5}}},
       {5, 3, 1, 2, 4, 6, 7, 8},
       false},
      {"a single entry in the chain", true, {3}, {}, {3, 1, 2, 4, 5, 6, 7, 8}},
      {"no chain (a sort of no entries)", true, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
      // The settings name no first entry: no chain is walked, so every
      // entry is outside it, linked or not.
      {"a chain whose first entry the settings do not name", true, {5, 3, 1}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0},
      // 1 links back to 3: the walk from the first entry ends there and
      // goes on with every entry it has not passed.
      {"a chain that runs in a circle", true, {5, 3, 1}, {{1, {3, 3}}}, {5, 3, 1, 2, 4, 6, 7, 8}, false, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c);
    EntryRecord e;
    std::vector<int> forward;
    SequentialOrder walk(st);
    for (float n = walk.First(e); n > 0 && forward.size() <= 2 * kCount; n = walk.After(n, e)) {
      forward.push_back(int(n));
      EXPECT_EQ(e.Lines[0], Pad("E" + std::to_string(int(n)), 10)) << "the record read is entry " << n;
    }
    EXPECT_EQ(forward, c.order);
    if (c.stepsFromAnyEntry) {
      for (size_t i = 0; i < c.order.size(); ++i) {
        const float after = SequentialOrder(st).After(float(c.order[i]), e);
        const float before = SequentialOrder(st).Before(float(c.order[i]), e);
        EXPECT_EQ(after, i + 1 < c.order.size() ? float(c.order[i + 1]) : 0.0f) << "after " << c.order[i];
        EXPECT_EQ(before, i > 0 ? float(c.order[i - 1]) : 0.0f) << "before " << c.order[i];
      }
    }
    files.CloseAll();
  }
}
