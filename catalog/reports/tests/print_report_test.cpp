// The Print Report dialog's buttons follow the speed searches.
#include "ReportsTestSupport.h"

#include "reports/PrintReportRules.h"

using namespace qiv;
using reportstest::Reports;
using reportstest::FakeMain;

// Buttons five to seven take the speed search captions without trailing blanks; one past the
// existing searches is hidden and named "Find Field3", and the ninth button carries tag 0.
TEST_F(Reports, PrintReportButtonsFollowTheSpeedSearches) {
  FakeMain main;
  main.speed = {"Find TITLE    ", "Find AUTHOR   "};
  const auto b = PrintReportButtons(&main);
  ASSERT_EQ(b.size(), 9u);
  const int tags[] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
  for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i].Tag, tags[i]);
  EXPECT_EQ(b[5].Caption, "Find TITLE");
  EXPECT_TRUE(b[6].Visible);
  EXPECT_FALSE(b[7].Visible);
  EXPECT_EQ(b[7].Caption, "Find Field3");
}
