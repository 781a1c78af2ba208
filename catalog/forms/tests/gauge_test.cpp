// The progress box's and the saving box's rules, without any window.
#include "forms/GaugeRules.h"

#include <gtest/gtest.h>

using namespace qiv;

// Show(1, 87.5) stores 100 and 8750, and the value starts at the low end. SetValue(200) clamps to
// 8750 and SetValue(0) to 100. Close allows closing only until the next Show.
TEST(GaugeRules, RangeInHundredthsValueHeldInRangeAndClosing) {
  GaugeRules g;
  g.Show(1, 87.5, "Sorting", false);
  EXPECT_EQ(g.Low(), 100);
  EXPECT_EQ(g.High(), 8750);
  EXPECT_EQ(g.Value(), 100);
  EXPECT_EQ(g.Message(), "Sorting");
  EXPECT_FALSE(g.EscapePressesCancel());
  EXPECT_FALSE(g.MayClose());
  g.SetValue(30.25);
  EXPECT_EQ(g.Value(), 3025);
  g.SetValue(200);
  EXPECT_EQ(g.Value(), 8750);
  g.SetValue(0);
  EXPECT_EQ(g.Value(), 100);
  g.Close();
  EXPECT_TRUE(g.MayClose());
  g.Show(1, 10, "Again", true);
  EXPECT_FALSE(g.MayClose()) << "a new loop's box has no close box again";
  EXPECT_TRUE(g.EscapePressesCancel());
}

// SavingBoxFor(12) leaves the field name empty and formats 12 as "12", with no leading blank.
TEST(GaugeRules, SavingBoxShowsTheEntryNumberWithoutABlank) {
  const SavingBoxText t = SavingBoxFor(12);
  EXPECT_EQ(t.Caption, "Saving...");
  EXPECT_EQ(t.FieldName, "");
  EXPECT_EQ(t.EntryNumber, "12");
}
