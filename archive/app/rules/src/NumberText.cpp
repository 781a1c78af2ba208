/*
 * Turns sizes and ratios into display text and matches file names against wildcard masks. One
 * process-wide NumberFormat, replaced through SetNumberFormat, supplies the separator and decimal
 * point that FormatThousands and SizeText use, so a change shows in every later call. Rounding is
 * done in 128-bit integers so that products such as a size times 10000 cannot overflow.
 */
#include "app/NumberText.h"

#include "SystemHelpers.h"
#include "app/Paths.h"
#include <cstdio>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace arvok {

using namespace detail;

namespace {

// A function-local static, built on first use and shared by every caller in the process.
NumberFormat& Format() {
  static NumberFormat f;
  return f;
}

}  // namespace

int CompressionRatio(int64_t uncompressed, int64_t compressed) {
  if (uncompressed < 1) return 100;
  // 100 * (u - c) / u, halves to even, exact in integers.
  __int128 num = (__int128)100 * (uncompressed - compressed);
  __int128 den = uncompressed;
  __int128 q = num / den, r = num % den;
  if (r < 0) r = -r;
  __int128 twice = 2 * r;
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0) ? -1 : 1;
  return int(q);
}

void SetNumberFormat(const NumberFormat& format) { Format() = format; }

// Works on the magnitude as unsigned, so even the most negative value negates. Example: 1234567
// has 7 digits; a separator follows the digits that have 6 and 3 digits left, giving 1,234,567
// with a comma separator.
std::string FormatThousands(int64_t value) {
  const bool neg = value < 0;
  uint64_t v = neg ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  std::string digits = std::to_string(v);
  std::string out;
  int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[size_t(i)];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += Format().thousandsSeparator;
  }
  return neg ? "-" + out : out;
}

// Example: 1536 is at least 1024, so KB; 15360000 / 1024 is exactly 15000, so cents is 150, shown
// as 1, the decimal point, 50 KB. Any positive size under 0.01 of its unit is raised to 0.01.
std::string SizeText(int64_t size, bool bytesAllowed) {
  if (size < 1024 && bytesAllowed) return FormatThousands(size) + " bytes";
  const int64_t div = size >= 1048576 ? 1048576 : 1024;
  const char* unit = size >= 1048576 ? "MB" : "KB";
  // The value in fixed point with four decimals, to the nearest, halves to even.
  __int128 num = (__int128)size * 10000;
  __int128 q = num / div, r = num % div;
  if (r < 0) r = -r;
  if (2 * r > div || (2 * r == div && q % 2 != 0)) q += num < 0 ? -1 : 1;
  int64_t v = int64_t(q);
  if (v > 0 && v < 100) v = 100;
  if (v > 0) {
    int64_t cents = (v + 50) / 100;  // two decimals, halves away from zero
    char frac[3];
    std::snprintf(frac, sizeof frac, "%02d", int(cents % 100));
    return FormatThousands(cents / 100) + Format().decimalPoint + frac + " " + unit;
  }
  int64_t whole = (v - 5000) / 10000;  // v <= 0: to the nearest
  return FormatThousands(whole) + " " + unit;
}

// Matching ignores ASCII case. A literal run after a star is taken at its first occurrence at or
// after the current position, and a trailing star accepts whatever remains.
bool MatchesMask(const std::string& nameIn, const std::string& maskIn) {
  const std::string name = LowerAscii(nameIn), mask = LowerAscii(maskIn);
  if (mask == "*") return true;
  if (mask.find_first_of("*?") == std::string::npos) return name == mask;
  size_t pos = 0;
  bool star = false;
  size_t i = 0;
  while (i < mask.size()) {
    char c = mask[i];
    if (c == '?') {
      if (pos >= name.size()) return false;
      ++pos;
      ++i;
    } else if (c == '*') {
      star = true;
      ++i;
    } else {
      size_t end = mask.find_first_of("*?", i);
      if (end == std::string::npos) end = mask.size();
      const std::string lit = mask.substr(i, end - i);
      if (star) {
        size_t at = name.find(lit, pos);
        if (at == std::string::npos) return false;
        pos = at + lit.size();
      } else {
        if (name.compare(pos, lit.size(), lit) != 0) return false;
        pos += lit.size();
      }
      star = false;
      i = end;
    }
  }
  return star || pos == name.size();
}

}  // namespace arvok
