#include "platform/Text.h"
#include "platform/TextCore.h"

#include <clocale>
#include <cwctype>
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

using namespace plat;

namespace {

// The code point of one byte through the C library's own converter, as an
// independent check of our tables; 0 when it has no character.
char32_t ViaIconv(const char* page, uint8_t b) {
  iconv_t cd = iconv_open("UTF-32LE", page);
  if (cd == iconv_t(-1)) return 0;
  char in[1] = {char(b)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == size_t(-1)) return 0;
  return char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

}  // namespace

TEST(CodePages, EveryMappedByteRoundTripsAndMatchesTheSystemTables) {
  for (int b = 0; b < 256; ++b) {
    char32_t a = AnsiToUnicode(uint8_t(b));
    if (a == 0xFFFD) {
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
    } else {
      EXPECT_EQ(UnicodeToAnsi(a), b) << b;
    }
    EXPECT_EQ(UnicodeToOem(OemToUnicode(uint8_t(b))), b) << b;

    std::string one(1, char(b));
    if (a != 0xFFFD) {
      EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
    }
    EXPECT_EQ(Utf8ToOem(OemToUtf8(one)), one) << b;

    if (b >= 0x80) {
      char32_t sysA = ViaIconv("CP1252", uint8_t(b));
      if (sysA) {
        EXPECT_EQ(a, sysA) << "1252 byte " << b;
      }
      char32_t sysO = ViaIconv("CP437", uint8_t(b));
      if (sysO) {
        EXPECT_EQ(OemToUnicode(uint8_t(b)), sysO) << "437 byte " << b;
      }
    }
  }
}

TEST(CodePages, UnmappableAndMalformedTextBecomesQuestionMarks) {
  struct Row {
    const char* utf8;
    const char* ansi;
    const char* oem;
  } rows[] = {
      {"plain", "plain", "plain"},
      {"\xE2\x82\xAC 5", "\x80 5", "? 5"},  // euro sign
      {"\xC3\xBC"
       "ber",
       "\xFC"
       "ber",
       "\x81"
       "ber"},                         // ü
      {"\xE6\xBC\xA2", "?", "?"},      // a CJK character
      {"\xE2\x95\x94", "?", "\xC9"},   // box corner
      {"a\xC3", "a?", "a?"},           // cut sequence
      {"\xC0\xAF", "??", "??"},        // overlong "/"
      {"\xED\xA0\x80", "???", "???"},  // surrogate
      {"\xF0\x9F\x98\x80", "?", "?"},  // outside the BMP
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Utf8ToAnsi(r.utf8), r.ansi) << r.utf8;
    EXPECT_EQ(Utf8ToOem(r.utf8), r.oem) << r.utf8;
  }
  EXPECT_EQ(AnsiToUtf8("\x81"), "\xEF\xBF\xBD");
  EXPECT_EQ(UnicodeToAnsi(0xFFFD), -1);
}

TEST(AnsiCase, UpperAndLowerTablesMatchTheLettersOf1252) {
  locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!loc) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    char32_t c = AnsiToUnicode(uint8_t(b));
    int up = UnicodeToAnsi(char32_t(towupper_l(wint_t(c), loc)));
    int lo = UnicodeToAnsi(char32_t(towlower_l(wint_t(c), loc)));
    EXPECT_EQ(AnsiUpper(uint8_t(b)), c == 0xFFFD || up < 0 ? b : up) << "byte " << b;
    EXPECT_EQ(AnsiLower(uint8_t(b)), c == 0xFFFD || lo < 0 ? b : lo) << "byte " << b;
  }
  freelocale(loc);
  // The cases that matter most, spelled out.
  EXPECT_EQ(AnsiUpperCase("\x9A\x9C\x9E\xFF\xE0\xFE\xF7\xDF"), "\x8A\x8C\x8E\x9F\xC0\xDE\xF7\xDF");
  EXPECT_EQ(AnsiLowerCase("\x8A\x8C\x8E\x9F\xC0\xDE\xD7\xDF"), "\x9A\x9C\x9E\xFF\xE0\xFE\xD7\xDF");
}

TEST(AnsiCase, CompareFoldsBothSides) {
  EXPECT_EQ(AnsiCompareNoCase("M\xFC"
                              "ller",
                              "M\xDC"
                              "LLER"),
            0);
  EXPECT_LT(AnsiCompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(AnsiCompareNoCase("b", "A"), 0);
  EXPECT_LT(AnsiCompareNoCase("ab", "AB "), 0);
  EXPECT_GT(AnsiCompareNoCase("\xE9", "Z"), 0);  // é sorts after the ASCII letters by byte
}

// Text from outside shown on a terminal or in a box: nothing in it can
// steer the terminal (an escape sequence, a C1 control in UTF-8, a stray
// byte), and a long text is cut where a character or an escape ends.
TEST(EscapeUnprintable, ControlsAndStrayBytesAreEscapedAndLongTextIsCut) {
  const struct {
    std::string in;
    size_t limit;
    std::string out;
  } cases[] = {
      {"plain \xc3\xa9t\xc3\xa9", std::string::npos, "plain \xc3\xa9t\xc3\xa9"},
      {"\x1b]0;TITLE\x07 next", std::string::npos, "\\x1b]0;TITLE\\x07 next"},
      {"tab\tnl\nnul" + std::string(1, '\0') + "del\x7f", std::string::npos, "tab\\x09nl\\x0anul\\x00del\\x7f"},
      {"csi\xc2\x9b"
       "2J",
       std::string::npos, "csi\\xc2\\x9b2J"},                                 // U+009B in UTF-8
      {"raw\x9b\xff\xe2\x82", std::string::npos, "raw\\x9b\\xff\\xe2\\x82"},  // malformed
      {"\xc2\xa0nbsp", std::string::npos, "\xc2\xa0nbsp"},                    // U+00A0 is printable
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      {"ab\xc3\xa9\xc3\xa9", 5, "ab\xc3\xa9..."},  // not inside a character
      {"ab\x1b"
       "cd",
       5, "ab..."},  // not inside an escape
  };
  for (const auto& c : cases) EXPECT_EQ(plat::text::EscapeUnprintable(c.in, c.limit), c.out) << c.in;
}
