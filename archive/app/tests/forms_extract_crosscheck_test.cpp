// TDlgExtract against the peers: a tree zipped by zip and extracted through
// the Extract dialog equals its source.
#include "CrossCheckFixture.h"

TEST_F(CrossCheck, ExtractEqualsTheZippedTree) {
  if (plat::FindProgram("zip").empty()) GTEST_SKIP() << "zip missing";
  const std::string tree = MakeTree();
  const std::string zip = env.Root() + "/peer.zip";
  ASSERT_EQ(RunPeer({"zip", "-q", "-r", "-9", zip, "."}, tree), 0);
  TFrmMain w;
  TFrmMainTesting::ZipArchiver(w).SetDLLDirectory(fs::path(ARVOK_EXE).parent_path().string());
  w.LoadArchive(zip);
  ASSERT_GT(TFrmMainTesting::ZipArchiver(w).Count(), 0);
  plat::RegisterDialogHandler("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/out"));
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  w.BtnExtractClick();
  auto ours = Files(env.Root() + "/out"), source = Files(tree);
  // Folders zip stores as entries come back; others appear through their files.
  EXPECT_EQ(ours, source);
}
