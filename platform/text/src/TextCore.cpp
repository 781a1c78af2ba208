/*
 * Implements the code page 437 and strict UTF-8 helpers. One 128-entry table serves both
 * directions of the code page mapping for bytes 0x80 and up. DecodeUtf8 is the single decoder:
 * IsValidUtf8 and EscapeUnprintable both step through text with it. AppendUtf8 encodes the other
 * way for Cp437ToUtf8.
 */
#include "platform/TextCore.h"

namespace plat::text {

namespace {

// Code page 437, bytes 0x80..0xFF.
constexpr char32_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

// Bytes below 0x80 are the same code points as in ASCII. Higher bytes index the table at b - 0x80.
char32_t Cp437ToUnicode(uint8_t b) { return b < 0x80 ? b : kOemHigh[b - 0x80]; }

// A linear search of the table. It returns 0x80 plus the index of the first match, or -1 when the
// code point is absent.
int UnicodeToCp437(char32_t c) {
  if (c < 0x80) return int(c);
  for (int i = 0; i < 128; ++i)
    if (kOemHigh[i] == c) return 0x80 + i;
  return -1;
}

// i must be below s.size(). Example: "\xC3\xBC" is a 2-byte sequence with c = 0x03, and (0x03 <<
// 6) | 0x3C gives 0xFC. Lead bytes 0xC0 and 0xC1 are excluded because they could only give
// overlong forms.
long DecodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = uint8_t(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return -1;
  }
  // A sequence cut short by the end of s, such as "a\xC3", fails and skips just the lead byte.
  if (i + size_t(len) > s.size()) {
    ++i;
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = uint8_t(s[i + size_t(k)]);
    // Advancing only one byte lets the next byte be decoded on its own. A stray lead byte
    // therefore never swallows a good character that follows it.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return -1;
  }
  i += size_t(len);
  return long(c);
}

// Picks the length from the range of the code point. For example, 0x20AC becomes 0xE2 0x82 0xAC.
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

// Empty text counts as valid.
bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();)
    if (DecodeUtf8(s, i) < 0) return false;
  return true;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string Cp437ToUtf8(std::string_view s) {
  std::string out;
  // Leaves extra room because bytes from 0x80 up become two or three UTF-8 bytes.
  out.reserve(s.size() + s.size() / 4);
  for (char ch : s) AppendUtf8(out, Cp437ToUnicode(uint8_t(ch)));
  return out;
}

namespace {

// Writes four characters per byte with lowercase hex digits, as in "\x1b".
void AppendEscaped(std::string& out, unsigned char b) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

}  // namespace

std::string EscapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) AppendEscaped(out, b);
    else out += ch;
  }
  return out;
}

// Each step decodes one character. A malformed byte (-1), a C0 control, DEL or a C1 control is
// escaped byte by byte, and anything else is copied whole. A piece is added only if it fits within
// limit as a whole, and the "..." is not counted. Example: "ab\x1bcd" with limit 5 gives "ab" (2
// bytes), then the 4-byte escape would reach 6, so the result is "ab...".
std::string EscapeUnprintable(std::string_view s, size_t limit) {
  std::string out, piece;
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const long c = DecodeUtf8(s, i);
    piece.clear();
    // U+009B arrives as "\xC2\x9B", so both of its bytes are escaped, giving "\xc2\x9b".
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f))
      for (size_t k = start; k < i; ++k) AppendEscaped(piece, static_cast<unsigned char>(s[k]));
    else piece.assign(s.substr(start, i - start));
    if (out.size() + piece.size() > limit) return out + "...";
    out += piece;
  }
  return out;
}

}  // namespace plat::text
