// The report title dialog's tags.
#include "ReportsTestSupport.h"

#include "reports/RTitleRules.h"

using namespace qiv;
using reportstest::Reports;

// An empty title is refused with one message, and the tag keeps whatever it held before the call.
TEST_F(Reports, ReportTitleTags) {
  std::string tag = "x";
  EXPECT_FALSE(RTitleRules::Ok("", tag));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Please enter a title or Press \"no title\"."});
  EXPECT_EQ(tag, "x");
  EXPECT_TRUE(RTitleRules::Ok("Books", tag));
  EXPECT_EQ(tag, "0");
  // No title sets the tag to "1", and Cancel sets it back to "0", the same value an accepted title
  // gives.
  RTitleRules::NoTitle(tag);
  EXPECT_EQ(tag, "1");
  RTitleRules::Cancel(tag);
  EXPECT_EQ(tag, "0");
}
