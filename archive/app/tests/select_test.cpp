/*
 * Checks how the Find dialog's inputs become a filter, and the found-count text.
 */
#include "app/SelectRules.h"

#include <gtest/gtest.h>

using namespace arvok;

// Without a size choice, only the mask is set. Choice 1 means at least and 2 means at most. The
// text is in KB, so "10" gives 10240, and spaces around it are accepted. Text that is not a number
// gives no filter, while "-3" is accepted with a limit of 0.
TEST(SelectRules, FindFilter) {
  FindInputs in;
  in.mask = "*.txt";
  auto f = FindFilterOf(in);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->SizeFilter);
  EXPECT_FALSE(f->DateFilter);
  EXPECT_EQ(f->Mask, "*.txt");

  struct Case {
    int choice;
    const char* text;
    bool ok;
    bool atLeast;
    uint32_t limit;
  } cases[] =
      {
          {1, "10", true, true, 10240}, {2, "10", true, false, 10240}, {1, "1x", false, true, 0},
          {2, "", false, false, 0},     {1, " 7 ", true, true, 7168},  {2, "-3", true, false, 0},
          {0, "1x", true, true, 0},  // no size chosen: the text does not matter
      };
  for (const auto& c : cases) {
    in.sizeChoice = c.choice;
    in.sizeText = c.text;
    f = FindFilterOf(in);
    ASSERT_EQ(f.has_value(), c.ok) << c.text;
    if (!f || c.choice == 0) continue;
    EXPECT_EQ(f->SizeAtLeast, c.atLeast) << c.text;
    EXPECT_EQ(f->SizeLimit, c.limit) << c.text;
  }
  EXPECT_EQ(FoundText(0), "0 file(s) found");
}
