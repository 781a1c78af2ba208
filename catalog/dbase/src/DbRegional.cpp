// The regional date settings and the clock, from the user's Linux locale.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"

#include "platform/Text.h"

#include <cctype>
#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>

namespace DBFENG {

namespace {

// strftime's date format as a short-date pattern of day, month and year
// letters ("%d.%m.%Y" -> "dd.MM.yyyy").
std::string PatternOf(const char* fmt) {
  // Walks the strftime format one character at a time. Plain characters and a lone trailing '%'
  // are copied as they are. Each known conversion becomes its pattern letters, and any other
  // conversion, such as %a, is dropped. Tracing "%d.%m.%Y": "dd", then ".", then "MM", then ".",
  // then "yyyy".
  std::string out;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    // The E and O modifiers only pick alternative forms, so they are skipped. A modifier at the
    // very end of the string ends the pattern.
    if (*p == 'E' || *p == 'O') {
      if (!p[1]) break;
      ++p;
    }
    switch (*p) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'b':
      case 'h': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'D': out += "MM/dd/yy"; break;
      case 'F': out += "yyyy-MM-dd"; break;
      case '%': out += '%'; break;
      default: break;
    }
  }
  return out;
}

}  // namespace

DbRegional DbLocaleRegional() {
  DbRegional r;
  // Uses the time and character settings of the user's environment, then falls back to "C". If
  // neither can be made, the default DbRegional is returned.
  locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", locale_t(0));
  if (!loc) loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", locale_t(0));
  if (!loc) return r;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
  auto text = [&](nl_item item) {
    const std::string s = nl_langinfo_l(item, loc);
    return utf8 ? plat::Utf8ToAnsi(s) : s;
  };
  r.shortDatePattern = PatternOf(nl_langinfo_l(D_FMT, loc));
  // The separator is the first non-letter in the pattern: "dd.MM.yyyy" gives ".", "MM/dd/yy" gives
  // "/". A pattern with none keeps the default.
  for (char c : r.shortDatePattern) {
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      r.dateSeparator = std::string(1, c);
      break;
    }
  }
  static const nl_item months[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                   MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item days[] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  // nl_langinfo_l strings belong to the locale, so each is copied into a std::string before
  // freelocale below.
  for (size_t i = 0; i < 12; ++i) r.monthNames[i] = text(months[i]);
  for (size_t i = 0; i < 7; ++i) r.dayNames[i] = text(days[i]);
  freelocale(loc);
  return r;
}

DbDateTime DbSystemClock() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar values.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace DBFENG
