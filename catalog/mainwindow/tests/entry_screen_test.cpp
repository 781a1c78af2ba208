// The steps every command family shares: the entry number typed in a box.
#include "mainwindow/EntryScreen.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qiv;

TEST(MainRules, EntryNumbers) {
  EXPECT_EQ(EntryNumberOf("007"), 7);
  EXPECT_EQ(EntryNumberOf("0"), 0);
  EXPECT_TRUE(std::isinf(EntryNumberOf("99999999999999999999999")));
  EXPECT_TRUE(std::isinf(EntryNumberOf("")));
  EXPECT_TRUE(std::isinf(EntryNumberOf("1e3")));
}
