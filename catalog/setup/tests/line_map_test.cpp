// The copy map's rules: exchanges keep a permutation; the export map's
// boxes and shift-click.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/LineMapRules.h"

#include <random>
#include "platform/Ini.h"

using namespace qiv;
using setuptest::IdentityMap;
using setuptest::SetupTest;

namespace {

struct Transfer : SetupTest {};

TEST_F(Transfer, ExchangesKeepAPermutation) {
  MakeCatalog("SRC", {{"A", 12}, {"B", 8}, {"C", 3}, {"D", 1}, {"E", 1}, {"Five", 8}});
  MakeCatalog("DST", {{"Ten", 10}, {"X", 4}});
  LineMapRules m;
  // Load reads both catalogs' line names and widths and starts from the given identity map.
  ASSERT_TRUE(m.Load(dir, "SRC", dir, "DST", IdentityMap()));
  EXPECT_EQ(m.FieldNames()[5], "Five");
  // A row is red when its destination width is below its source width: 10 against 12.
  EXPECT_TRUE(m.Red(0));  // 10 from 12
  EXPECT_TRUE(m.Red(1));  // 4 from 8
  m.SelectRow(0);
  // Choose exchanges entries with the row that held the chosen line and returns the line now on
  // the selected row.
  EXPECT_EQ(m.Choose(5), 5);
  EXPECT_EQ(m.Map[0], 5);
  EXPECT_EQ(m.Map[5], 0);
  EXPECT_EQ(m.FromName(0), "Five");
  EXPECT_EQ(m.FromLen(0), "8");
  // Row 0 now copies "Five", 8 wide, into 10, so it is no longer red.
  EXPECT_FALSE(m.Red(0));  // 10 from 8
  // Choosing the line the row already holds returns -1 and changes nothing.
  EXPECT_EQ(m.Choose(5), -1);
  // Choosing 0 on row 0 swaps back, restoring the identity map.
  EXPECT_EQ(m.Choose(0), 5);
  EXPECT_EQ(m.Map, IdentityMap());

  std::mt19937 rng(7);
  // The 500 random exchanges use a fixed seed, and Consistent must hold after each one; k names
  // the failing step.
  for (int k = 0; k < 500; ++k) {
    m.SelectRow(int(rng() % kLineCount));
    m.Choose(int(rng() % kLineCount));
    ASSERT_TRUE(m.Consistent()) << k;
  }
}

TEST_F(Transfer, ExportMapBoxesAndShiftClick) {
  MakeCatalog("SRC", {{"A", 5}, {"B", 0}, {"C", 5}});
  MakeCatalog("DST", {{"A", 5}, {"B", 5}, {"C", 2}});
  // Passing true builds the export variant, with row 19 for the catalog number and a copy box per
  // row.
  LineMapRules m(true);
  ASSERT_TRUE(m.Load(dir, "SRC", dir, "DST", IdentityMap()));
  EXPECT_EQ(m.FromName(19), "Catalog Number");
  EXPECT_EQ(m.FromLen(19), "10");
  EXPECT_EQ(m.FieldNames()[19], "Catalog Number");
  EXPECT_TRUE(m.CopyChecked[0] && m.CopyEnabled[0]);
  EXPECT_FALSE(m.CopyEnabled[1]);  // source width 0
  EXPECT_TRUE(m.CopyEnabled[19]);
  EXPECT_TRUE(m.Red(2));
  m.CopyClicked(0, false);
  EXPECT_FALSE(m.CopyChecked[0]);
  EXPECT_TRUE(m.CopyChecked[2]);
  m.ShiftDown = true;
  // With shift held, unticking row 2 unticks row 19 as well, while disabled row 1 stays unticked.
  m.CopyClicked(2, false);
  EXPECT_FALSE(m.CopyChecked[19]);
  EXPECT_FALSE(m.CopyChecked[1]);
  // Ticking with shift held ticks rows 0, 2 and 19 again.
  m.CopyClicked(19, true);
  EXPECT_TRUE(m.CopyChecked[0] && m.CopyChecked[2] && m.CopyChecked[19]);
  m.ShiftDown = false;
  m.CopyClicked(2, false);
  // An exchange enables the selected row's box.
  m.SelectRow(1);
  m.Choose(2);
  EXPECT_TRUE(m.CopyEnabled[1]);
  EXPECT_FALSE(m.CopyChecked[1]);
  m.CopyClicked(1, true);
  // ExportResult gives the mapped line for each ticked row and 21 for each unticked one, so row 2,
  // unticked above, gives 21.
  const auto result = m.ExportResult();
  EXPECT_EQ(result[1], 2);
  EXPECT_EQ(result[2], 21);
  EXPECT_EQ(result[0], 0);
}

}  // namespace
