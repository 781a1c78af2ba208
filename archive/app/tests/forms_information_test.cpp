// TDlgInformation: the information of an archive.
#include "OpsFixture.h"

// The file is written as EMPTY.ZIP, but the title shows Empty.zip. An archive of zero bytes
// reports a ratio of 100%, and the folder ends in a slash.
TEST_F(Ops, InformationOfAnEmptyArchive) {
  auto w = Window();
  const std::string zip = env.Root() + "/EMPTY.ZIP";
  arvoktest::WriteZip(zip, {});
  w->LoadArchive(zip);
  OnDialog("TDlgInformation", [&](QDialog& d) {
    auto& x = static_cast<TDlgInformation&>(d);
    EXPECT_EQ(plat::S(x.windowTitle()), "Empty.zip Properties");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblSize")->text()), "0 KB (0 bytes)");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblRatio")->text()), "100%");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblFiles")->text()), "0");
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblFolder")->text()), env.Root() + "/");
    EXPECT_FALSE(Widget<QLabel>(x, "lblDate")->text().isEmpty());
    return 0;
  });
  w->mnuArchiveInfoClick();
  // The entry commands are off without entries.
  EXPECT_FALSE(TFrmMainTesting::mnuExtract(*w)->isEnabled() || TFrmMainTesting::mnuDelete(*w)->isEnabled() ||
               TFrmMainTesting::BtnViewFile(*w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::mnuTest(*w)->isEnabled() && TFrmMainTesting::mnuMoveArchive(*w)->isEnabled());
}
