// TdlgFavSearch: Favorite Search, its ticks and its stop.
#include "ToolsFixture.h"

// Favorites hold r/ONE in upper case, while the folder on disk is one. The search must tick it
// anyway, because the comparison ignores case.
TEST_F(Tools, FavoriteSearchFindsTicksAndStops) {
  const std::string r = env.Root() + "/disk";
  testsupport::WriteFile(r + "/one/a.zip", "");
  testsupport::WriteFile(r + "/one/b.zip", "");
  testsupport::WriteFile(r + "/two/deep/c.ZIP", "");
  SaveFavorites({r + "/ONE"});
  // The walk is limited to the scratch root, and every folder is treated as searchable.
  TdlgFavSearch::DriveRoots = [&] { return V{r}; };
  TdlgFavSearch::ConfigureWalk = [](FavoriteSearch& s) { s.searchable = [](const std::string&) { return true; }; };
  TDlgAddFavorite fav;
  TdlgFavSearch s(&fav);
  // The model tester aborts the test on any model rule that Results breaks during the search, sort
  // or edit.
  QAbstractItemModelTester tester(s.Results, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(s.StatusText(), " Folders Found: 0");
  EXPECT_FALSE(testsupport::Find<QComboBox>(&s, "cbDrives")->isEnabled());
  // Choosing a specific drive enables the drive box and clears the All Drives choice.
  s.cbSpecDriveClick();
  EXPECT_TRUE(testsupport::Find<QComboBox>(&s, "cbDrives")->isEnabled());
  EXPECT_FALSE(testsupport::Find<QRadioButton>(&s, "cbAllDrives")->isChecked());
  testsupport::Find<QComboBox>(&s, "cbDrives")->setEditText(plat::Q(r));
  V statuses;
  ui.onPump = [&] { statuses.push_back(s.StatusText()); };
  // With a zero pump interval, the pump runs during the walk, so statuses records the Searching
  // text.
  TdlgFavSearch::ConfigureWalk = [](FavoriteSearch& w) {
    w.searchable = [](const std::string&) { return true; };
    w.pumpInterval = std::chrono::milliseconds(0);
  };
  s.btnFindClick();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses[0], "Searching: " + r);
  // Two folders hold archives: one has two, and two/deep has c.ZIP, whose upper-case extension
  // still counts.
  EXPECT_EQ(s.StatusText(), "Folders Found: 2");
  ASSERT_EQ(s.Results->Rows().size(), 2u);
  EXPECT_EQ(s.Results->Rows()[0].folder, r + "/one");
  EXPECT_TRUE(s.Results->Rows()[0].checked);  // already a favourite (case ignored)
  EXPECT_EQ(s.Results->Rows()[1].folder, r + "/two/deep");
  EXPECT_FALSE(s.Results->Rows()[1].checked);
  // Sorting by count, descending, keeps one first with its count of 2. Row 1 is then two/deep,
  // which is ticked and added next to r/ONE, whose spelling is kept.
  s.Results->sort(1, Qt::DescendingOrder);
  EXPECT_EQ(s.Results->Rows()[0].count, 2);
  s.Results->setData(s.Results->index(1, 0), Qt::Checked, Qt::CheckStateRole);
  s.OKBtnClick();
  EXPECT_EQ(fav.Favorites->List(), (V{r + "/ONE", r + "/two/deep"}));

  // Closing during a walk stops it; the dialog closes once the walk returns.
  TdlgFavSearch s2(&fav);
  // Rejecting at the first pump sets StopRequested. The walk returns with no rows, and OK is
  // enabled again.
  ui.onPump = [&] { s2.reject(); };
  s2.cbSpecDriveClick();
  testsupport::Find<QComboBox>(&s2, "cbDrives")->setEditText(plat::Q(r));
  s2.btnFindClick();
  ui.onPump = nullptr;
  EXPECT_TRUE(s2.StopRequested);
  EXPECT_EQ(s2.result(), QDialog::Rejected);
  EXPECT_EQ(s2.Results->rowCount(), 0);
  EXPECT_TRUE(testsupport::Find<QPushButton>(&s2, "OKBtn")->isEnabled());
}
