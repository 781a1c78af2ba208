/*
 * Text helpers for strings that act as fixed-size, blank- or NUL-padded buffers: a substring test,
 * a search-and-replace, and reading one of two names split by chr(1) from a line. When case is
 * ignored, bytes are compared through plat::AnsiUpper, and Find keeps that mapping in a 256-entry
 * table built once. Results follow flag conventions: IsSubstr gives -1 for a match and 0
 * otherwise, ReplaceSubstr gives the new length or 0, and the name readers give 0 or -1. The
 * buffer's size sets how much room a result has.
 */
#include "qivlib/TextOps.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qivlib {

int16_t FormatStringIn(std::string&, int16_t) { return 0; }
int16_t FormatStringOut(std::string&, int16_t) { return 0; }

namespace {

bool SameChar(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  return plat::AnsiUpper(uint8_t(a)) == plat::AnsiUpper(uint8_t(b));
}

// The upper-casing table as an array, so the search loop makes no calls.
const std::array<uint8_t, 256>& UpperTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = plat::AnsiUpper(uint8_t(i));
    return t;
  }();
  return table;
}

// Position of pattern in text at or after from, or npos.
size_t Find(const std::string& text, const std::string& pattern, size_t from, bool caseSensitive) {
  // An empty pattern matches at from itself, even when from equals the text's length.
  if (pattern.empty()) return from <= text.size() ? from : std::string::npos;
  // This guard keeps text.size() - pattern.size() from wrapping below zero and makes sure the scan
  // below starts at or before last.
  if (text.size() < pattern.size() || from > text.size() - pattern.size()) return std::string::npos;
  if (caseSensitive) return text.find(pattern, from);
  const auto& up = UpperTable();
  std::string p(pattern);
  for (char& c : p) c = char(up[uint8_t(c)]);
  const size_t m = p.size(), last = text.size() - m;
  const uint8_t first = uint8_t(p[0]);
  for (size_t i = from; i <= last; ++i) {
    if (up[uint8_t(text[i])] != first) continue;
    size_t k = 1;
    while (k < m && up[uint8_t(text[i + k])] == uint8_t(p[k])) ++k;
    if (k == m) return i;
  }
  return std::string::npos;
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// which 0: the sound name (before the separator), 1: the picture name.
int16_t AttachmentName(const std::string& line, std::string& buffer, int which) {
  const size_t room = buffer.size();
  // The buffer is blanked to its own length first, so any failure leaves it all blanks.
  buffer.assign(room, ' ');
  const std::string text = TrimRight(line);
  const size_t sep = text.find('\x01');
  if (sep == std::string::npos) return -1;
  std::string name = which == 0 ? text.substr(0, sep) : text.substr(sep + 1);
  name = TrimRight(name);
  // A name longer than the buffer is refused, not cut.
  if (name.empty() || name.size() > room) return -1;
  buffer.replace(0, name.size(), name);
  return 0;
}

}  // namespace

int16_t IsSubstr(const std::string& pattern, const std::string& text, int16_t caseSensitive, int16_t atStart) {
  const bool cs = caseSensitive != 0;
  // With atStart set, only the prefix is compared, byte by byte.
  if (atStart != 0) {
    if (pattern.size() > text.size()) return 0;
    for (size_t i = 0; i < pattern.size(); ++i)
      if (!SameChar(pattern[i], text[i], cs)) return 0;
    return -1;
  }
  return Find(text, pattern, 0, cs) != std::string::npos ? -1 : 0;
}

int16_t ReplaceSubstr(const std::string& search, const std::string& replacement, std::string& buffer,
                      int16_t caseSensitive) {
  if (search.empty()) return 0;
  const bool cs = caseSensitive != 0;
  // The buffer is read as a C string up to its first NUL, or whole if it has none.
  const size_t end = buffer.find('\0');
  const std::string text = buffer.substr(0, end);
  // The room is capped at the int16_t maximum so the returned length fits.
  const size_t room = std::min<size_t>(buffer.size(), std::numeric_limits<int16_t>::max());

  std::string out;
  size_t pos = 0;
  bool replaced = false;
  // Hits are taken without overlap, and the scan resumes after each one. For example, search "ab",
  // replacement "x", text "abab" and room 10 give "xx" and a result of 2.
  while (out.size() < room) {
    const size_t hit = Find(text, search, pos, cs);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(replacement);
    pos = hit + search.size();
    replaced = true;
  }
  if (!replaced) return 0;
  if (out.size() < room) out.append(text, pos, std::string::npos);
  if (out.size() > room) out.resize(room);
  // The buffer is zeroed before the copy, so any bytes past the new text stay NUL.
  std::fill(buffer.begin(), buffer.end(), '\0');
  buffer.replace(0, out.size(), out);
  return int16_t(out.size());
}

int16_t GetWAVName(const std::string& line, std::string& buffer) { return AttachmentName(line, buffer, 0); }
int16_t GetBMPName(const std::string& line, std::string& buffer) { return AttachmentName(line, buffer, 1); }

}  // namespace qivlib
