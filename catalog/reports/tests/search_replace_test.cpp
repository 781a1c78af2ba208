// The Search & Replace dialog's checks.
#include "ReportsTestSupport.h"

#include "reports/SearchReplaceRules.h"

using namespace qiv;
using reportstest::Reports;
using reportstest::Name14;

TEST_F(Reports, SearchReplaceChecks) {
  // The field list is built from st.Catalog alone; unused lines read "-- not used -".
  const auto items = SearchReplaceRules::FieldItems(st.Catalog);
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items[0], Name14("TITLE"));
  EXPECT_EQ(items[3], "-- not used -");
  EXPECT_FALSE(SearchReplaceRules::Ok(st, "", "b", 0, false, "1").Close);
  DialogStep s = SearchReplaceRules::Ok(st, "a", "b", 0, false, "11");
  // A start of 11 is above the 10 entries, so focus goes to txtStart with "10" put back. Both
  // refusals stay in the transcript.
  EXPECT_EQ(s, (DialogStep{"txtStart", "10", false}));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No Search Text Specified", "Starting Record is too large!"}));
  EXPECT_TRUE(SearchReplaceRules::Ok(st, "a", "", 5, true, "0").Close);  // 0 is accepted
  EXPECT_EQ(st.Search.ReplaceFrom, 0);
  EXPECT_EQ(st.Search.ReplaceAllLines, -1);
  EXPECT_EQ(st.Search.ReplaceLine, 5);
  // An empty start becomes record 1.
  EXPECT_TRUE(SearchReplaceRules::Ok(st, "a", "b", 2, false, "").Close);
  EXPECT_EQ(st.Search.ReplaceFrom, 1);
  EXPECT_EQ(st.Search.ReplaceAllLines, 0);
  EXPECT_EQ(st.Search.ReplaceText, "b");
}
