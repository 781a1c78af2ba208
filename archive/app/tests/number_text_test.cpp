/*
 * Table tests for the size texts, compression ratios and name masks that the other screens use.
 */
#include "ArvokTestEnv.h"
#include "app/NumberText.h"

#include <gtest/gtest.h>

using namespace arvok;

// With the bytes flag, sizes under 1024 are whole bytes with thousands separators. From 1024 they
// are KB with two decimals, and from 1048576 MB. Without the flag, even 1 byte shows as 0.01 KB,
// while 0 shows as "0 KB" with no decimals. Five TiB still reads in MB.
TEST(NumberText, SizeText) {
  struct Case {
    int64_t size;
    bool bytes;
    const char* text;
  } cases[] = {
      {1023, true, "1,023 bytes"},   {1024, true, "1.00 KB"},
      {1, false, "0.01 KB"},         {0, false, "0 KB"},
      {1048576, true, "1.00 MB"},    {1048576, false, "1.00 MB"},
      {512, true, "512 bytes"},      {1536, true, "1.50 KB"},
      {12582912, false, "12.00 MB"}, {int64_t(5) << 40, true, "5,242,880.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.size, c.bytes), c.text) << c.size;
}

// The ratio is (1 - packed/size) * 100, so 1000 packed to 250 gives 75. A packed size larger than
// the original gives a negative ratio, and 0 of 0 counts as 100.
TEST(NumberText, CompressionRatio) {
  EXPECT_EQ(CompressionRatio(0, 0), 100);
  EXPECT_EQ(CompressionRatio(1000, 250), 75);
  EXPECT_EQ(CompressionRatio(100, 150), -50);
  EXPECT_EQ(CompressionRatio(200, 1), 100);    // 99.5 -> 100 (even)
  EXPECT_EQ(CompressionRatio(200, 3), 98);     // 98.5 -> 98 (even)
  EXPECT_EQ(CompressionRatio(200, 303), -52);  // -51.5 -> -52 (even)
}

// The whole name must match, and case is ignored. "*.*" needs a dot, so "readme" fails. "?" needs
// exactly one character, and an empty mask matches only an empty name.
TEST(NumberText, MatchesMask) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"readme", "*.*", false},  {"README", "readme", true}, {"readme1", "readme", false},
      {"readme", "read", false}, {"a.txt", "*.tx?", true},   {"abc.txt", "a*.txt", true},
      {"abab", "*b", false},     {"", "?", false},           {"anything", "*", true},
      {"A.TXT", "*.txt", true},  {"x", "", false},           {"", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}
