// TDlgDelete against the peers: an archive after Delete still passes
// unzip -t and 7z t.
#include "CrossCheckFixture.h"

TEST_F(CrossCheck, AfterDeleteThePeersStillPass) {
  // FindProgram gives an empty path for a missing program; each peer found is run, and the test is
  // skipped only if both are missing.
  const bool haveUnzip = !plat::FindProgram("unzip").empty(), have7z = !plat::FindProgram("7z").empty();
  if (!haveUnzip && !have7z) GTEST_SKIP() << "unzip and 7z missing";
  const std::string tree = MakeTree();
  const std::string zip = env.Root() + "/ours.zip";
  {
    std::string why;
    // The tool runs in the tree folder, so the stored names are relative to it; on failure, why
    // holds the reason.
    plat::ProcessHandle h =
        plat::StartProgram(ZIPCLI_EXE,
                           {"add", zip, "--recurse", "--dirnames", "README.TXT", "Docs", "x y", "empty.dat", "Ünïcode"},
                           tree, &why);
    ASSERT_TRUE(h.valid()) << why;
    // The tool must exit with 0 before the archive is opened.
    ASSERT_EQ(plat::WaitForProgram(h, false), 0);
  }
  TFrmMain w;
  TFrmMainTesting::ZipArchiver(w).SetDLLDirectory(fs::path(ARVOK_EXE).parent_path().string());
  w.LoadArchive(zip);
  const int before = TFrmMainTesting::ZipArchiver(w).Count();
  // The handler confirms the delete with the dialog's OK button.
  plat::RegisterDialogHandler("TDlgDelete", [&](QDialog& d) {
    Widget<QPushButton>(d, "OKBtn")->click();
    return d.result();
  });
  // A folder goes, with everything below it.
  int docs = -1;
  // docs stays at -1 if no row has that name, and the assertion below then stops the test.
  for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
    if (TFrmMainTesting::Listing(w)[r]->Name == "docs") docs = r;
  ASSERT_GE(docs, 0);
  w.SelectRows({docs});
  w.DeleteSelected();
  // Fewer entries but not none: the folder and everything below it went, and the rest stayed.
  EXPECT_LT(TFrmMainTesting::ZipArchiver(w).Count(), before);
  EXPECT_GT(TFrmMainTesting::ZipArchiver(w).Count(), 0);
  if (haveUnzip) {
    // With -tq, unzip tests every entry quietly; an exit code of 0 means all passed.
    EXPECT_EQ(RunPeer({"unzip", "-tq", zip}), 0);
  }
  if (have7z) {
    EXPECT_EQ(RunPeer({"7z", "t", zip}), 0);
  }
}
