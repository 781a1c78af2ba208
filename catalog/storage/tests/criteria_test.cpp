#include "storage/Criteria.h"

#include <gtest/gtest.h>

using namespace qiv;

namespace {

EntryRecord Entry(float status, std::initializer_list<std::pair<int, const char*>> lines) {
  EntryRecord e;
  e.Status = status;
  for (const auto& [i, t] : lines) e.Lines[size_t(i)] = t;
  return e;
}

void SetList(CriteriaTable& list, int16_t& count, std::initializer_list<Criterion> items) {
  count = 0;
  for (const auto& c : items) list[size_t(count++)] = c;
}

}  // namespace

TEST(Criteria, NoConditionsTakeEveryEntryDeletedOrNot) {
  plat::FileTable files;
  CatalogState st(files);
  for (float status : {kStatusActive, kStatusDeleted}) {
    const EntryRecord e = Entry(status, {{0, "anything"}});
    EXPECT_EQ(SearchCriteriaTest(st.Search, e), -1);
    EXPECT_EQ(AlphaCriteriaTest(st.Search, e), 1);
    EXPECT_EQ(PastRangeEnd(st.Search, e), 0);
  }
}

TEST(Criteria, SequentialAndAlphabeticalConditions) {
  plat::FileTable files;
  CatalogState st(files);
  const EntryRecord crab = Entry(kStatusActive, {{3, "CRAB CAKE "}, {7, "SEAFOOD   "}});
  const EntryRecord deleted = Entry(kStatusDeleted, {{3, "CRAB CAKE "}, {7, "SEAFOOD   "}});

  // "ab" lies inside the text: met anywhere, not at the start.
  SetList(st.Search.Criteria, st.Search.CriteriaCount, {{3, "ab"}});
  st.Search.Line = 0;
  EXPECT_EQ(SearchCriteriaTest(st.Search, crab), -1);
  EXPECT_EQ(SearchCriteriaTest(st.Search, deleted), 0);
  EXPECT_EQ(AlphaCriteriaTest(st.Search, crab), 1);  // not the key line: anywhere counts
  st.Search.Line = 3;
  EXPECT_EQ(AlphaCriteriaTest(st.Search, crab), 0);  // the key line: must begin the text
  EXPECT_EQ(AlphaCriteriaTest(st.Search, deleted), 0);

  // Conditions on lines 3 and 7 with the key on 7: the second element is
  // the one tested at the start.
  st.Search.Line = 7;
  SetList(st.Search.Criteria, st.Search.CriteriaCount, {{3, "cake"}, {7, "sea"}});
  EXPECT_EQ(AlphaCriteriaTest(st.Search, crab), 1);
  SetList(st.Search.Criteria, st.Search.CriteriaCount, {{3, "cake"}, {7, "food"}});
  EXPECT_EQ(AlphaCriteriaTest(st.Search, crab), 0);
  EXPECT_EQ(SearchCriteriaTest(st.Search, crab), -1);
  // The key line holds but another line fails: skip, the walk goes on.
  SetList(st.Search.Criteria, st.Search.CriteriaCount, {{3, "pie"}, {7, "sea"}});
  EXPECT_EQ(AlphaCriteriaTest(st.Search, crab), 2);
  EXPECT_EQ(SearchCriteriaTest(st.Search, crab), 0);
}

TEST(Criteria, PastRangeEndComparesTheBeginningOfTheText) {
  plat::FileTable files;
  CatalogState st(files);
  SetList(st.Search.EndCriteria, st.Search.EndCriteriaCount, {{2, "smith"}});
  const struct {
    const char* text;
    int16_t past;
  } cases[] = {{"SMITH   ", 0},  {"SMITHSON", 0}, {"SM      ", 0}, {"smythe  ", -1},
               {"T       ", -1}, {"ADAMS   ", 0}, {"SMI", 0},      {"SMJ", -1}};
  for (const auto& c : cases) EXPECT_EQ(PastRangeEnd(st.Search, Entry(kStatusActive, {{2, c.text}})), c.past) << c.text;

  // Each end point by itself: one passed is enough.
  SetList(st.Search.EndCriteria, st.Search.EndCriteriaCount, {{2, "M"}, {5, "B"}});
  EXPECT_EQ(PastRangeEnd(st.Search, Entry(kStatusActive, {{2, "A   "}, {5, "A   "}})), 0);
  EXPECT_EQ(PastRangeEnd(st.Search, Entry(kStatusActive, {{2, "A   "}, {5, "C   "}})), -1);
  EXPECT_EQ(PastRangeEnd(st.Search, Entry(kStatusActive, {{2, "Z   "}, {5, "A   "}})), -1);
}
