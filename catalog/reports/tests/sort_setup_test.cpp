// The sort setup dialog's levels.
#include "ReportsTestSupport.h"

#include "reports/SortSetupRules.h"

using namespace qiv;
using reportstest::Reports;

TEST_F(Reports, SortSetupLevels) {
  OpenOnDisk();
  // Stored last level first: YEAR, GONE (matches no line), TITLE.
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.SortLevelCount = 3;
    v.SortNames[0] = "YEAR";
    v.SortNames[1] = "GONE";
    v.SortNames[2] = "TITLE         ";
    v.SortFlag = 1.0f;
  });
  SortSetupRules r;
  r.Load(st);
  ASSERT_EQ(r.Items.size(), 5u);
  EXPECT_EQ(r.Items[1].Name, "AUTHOR");
  EXPECT_EQ(r.Levels, (std::vector<int>{0, 2}));
  EXPECT_EQ(st.Catalog.SortLines[0], 0);
  EXPECT_EQ(st.Catalog.SortLines[1], 2);

  EXPECT_FALSE(r.Add(2));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"This key has already been selected. Select another."});
  EXPECT_TRUE(r.Add(1));
  for (int line : {5, 20, 6, 7, 8, 9}) r.Levels.push_back(line);  // nine levels
  ui.ClearTranscript();
  EXPECT_FALSE(r.Add(3));
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"A maximum of 9 sorting levels may be used."});
  r.Levels.resize(3);

  // OK chooses the levels for the sort, which stores them with the order
  // it makes: the settings file is not written here.
  const std::string set = testsupport::ReadFile(dir / "BOOKS.SET");
  r.Ok(st);
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);  // the sort decides; the setup never marks it sorted
  const CatalogSettings& s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.SortLevelCount, 3);
  EXPECT_EQ(s.SortNames[0].substr(0, 6), "AUTHOR");
  EXPECT_EQ(s.SortNames[2].substr(0, 5), "TITLE");
  EXPECT_EQ(st.Catalog.SortLines[2], 1);
  EXPECT_EQ(testsupport::ReadFile(dir / "BOOKS.SET"), set);

  r.ClearAll();
  r.Ok(st);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortLevelCount, 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "BOOKS.SET"), set);

  r.Cancel();
  EXPECT_FALSE(r.Accepted);
}
