// The choosers' rules: Select Catalog and Open, OK and the keys, and the
// drive list they share.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/ChooserRules.h"
#include "setup/OpenCatRules.h"
#include "setup/OpenRules.h"
#include "platform/Ini.h"

using namespace qiv;
using setuptest::SetupTest;
using setuptest::WriteFile;

namespace {

// An empty subclass of SetupTest that only gives these tests their own fixture name.
struct Transfer : SetupTest {};

TEST_F(Transfer, ChoosersOkAndKeys) {
  MakeCatalog("ONE", {{"A", 5}});
  OpenCatRules oc;
  oc.Folder = dir;
  oc.List();
  EXPECT_EQ(oc.Catalogs, std::vector<std::string>{"ONE"});
  // Ok before any click refuses, shows the message and beeps once.
  EXPECT_FALSE(oc.Ok());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No file selected."});
  EXPECT_EQ(ui.BeepCount(), 1);
  oc.Click(0);
  const auto chosen = oc.Ok();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->Dir, dir);
  EXPECT_EQ(chosen->Name, "ONE");
  EXPECT_TRUE(OpenCatRules::NameKeyAccepted(U'_'));
  EXPECT_FALSE(OpenCatRules::NameKeyAccepted(U'.'));

  WriteFile(Path("t.DBF"), "x");
  WriteFile(Path("u.txt"), "x");
  OpenRules o;
  o.Folder = dir;
  o.Pattern = "*.dbf";
  // The pattern "*.dbf" lists t.DBF but not u.txt, so the match ignores case.
  o.List();
  EXPECT_EQ(o.Files, std::vector<std::string>{"t.DBF"});
  EXPECT_FALSE(o.Ok());
  o.Selected = 0;
  // Selected 0 picks the first listed file, and Ok returns it as a full path.
  EXPECT_EQ(o.Ok(), dir + "/t.DBF");
  // The drive list starts at the root folder.
  EXPECT_EQ(DriveList().front(), "/");
}

}  // namespace
