/*
 * Converts between UTF-8 and two single-byte code pages, and maps case for the ANSI page. The ANSI
 * page uses a 32-entry table for bytes 0x80..0x9F and maps every other byte to itself, while the
 * OEM page defers to the CP437 helpers in text. Both directions go through generic loops that
 * handle one character at a time. Case tables are built at compile time.
 */
#include "platform/Text.h"

#include "platform/TextCore.h"

#include <array>

namespace plat {

namespace {

// Fills table slots that have no mapping; UnicodeToAnsi answers -1 for it, so no byte encodes it.
constexpr char32_t kNone = 0xFFFD;

// Windows-1252, bytes 0x80..0x9F; 0xA0..0xFF are the same as Latin-1.
constexpr char32_t kAnsiHigh[32] = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, kNone,  0x017D, kNone,  kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,
};

// A linear search of the table; -1 when c is absent.
int Reverse(const char32_t* high, int count, int firstByte, char32_t c) {
  for (int i = 0; i < count; ++i)
    if (high[i] == c) return firstByte + i;
  return -1;
}

struct CaseTables {
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
};

constexpr CaseTables MakeCases() {
  CaseTables t;
  for (int i = 0; i < 256; ++i) t.upper[i] = t.lower[i] = uint8_t(i);
  // Sets both directions at once, so the upper and lower tables stay inverse for every paired
  // byte.
  auto pair = [&t](int lo, int up) {
    t.upper[lo] = uint8_t(up);
    t.lower[up] = uint8_t(lo);
  };
  for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
  pair(0x9A, 0x8A);  // š Š
  pair(0x9C, 0x8C);  // œ Œ
  pair(0x9E, 0x8E);  // ž Ž
  pair(0xFF, 0x9F);  // ÿ Ÿ
  for (int c = 0xE0; c <= 0xFE; ++c)
    if (c != 0xF7) pair(c, c - 32);  // à..þ, but ÷ and × are no letters
  // ß (0xDF) has no single-byte capital and stays as it is.
  return t;
}

constexpr CaseTables kCases = MakeCases();
const CaseTables& Cases() { return kCases; }

using text::AppendUtf8;
using text::DecodeUtf8;

template <typename ToUni>
std::string PageToUtf8(std::string_view in, ToUni toUni) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  // Every byte maps to one code point, with no failure path.
  for (char ch : in) AppendUtf8(out, toUni(uint8_t(ch)));
  return out;
}

template <typename FromUni>
std::string Utf8ToPage(std::string_view in, FromUni fromUni) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    // DecodeUtf8 advances i itself; a negative result and a character the page lacks both become
    // '?'.
    long c = DecodeUtf8(in, i);
    int b = c < 0 ? -1 : fromUni(char32_t(c));
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

}  // namespace

char32_t AnsiToUnicode(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kAnsiHigh[b - 0x80];
  return b;
}

char32_t OemToUnicode(uint8_t b) { return text::Cp437ToUnicode(b); }

int UnicodeToAnsi(char32_t c) {
  // ASCII and 0xA0..0xFF map to the same byte; only the remaining range needs the table.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  if (c == kNone) return -1;
  return Reverse(kAnsiHigh, 32, 0x80, c);
}

int UnicodeToOem(char32_t c) { return text::UnicodeToCp437(c); }

std::string AnsiToUtf8(std::string_view ansi) { return PageToUtf8(ansi, AnsiToUnicode); }
std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToPage(utf8, UnicodeToAnsi); }
std::string OemToUtf8(std::string_view oem) { return PageToUtf8(oem, OemToUnicode); }
std::string Utf8ToOem(std::string_view utf8) { return Utf8ToPage(utf8, UnicodeToOem); }

uint8_t AnsiUpper(uint8_t b) { return Cases().upper[b]; }
uint8_t AnsiLower(uint8_t b) { return Cases().lower[b]; }

std::string AnsiUpperCase(std::string_view s) {
  const auto& t = Cases().upper;
  std::string out(s);
  for (auto& ch : out) ch = char(t[uint8_t(ch)]);
  return out;
}

std::string AnsiLowerCase(std::string_view s) {
  const auto& t = Cases().lower;
  std::string out(s);
  for (auto& ch : out) ch = char(t[uint8_t(ch)]);
  return out;
}

int AnsiCompareNoCase(std::string_view a, std::string_view b) {
  const auto& t = Cases().upper;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Both sides fold to upper case, so the sign follows the upper-case byte order; e.g. "abc"
    // against "ABD" gives 'C' - 'D' = -1.
    int d = int(t[uint8_t(a[i])]) - int(t[uint8_t(b[i])]);
    if (d) return d;
  }
  // With equal prefixes, the shorter string sorts first.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace plat
