#pragma once
// Little-endian integers, MBF singles and code-page texts inside byte
// buffers of the catalog files.
#include "platform/Text.h"
#include "qivlib/Mbf.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qiv::bytes {

inline int16_t GetInt16(const std::string& b, size_t off) {
  return int16_t(uint16_t(uint8_t(b[off])) | uint16_t(uint16_t(uint8_t(b[off + 1])) << 8));
}
inline void PutInt16(std::string& b, size_t off, int16_t v) {
  b[off] = char(uint16_t(v) & 0xFF);
  b[off + 1] = char((uint16_t(v) >> 8) & 0xFF);
}
inline float GetMbf(const std::string& b, size_t off) {
  return qivlib::MbfToFloat(reinterpret_cast<const unsigned char*>(b.data() + off));
}
// A value MBF cannot hold (never one the catalog manager makes) is stored as 0.
inline void PutMbf(std::string& b, size_t off, float v) {
  unsigned char m[4] = {0, 0, 0, 0};
  if (!qivlib::FloatToMbf(v, m)) m[0] = m[1] = m[2] = m[3] = 0;
  b.replace(off, 4, reinterpret_cast<const char*>(m), 4);
}

// The old system's OEM/ANSI conversion: bytes below 128 are the same in
// both pages; a character the other page cannot hold becomes "?".
inline std::string OemToAnsi(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (uint8_t(c) < 0x80) continue;
    const int a = plat::UnicodeToAnsi(plat::OemToUnicode(uint8_t(c)));
    c = a < 0 ? '?' : char(a);
  }
  return out;
}
inline std::string AnsiToOem(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (uint8_t(c) < 0x80) continue;
    const int o = plat::UnicodeToOem(plat::AnsiToUnicode(uint8_t(c)));
    c = o < 0 ? '?' : char(o);
  }
  return out;
}

// text in width blanks, overwritten from the left (cut to width).
inline std::string Fixed(std::string_view text, size_t width) {
  std::string out(width, ' ');
  out.replace(0, std::min(width, text.size()), text.substr(0, std::min(width, text.size())));
  return out;
}

inline std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

}  // namespace qiv::bytes
