/*
 * Tests the text helpers: FormatStringOut and FormatStringIn as an inverse pair, IsSubstr's search
 * flags, ReplaceSubstr's in-place replacement inside a fixed buffer, and extraction of the two
 * attachment names that a \x01 separates in a line. IsSubstr yields -1 for a match and 0
 * otherwise; the Get*Name calls yield 0 on success.
 */
#include "qivlib/TextOps.h"

#include <gtest/gtest.h>

using namespace qivlib;

TEST(TextOps, FiltersKeepTheText) {
  // For each mode, the outgoing filter followed by the incoming one must restore the text exactly,
  // including the \x01 separator and the trailing spaces.
  for (int16_t mode : {0, 1, 7}) {
    std::string t = "Some text \x01 pic.bmp   ";
    const std::string before = t;
    FormatStringOut(t, mode);
    FormatStringIn(t, mode);
    EXPECT_EQ(t, before);
  }
}

TEST(TextOps, IsSubstr) {
  const struct {
    const char* pattern;
    const char* text;
    int16_t caseSensitive, atStart, expected;
  } cases[] = {
      {"ab", "CRAB CAKE", 0, 0, -1},
      {"ab", "CRAB CAKE", -1, 0, 0},
      {"ab", "CRAB CAKE", 0, -1, 0},
      {"cr", "CRAB CAKE", 0, -1, -1},
      {"CRAB", "CRAB", -1, -1, -1},
      {"CRABS", "CRAB", 0, 0, 0},
      {"é", "CAFÉ", 0, 0, 0},
      {"\xe9", "CAF\xc9", 0, 0, -1},
      {"\xe9", "CAF\xc9", -1, 0, 0},
      {"", "x", 0, -1, -1},
      {"x", "", 0, 0, 0},
      {"aab", "xAAAB", 0, 0, -1},
      {"B", "xa b", 0, 0, -1},
      {"ab", "xa", 0, 0, 0},  // overlaps, the last place
  };
  // The flags are 0 or -1. A case-sensitive search rejects "ab" in "CRAB", and atStart accepts
  // only a prefix. An empty pattern matches, while empty text never does. "aab" must still be
  // found after a failed start at "AA", and a pattern running past the text's end does not match.
  for (const auto& c : cases)
    EXPECT_EQ(IsSubstr(c.pattern, c.text, c.caseSensitive, c.atStart), c.expected) << c.pattern << " in " << c.text;
}

namespace {
// The text is followed by 255 NUL bytes: the room ReplaceSubstr may grow into without changing the
// string's size.
std::string Buffer(const std::string& text) { return text + std::string(255, '\0'); }
}  // namespace

TEST(TextOps, ReplaceSubstrReplacesEveryOccurrence) {
  std::string b = Buffer("cat and Cat and CAT");
  const size_t size = b.size();
  const int16_t n = ReplaceSubstr("cat", "dog", b, 0);
  // The length stays 19 because "dog" is as long as "cat"; with 0, all three spellings are
  // replaced.
  ASSERT_EQ(n, 19);
  EXPECT_EQ(b.substr(0, size_t(n)), "dog and dog and dog");
  EXPECT_EQ(b.size(), size);
  EXPECT_EQ(b[size_t(n)], '\0');

  b = Buffer("cat and Cat");
  // With -1, only the exact-case match is replaced: 11 - 3 + 1 gives 9.
  ASSERT_EQ(ReplaceSubstr("cat", "a", b, -1), 9);
  EXPECT_EQ(b.substr(0, 9), "a and Cat");

  // Replacements are not searched again.
  b = Buffer("aaa");
  ASSERT_EQ(ReplaceSubstr("a", "aa", b, -1), 6);
  EXPECT_EQ(b.substr(0, 6), "aaaaaa");
}

TEST(TextOps, ReplaceSubstrWithoutMatchLeavesTheBuffer) {
  std::string b = Buffer("nothing here");
  const std::string before = b;
  EXPECT_EQ(ReplaceSubstr("xyz", "abc", b, 0), 0);
  EXPECT_EQ(ReplaceSubstr("", "abc", b, 0), 0);
  EXPECT_EQ(b, before);
}

TEST(TextOps, ReplaceSubstrGrowthIsBoundedByTheBuffer) {
  // 100 matches each growing by 9 characters would need 900 more; the
  // buffer offers 255.
  std::string b = Buffer(std::string(100, 'x'));
  const size_t size = b.size();
  // The result is cut off at the buffer's full size of 100 + 255 = 355 characters, so n equals
  // size.
  const int16_t n = ReplaceSubstr("x", "0123456789", b, -1);
  EXPECT_EQ(n, int16_t(size));
  EXPECT_EQ(b.size(), size);
  EXPECT_EQ(b.substr(0, 20), "01234567890123456789");
}

TEST(TextOps, AttachmentNames) {
  const std::string line = std::string("/music/a.wav") + '\x01' + "pics/b.bmp" + "      ";
  std::string wav(65, ' '), bmp(65, ' ');
  EXPECT_EQ(GetWAVName(line, wav), 0);
  EXPECT_EQ(GetBMPName(line, bmp), 0);
  EXPECT_EQ(wav, "/music/a.wav" + std::string(65 - 12, ' '));
  EXPECT_EQ(bmp, "pics/b.bmp" + std::string(65 - 10, ' '));

  // Either name may be missing; a line without the separator holds neither.
  std::string buf(65, 'z');
  EXPECT_NE(GetWAVName(std::string("\x01") + "b.bmp", buf), 0);
  // A failed extraction still blanks the whole 65-character buffer.
  EXPECT_EQ(buf, std::string(65, ' '));
  EXPECT_NE(GetBMPName("a.wav\x01   ", buf), 0);
  EXPECT_NE(GetBMPName("\x01", buf), 0);
  EXPECT_NE(GetWAVName("just some text", buf), 0);
  EXPECT_NE(GetBMPName("just some text", buf), 0);
}

TEST(TextOps, AttachmentNamesLongerThanTheBufferAreRefused) {
  const std::string n65(65, 'a'), n66(66, 'b');
  std::string buf(65, ' ');
  // A 65-character name fills the buffer exactly; a 66-character one is refused and the buffer is
  // blanked.
  EXPECT_EQ(GetWAVName(n65 + '\x01' + n66, buf), 0);
  EXPECT_EQ(buf, n65);
  EXPECT_NE(GetBMPName(n65 + '\x01' + n66, buf), 0);
  EXPECT_EQ(buf, std::string(65, ' '));
}
