// The criteria dialog of each search mode.
#include "ReportsTestSupport.h"

#include "reports/CriteriaRules.h"

using namespace qiv;
using reportstest::Reports;

// Each case pairs a mode with its dialog caption and with member pointers to that mode's criteria
// table and count in SearchSetup, so one loop body can fill and check whichever table the mode
// selects.
TEST_F(Reports, CriteriaPerMode) {
  const struct {
    int16_t mode;
    const char* caption;
    CriteriaTable SearchSetup::*list;
    int16_t SearchSetup::*count;
  } cases[] = {{0, "Setup Alpha Starting Point", &SearchSetup::StartCriteria, &SearchSetup::StartCriteriaCount},
               {1, "Setup Alpha Ending Point", &SearchSetup::EndCriteria, &SearchSetup::EndCriteriaCount},
               {2, "Setup Search Criteria", &SearchSetup::Criteria, &SearchSetup::CriteriaCount}};
  for (const auto& c : cases) {
    st.Search.CriteriaMode = c.mode;
    EXPECT_EQ(CriteriaRules::Caption(c.mode), c.caption);
    // A stored criterion on a line no longer in use is not shown and is dropped.
    (st.Search.*c.list)[0] = {3, "old"};
    (st.Search.*c.list)[1] = {20, "x.wav"};
    st.Search.*c.count = 2;
    const auto rows = CriteriaRules::Load(st);
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_FALSE(rows[3].Visible);
    EXPECT_EQ(rows[20].Text, "x.wav");
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.Text);
    texts[0] = "A";
    EXPECT_TRUE(CriteriaRules::Ok(st, texts).Close);
    EXPECT_EQ(st.Search.*c.count, 2);
    EXPECT_EQ((st.Search.*c.list)[0].Line, 0);
    EXPECT_EQ((st.Search.*c.list)[0].Text, "A");
    EXPECT_EQ((st.Search.*c.list)[1].Line, 20);
  }
}
