// The Alphabetical List dialog: it needs a keyed line.
#include "ReportsTestSupport.h"

#include "reports/ListAlphaRules.h"

using namespace qiv;
using reportstest::Reports;

TEST_F(Reports, ListAlphaNeedsAKeyedLine) {
  EXPECT_TRUE(ListAlphaRules::Load(st));
  st.Search.Line = 1;
  KeyedLines k = KeyedLinesOf(st.Catalog, st.Search);
  ASSERT_EQ(k.Items.size(), 2u);
  EXPECT_EQ(k.Selected, 1);
  EXPECT_TRUE(ListAlphaRules::Ok(st.Search, k, 0).Close);
  EXPECT_EQ(st.Search.Line, 0);

  st.Catalog.LineDefs[0].LineType = kLinePlain;
  st.Catalog.LineDefs[1].LineType = kLineTotaled;
  EXPECT_FALSE(ListAlphaRules::Load(st));  // cancelled
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{
                               "You must have at least one indexed line to list this catalog in alphabetical order."});
}
