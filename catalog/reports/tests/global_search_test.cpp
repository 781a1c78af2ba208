// The Global Search dialog: its text and its case box.
#include "ReportsTestSupport.h"

#include "reports/GlobalSearchRules.h"

using namespace qiv;
using reportstest::Reports;

TEST_F(Reports, GlobalSearchTextAndCaseBox) {
  EXPECT_FALSE(GlobalSearchRules::Ok(st.Search, "").Close);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Search Text Specified"});
  EXPECT_TRUE(GlobalSearchRules::Ok(st.Search, "Dune").Close);
  EXPECT_EQ(st.Search.Text, "Dune");

  // No catalog: only the run's value changes.
  GlobalSearchRules::CaseChanged(st, true);
  EXPECT_EQ(st.Catalog.CaseSensitive, -1);
  OpenOnDisk();
  EXPECT_EQ(StoredSettings().CaseFlag, 1);
  GlobalSearchRules::CaseChanged(st, true);
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // written at once
  st.Program.ViewOnly = -1;
  GlobalSearchRules::CaseChanged(st, false);
  EXPECT_EQ(st.Catalog.CaseSensitive, 0);
  EXPECT_EQ(StoredSettings().CaseFlag, 0);  // not in view-only mode
}
