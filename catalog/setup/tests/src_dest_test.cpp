// The source and target window's rules: the lists and OK.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/SrcDestRules.h"
#include "platform/Ini.h"

using namespace qiv;
using setuptest::SetupTest;
using setuptest::WriteFile;

namespace {

struct Transfer : SetupTest {};

TEST_F(Transfer, SourceAndTargetListsAndOk) {
  SrcDestRules sd;
  // Load reads the catalog folder from st.Paths; an empty folder gives no catalogs, and Ok
  // refuses.
  sd.Load(st.Paths);
  EXPECT_TRUE(sd.Catalogs.empty());
  EXPECT_FALSE(sd.Ok(st.Copy));
  MakeCatalog("ONE", {{"A", 5}});
  MakeCatalog("TWO", {{"A", 5}});
  // A 54-byte zero-filled HALF.DAT is not listed, only ONE and TWO.
  WriteFile(Path("HALF.DAT"), std::string(54, '\0'));
  sd.Load(st.Paths);
  EXPECT_EQ(sd.Catalogs, (std::vector<std::string>{"ONE", "TWO"}));
  // With To at 1, Ok writes ONE as Source and TWO as Target.
  sd.To = 1;
  ASSERT_TRUE(sd.Ok(st.Copy));
  EXPECT_EQ(st.Copy.Source, "ONE");
  EXPECT_EQ(st.Copy.Target, "TWO");
}

}  // namespace
