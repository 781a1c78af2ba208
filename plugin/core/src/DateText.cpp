/*
 * Gives the local wall-clock time split into fields and writes it out as text after a pattern of
 * percent codes. FormatDate walks the pattern left to right, copying plain characters and
 * replacing each code with a field of the DateTime it is given, which LocalNow or a caller fills.
 */
#include "glimra/Core.h"

#include <ctime>

namespace glimra {

DateTime LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r counts years from 1900 and months from 0, hence the corrections below; dayOfWeek
  // keeps tm_wday, 0 for Sunday.
  localtime_r(&now, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.dayOfWeek = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

namespace {
// Pads only one-digit values to two characters: 5 with ' ' gives " 5", with '0' gives "05"; 12
// stays "12".
std::string Width2(int v, char pad) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), pad);
  return s;
}
}  // namespace

std::string FormatDate(std::string_view p, const DateTime& t) {
  std::string out;
  out.reserve(p.size() + 16);
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // Reading past the end gives '\0', so a "%" at the very end falls to the default case and is
    // dropped.
    char n = i + 1 < p.size() ? p[i + 1] : '\0';
    char n2 = i + 2 < p.size() ? p[i + 2] : '\0';
    switch (n) {
      case 'y':
        out += std::to_string(t.year);
        i += 2;
        break;
      case 'm':
        // "%mo" is tried before "%m": with minute 7 and month 3, "%mo %m" becomes "3  7".
        if (n2 == 'o') {
          out += std::to_string(t.month);
          i += 3;
        } else {
          out += Width2(t.minute, ' ');
          i += 2;
        }
        break;
      case 'd':
        if (n2 == 'w') {
          out += std::to_string(t.dayOfWeek);
          i += 3;
        } else {
          out += std::to_string(t.day);
          i += 2;
        }
        break;
      case 'w':
        out += std::to_string(t.dayOfWeek);
        i += 2;
        break;
      case 'h':
        out += Width2(t.hour, ' ');
        i += 2;
        break;
      case 's':
        out += Width2(t.second, '0');
        i += 2;
        break;
      default:
        // Not a code: the "%" goes, the next character is read as usual.
        i += 1;
        break;
    }
  }
  return out;
}

}  // namespace glimra
