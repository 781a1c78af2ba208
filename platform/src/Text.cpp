#include "platform/Text.h"

#include <array>

namespace plat {

namespace {

constexpr char32_t kNone = 0xFFFD;

// Windows-1252, bytes 0x80..0x9F; 0xA0..0xFF are the same as Latin-1.
constexpr char32_t kAnsiHigh[32] = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNone,  0x017D, kNone,
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,
};

// Code page 437, bytes 0x80..0xFF.
constexpr char32_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i,
// or returns -1 and advances by one byte for a malformed sequence.
long DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = uint8_t(s[i]);
  if (b0 < 0x80) { ++i; return b0; }
  int len;
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; c = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; c = b0 & 0x0F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; c = b0 & 0x07; }
  else { ++i; return -1; }
  if (i + len > s.size()) { ++i; return -1; }
  for (int k = 1; k < len; ++k) {
    const auto b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) { ++i; return -1; }
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += len;
  return long(c);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

template <typename ToUni>
std::string PageToUtf8(std::string_view in, ToUni toUni) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  for (char ch : in) AppendUtf8(out, toUni(uint8_t(ch)));
  return out;
}

template <typename FromUni>
std::string Utf8ToPage(std::string_view in, FromUni fromUni) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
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

char32_t OemToUnicode(uint8_t b) { return b < 0x80 ? b : kOemHigh[b - 0x80]; }

int UnicodeToAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  if (c == kNone) return -1;
  return Reverse(kAnsiHigh, 32, 0x80, c);
}

int UnicodeToOem(char32_t c) {
  if (c < 0x80) return int(c);
  return Reverse(kOemHigh, 128, 0x80, c);
}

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
    int d = int(t[uint8_t(a[i])]) - int(t[uint8_t(b[i])]);
    if (d) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace plat
