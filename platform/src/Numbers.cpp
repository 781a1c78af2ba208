#include "platform/Numbers.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text of v with at most `digits` significant digits in the stored
// form. The general format picks plain digits for decimal exponents from
// -4 up to digits - 1 and the exponent form otherwise, and drops trailing
// zeros; to_chars is used because it ignores the process locale.
std::string ToText(double v, int digits) {
  if (v == 0) return "0";  // also -0
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  std::string s(buf, r.ptr);
  for (auto& c : s)
    if (c == 'e') c = 'E';
  // No zero before the point: "0.5" -> ".5", "-0.5" -> "-.5".
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

}  // namespace

double Val(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };
  // Collect the number without its blanks, then convert it in one step so
  // the result is the correctly rounded double of the digits read.
  std::string num;
  skipBlanks();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') num += '-';
    ++i;
  }
  bool digits = false, point = false;
  for (;; ++i) {
    skipBlanks();
    if (i >= n) break;
    const char c = text[i];
    if (IsDigit(c)) {
      num += c;
      digits = true;
    } else if (c == '.' && !point) {
      num += '.';
      point = true;
    } else break;
  }
  if (!digits) return 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    while (j < n && IsBlank(text[j])) ++j;
    if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    bool expDigits = false;
    for (; j < n; ++j) {
      if (IsBlank(text[j])) continue;
      if (!IsDigit(text[j])) break;
      // Beyond a few digits the exponent only over- or underflows; keep the
      // text short so a huge run of digits costs nothing.
      expDigits = true;
      if (text[j] == '0' && (exp.back() < '0' || exp.back() > '9')) continue;  // leading zeros
      if (exp.size() < 12) exp += text[j];
    }
    if (expDigits) num += (exp.back() >= '0' && exp.back() <= '9') ? exp : "e0";
  }
  double v = 0;
  const char* b = num.data();
  const char* e = b + num.size();
  bool neg = *b == '-';
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: an overflow reads as the largest
    // magnitude, an underflow as zero.
    bool tiny = num.find("e-") != std::string::npos;
    if (tiny) return neg ? -0.0 : 0.0;
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (r.ec != std::errc()) return 0;
  return v;
}

double RoundHalfEven(double v) {
  const int old = std::fegetround();
  if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(v);
  if (old != FE_TONEAREST) std::fesetround(old);
  return r;
}

std::string SingleToText(float v) { return ToText(double(v), 7); }
std::string DoubleToText(double v) { return ToText(v, 15); }

std::string StrSingle(float v) {
  std::string s = SingleToText(v);
  return s[0] == '-' ? s : " " + s;
}

std::string StrDouble(double v) {
  std::string s = DoubleToText(v);
  return s[0] == '-' ? s : " " + s;
}

bool FitsInt16(double v) {
  const double r = RoundHalfEven(v);
  return r >= -32768.0 && r <= 32767.0;  // false for NaN too
}

bool ToInt16(double v, int16_t& out) {
  const double r = RoundHalfEven(v);
  if (!(r >= -32768.0 && r <= 32767.0)) return false;
  out = int16_t(r);
  return true;
}

bool ToInt32(double v, int32_t& out) {
  const double r = RoundHalfEven(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = int32_t(r);
  return true;
}

}  // namespace plat
