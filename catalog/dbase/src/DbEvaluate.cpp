// The expression evaluator, the arithmetic expressions and the number test,
// the field reader and the error texts.
#include "dbase/DBFENG.h"
#include "dbase/DBFENGTesting.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace DBFENG {

namespace {

// The three delimiter bytes of a compiled macro: an operation's code byte is followed by kOpen,
// its arguments are split by kSep and it ends with kClose. Parse reads this form and Serialize
// writes it back.
constexpr unsigned char kOpen = 254, kSep = 253, kClose = 255;
// Repeat and pad counts of the string operations are held to this many
// characters, so a macro cannot ask for gigabytes.
constexpr int64_t kMaxRepeat = 65535;

// Every number the evaluator produces goes through this one conversion. DbIsNumber, IsNumberText,
// RightLength and Calc's final check all measure a text against it, so it is also the only form
// those tests accept as a number.
std::string NumText(double v) { return plat::DoubleToText(v); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A count, position, width or character code: rounded half to even and
// held within a range any text here can use.
int64_t Whole(double v) {
  // NaN becomes 0 and the clamp to ±1e12 keeps the conversion to int64_t defined. Rounding is half
  // to even: 2.5 gives 2, 3.5 gives 4.
  if (std::isnan(v)) return 0;
  v = plat::RoundHalfEven(v);
  if (v > 1e12) return int64_t(1e12);
  if (v < -1e12) return -int64_t(1e12);
  return int64_t(v);
}

// Only blanks (' ') are removed; tabs and other spacing stay.
std::string Trim(const std::string& s, bool left, bool right) {
  size_t a = 0, b = s.size();
  if (left)
    while (a < b && s[a] == ' ') ++a;
  if (right)
    while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

// ---- Number test and arithmetic -----------------------------------------

int16_t DbMacroLength(const std::string& text) {
  // The first byte is the macro's whole length, so a macro is at most 255 bytes long. DbEvaluate
  // passes the first two bytes, but only the first is read.
  if (text.empty()) return 32;
  return int16_t(static_cast<unsigned char>(text[0]));
}

// The engine's number test, used by Compare among others. Empty text is the only input that sets
// err.
int16_t DbIsNumber(const std::string& text, int16_t& err) {
  if (text.empty()) {
    err = dberr::InvalidProcedureCall;
    return 0;
  }
  err = 0;
  const double v = plat::Val(text);
  // A value of zero or less counts only when the text starts with '0'. So "0" passes, while "-5"
  // and any text Val reads as 0 fail; this test never accepts a negative number.
  if (v <= 0 && text[0] != '0') return 0;
  // Lengths are compared, not characters: after trimming, the text must be exactly as long as the
  // value's own text.
  return NumText(v).size() == Trim(text, true, true).size() ? -1 : 0;
}

namespace {

// Thrown anywhere inside Calc and caught only by DbCalcExpression, which turns the code into err
// and returns 0.
struct CalcFail {
  int16_t code;
};

// True only for the value's own text, optionally preceded by '+'. Calc uses it to take a plain
// number in parentheses, or a whole expression, without evaluating it.
bool IsNumberText(const std::string& w) {
  const std::string t = NumText(plat::Val(w));
  return w == t || w == "+" + t;
}

// Any step that yields infinity or NaN ends the calculation with Overflow (6).
double Check(double v) {
  if (!std::isfinite(v)) throw CalcFail{dberr::Overflow};
  return v;
}

// Start of the operand that ends right before position p.
size_t LeftStart(const std::string& w, size_t p) {
  // Walks back over digits, '.', signs and at most one D/E exponent letter. A sign right after a
  // digit or '.' is the previous operator, so the operand starts after it. Example "5-3*2" at the
  // '*': the operand is "3". Example "2E-3*4": the sign belongs to the exponent, so the operand is
  // "2E-3".
  bool flag = false, de = true;
  for (size_t k = p; k-- > 0;) {
    const char c = w[k];
    const bool sign = c == '+' || c == '-';
    const bool inSet = IsDigit(c) || c == '.' || sign || (de && (c == 'D' || c == 'E'));
    if (!inSet) return k + 1;
    if (sign) {
      if (k >= 1 && !flag) {
        if (IsDigit(w[k - 1]) || w[k - 1] == '.') return k + 1;
        flag = true;
        continue;
      }
      return flag ? k + 1 : k;
    }
    if (c == 'D' || c == 'E') {
      flag = false;
      de = false;
      continue;
    }
  }
  return 0;
}

// Length of the operand that starts at position p; value is what the text
// from p reads as.
size_t RightLength(const std::string& w, size_t p, double& value) {
  // The whole rest counts when it is exactly one number. Otherwise the scan takes an optional sign
  // that must agree with the value's sign (so a sign on a value read as zero gives length 0), then
  // digits, one '.', and one exponent letter with an optional sign. For "4+1" the length is 1.
  const std::string r = w.substr(p);
  value = plat::Val(r);
  if (r == NumText(value)) return r.size();
  size_t i = 0;
  if (!r.empty() && (r[0] == '+' || r[0] == '-')) {
    const bool agrees = (r[0] == '+' && value > 0) || (r[0] == '-' && value < 0);
    if (!agrees) return 0;
    i = 1;
  }
  bool dot = false, exp = false;
  while (i < r.size()) {
    const char c = r[i];
    if (IsDigit(c)) ++i;
    else if (c == '.' && !dot) {
      dot = true;
      ++i;
    } else if ((c == 'D' || c == 'E') && !exp) {
      exp = true;
      ++i;
      if (i < r.size() && (r[i] == '+' || r[i] == '-')) ++i;
    } else break;
  }
  return i;
}

double Calc(std::string w, int depth) {
  if (depth > 200) throw CalcFail{dberr::OutOfStackSpace};
  w.erase(std::remove(w.begin(), w.end(), ' '), w.end());

  // Parentheses, left to right.
  for (size_t from = 0;;) {
    // Each '(' is paired with its ')' by counting the inner opens. A plain number inside replaces
    // the group directly; anything else is computed by a recursive call. Example "(2+3)*4" becomes
    // "5*4". The search resumes just after the replacement.
    const size_t p = w.find('(', from);
    if (p == std::string::npos) break;
    size_t q = std::string::npos;
    int open = 0;
    for (size_t k = p + 1; k < w.size(); ++k) {
      if (w[k] == '(') ++open;
      else if (w[k] == ')') {
        if (open == 0) {
          q = k;
          break;
        }
        --open;
      }
    }
    // A '(' with no matching ')' gives 5.
    if (q == std::string::npos) throw CalcFail{dberr::InvalidProcedureCall};
    const std::string inner = w.substr(p + 1, q - p - 1);
    const std::string t = NumText(plat::Val(inner));
    const std::string rep = (inner == t || inner == "+" + t) ? t : NumText(Calc(inner, depth + 1));
    w.replace(p, q - p + 1, rep);
    from = p + 1;
  }

  // Every round removes an operator; the bound only guards against a
  // text that keeps producing new ones.
  size_t rounds = 4 * w.size() + 16;
  // Returns true once the whole text is the result alone, which ends both operator passes.
  auto replace = [&](size_t start, size_t end, double v) {
    const std::string t = NumText(Check(v));
    w.replace(start, end - start, t);
    return w == t;
  };

  // A text that is already one number skips both passes.
  if (!IsNumberText(w)) {
    bool done = false;
    // Multiplication and division.
    while (!done) {
      // Every round removes one operator, so the bound (four times the length plus 16) only stops
      // a text that keeps producing new ones; it then fails with 134.
      if (rounds-- == 0) throw CalcFail{dberr::InvalidOperator};
      size_t p = std::string::npos, len = 1;
      // The leftmost of the four operators wins, so they share one precedence level and run left
      // to right: "8/2*3" gives 12.
      for (const char* op : {"*", "/", "\\", "MOD"}) {
        const size_t k = w.find(op);
        if (k != std::string::npos && k < p) {
          p = k;
          len = std::strlen(op);
        }
      }
      // When no operator is left, or one stands at the very end, the pass stops. A trailing
      // operator then fails the final check with 134.
      if (p == std::string::npos || p + len >= w.size()) break;
      // "*3" and similar texts give OperatorFirst (142).
      if (p == 0) throw CalcFail{dberr::OperatorFirst};
      const size_t start = LeftStart(w, p);
      const double l = plat::Val(w.substr(start, p - start));
      double r;
      const size_t rlen = RightLength(w, p + len, r);
      double v;
      const char op = w[p];
      if (op == '*') v = l * r;
      else if (op == '/') {
        if (r == 0) throw CalcFail{dberr::DivisionByZero};
        v = l / r;
      } else {
        const double a = plat::RoundHalfEven(l), b = plat::RoundHalfEven(r);
        if (b == 0) throw CalcFail{dberr::DivisionByZero};
        v = op == '\\' ? std::trunc(a / b) : std::fmod(a, b);
      }
      done = replace(start, p + len + rlen, v);
    }
    // Addition and subtraction.
    while (!done) {
      if (rounds-- == 0) throw CalcFail{dberr::InvalidOperator};
      size_t plus = std::string::npos, minus = std::string::npos;
      // A '+' at index 0, or right after D/E, is a sign and not an operator. A '-' counts as
      // subtraction only right after a digit, so after "2*-3" has become "-6" the leading '-'
      // stays a sign.
      for (size_t k = 1; k < w.size(); ++k)
        if (w[k] == '+' && w[k - 1] != 'D' && w[k - 1] != 'E') {
          plus = k;
          break;
        }
      for (size_t k = 1; k < w.size(); ++k)
        if (w[k] == '-' && IsDigit(w[k - 1])) {
          minus = k;
          break;
        }
      // A text that is a single negative number ends the pass before its own sign could be taken
      // for subtraction.
      if (!w.empty() && w[0] == '-' && NumText(plat::Val(w)).size() == w.size()) break;
      // The leftmost of + and - goes first: "10-2+3" gives 11.
      const size_t p = std::min(plus, minus);
      if (p == std::string::npos || p + 1 >= w.size()) break;
      const size_t start = LeftStart(w, p);
      const double l = plat::Val(w.substr(start, p - start));
      double r;
      const size_t rlen = RightLength(w, p + 1, r);
      done = replace(start, p + 1 + rlen, w[p] == '+' ? l + r : l - r);
    }
  }
  const double v = plat::Val(w);
  // Anything left over, such as a letter or an unused operator, makes the text longer than the
  // number it reads as, and the result is InvalidOperator (134).
  if (NumText(v).size() != w.size()) throw CalcFail{dberr::InvalidOperator};
  return v;
}

}  // namespace

// Example: "2 + 3*4" gives 14 with err 0. On any failure the result is 0 and err holds the code.
double DbCalcExpression(const std::string& expression, int16_t& err) {
  try {
    const double v = Calc(expression, 0);
    err = 0;
    return v;
  } catch (const CalcFail& f) {
    err = f.code;
    return 0;
  }
}

// ---- Dates ---------------------------------------------------------------

namespace {

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years outside 100..9999 are rejected. The day limit adds one only for February in a leap year,
  // so 1900-02-29 fails and 2000-02-29 passes.
  if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && Leap(y) ? 1 : 0);
}

// 0 = Sunday.
int Weekday(int y, int m, int d) {
  // Shifting January and February into the previous year starts each year in March, so leap days
  // fall at the year's end. The count is then days since 1970-01-01, a Thursday. Example
  // 2000-01-01: 10957 days, 10957 % 7 = 2, and (2+7+4) % 7 = 6, which is Saturday.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * unsigned(m + (m > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468;  // since 1970-01-01, a Thursday
  return int(((days % 7) + 7 + 4) % 7);
}

// The last two digits, zero-padded, also for negative values: 2024 gives "24" and -1 gives "99".
std::string Two(int v) {
  v = ((v % 100) + 100) % 100;
  return std::string{char('0' + v / 10), char('0' + v % 10)};
}

// Four zero-padded digits within 0..9999 (987 gives "0987"); anything else is written as plain
// decimal.
std::string Four(int v) {
  if (v < 0 || v > 9999) return std::to_string(v);
  return std::string{char('0' + v / 1000), char('0' + v / 100 % 10), char('0' + v / 10 % 10), char('0' + v % 10)};
}

// The value of a text of digits (the caller checked them).
int Digits(const std::string& s, size_t from, size_t n) {
  // The digits must already be checked: any other byte would still be added as its distance from
  // '0'.
  int v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Maps a style "A0" to "A15" to its pattern.
const char* StylePattern(const std::string& style) {
  static const char* const patterns[] = {"yyyymmdd",    "mm dd, yyyy", "dddd mm dd, yyyy", "dddd mm dd",
                                         "mm dd",       "dd mm, yyyy", "mm yyyy",          "mm/dd/yy",
                                         "mm dd, yyyy", "yy/mm/dd",    "mm-dd-yyyy",       "yy mm dd",
                                         "dd/mm/yy",    "dd mm yy",    "dd-mm-yy",         "mmmm dd, yyyy"};
  // The style must be 'A' followed by one or two digits.
  if (style.size() < 2 || style.size() > 3 || style[0] != 'A') return nullptr;
  int n = 0;
  for (size_t i = 1; i < style.size(); ++i) {
    if (!IsDigit(style[i])) return nullptr;
    n = n * 10 + (style[i] - '0');
  }
  // A leading zero is refused, so "A07" gives nullptr while "A7" gives "mm/dd/yy".
  if (style.size() == 3 && style[1] == '0') return nullptr;
  // Numbers above 15 have no pattern; DateText turns nullptr into InvalidDateStyle (149).
  return n <= 15 ? patterns[n] : nullptr;
}

// Renders a pattern. A run of four y, m or d gives the four-digit year, the regional month name or
// the weekday name. A run of two or three gives two digits and consumes only two letters, so a
// third 'm' is copied as it is. A single letter is copied, and '/' becomes the regional separator.
// Example: "mm/dd/yy" for 1999-12-25 with separator "." gives "12.25.99".
std::string RenderDate(const char* pattern, int y, int m, int d) {
  const auto& st = DbState();
  std::string out;
  const char* p = pattern;
  // Length of the run of c at p (up to 4).
  auto run = [&](char c) {
    size_t n = 0;
    while (n < 4 && p[n] == c) ++n;
    return n;
  };
  while (*p) {
    const size_t n = (*p == 'y' || *p == 'm' || *p == 'd') ? run(*p) : 0;
    if (*p == 'y' && n >= 2) {
      out += n == 4 ? Four(y) : Two(y);
      p += n == 4 ? 4 : 2;
    } else if (*p == 'm' && n >= 2) {
      out += n == 4 ? st.MonthNames[size_t(m - 1)] : Two(m);
      p += n == 4 ? 4 : 2;
    } else if (*p == 'd' && n >= 2) {
      out += n == 4 ? st.DayNames[size_t(Weekday(y, m, d))] : Two(d);
      p += n == 4 ? 4 : 2;
    } else if (*p == '/') {
      out += st.DateSeparator;
      ++p;
    } else out += *p++;
  }
  return out;
}

bool AllDigits(const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

}  // namespace

// DbInit comes first so that DayFirst, the separator and the month names are loaded. Nothing is
// written to year, month or day unless a valid date is found.
bool DbParseDate(const std::string& text, int& year, int& month, int& day) {
  DbInit();
  const auto& st = DbState();
  const std::string t = Trim(text, true, true);
  // Eight digits are always read as year, month, day.
  if (t.size() == 8 && AllDigits(t)) {  // the stored form
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
    if (!ValidDate(y, m, d)) return false;
    year = y;
    month = m;
    day = d;
    return true;
  }
  std::vector<std::string> nums, words;
  std::vector<bool> order;  // true for a number, in text order
  // Splits the text into numbers of at most four digits and words of letters or bytes of 0x80 and
  // above. Blanks, / - . , and the regional separator are skipped; any other character rejects the
  // text.
  for (size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (IsDigit(char(c))) {
      size_t j = i;
      while (j < t.size() && IsDigit(t[j])) ++j;
      if (j - i > 4) return false;
      nums.push_back(t.substr(i, j - i));
      order.push_back(true);
      i = j;
    } else if (c == ' ' || c == '/' || c == '-' || c == '.' || c == ',' ||
               st.DateSeparator.find(char(c)) != std::string::npos) {
      ++i;
    } else if (c >= 0x80 || std::isalpha(c)) {
      size_t j = i;
      while (j < t.size() &&
             (static_cast<unsigned char>(t[j]) >= 0x80 || std::isalpha(static_cast<unsigned char>(t[j]))))
        ++j;
      words.push_back(t.substr(i, j - i));
      order.push_back(false);
      i = j;
    } else {
      return false;
    }
  }
  // Compares the word case-insensitively with each month's regional name and then its English
  // name. It matches the whole name or a prefix of at least three letters: "Dec" gives 12, "De"
  // gives 0.
  auto monthOf = [&](const std::string& w) {
    static const char* const english[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                          "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const std::string u = plat::AnsiUpperCase(w);
    for (int k = 0; k < 12; ++k) {
      const std::string full = plat::AnsiUpperCase(st.MonthNames[size_t(k)]);
      for (const std::string& name : {full, std::string(english[k])}) {
        if (name.empty()) continue;
        if (u == name || (u.size() >= 3 && name.compare(0, u.size(), u) == 0)) return k + 1;
      }
    }
    return 0;
  };
  // One or two digits pivot at 30: "29" gives 2029, "30" gives 1930, "5" gives 2005. Three or four
  // digits are taken as they are, and ValidDate later rejects years below 100.
  auto fullYear = [](const std::string& s) {
    int y = std::stoi(s);
    if (s.size() <= 2) y += y < 30 ? 2000 : 1900;
    return y;
  };
  int y = 0, m = 0, d = 0;
  // At most one word, the month, is allowed.
  if (words.size() > 1) return false;
  if (words.size() == 1) {
    m = monthOf(words[0]);
    if (m == 0 || nums.empty() || nums.size() > 2) return false;
    // With a month word and one number, that number is the day and the year is the clock's current
    // year: "Dec 25" is this year's 25 December.
    if (nums.size() == 1) {
      d = std::stoi(nums[0]);
      y = DbEnv().clock().year;
    } else if (nums[0].size() > 2) {  // 1999 Dec 25
      // A first number of three or four digits is the year; otherwise it is the day and the second
      // number is the year.
      y = fullYear(nums[0]);
      d = std::stoi(nums[1]);
    } else {
      d = std::stoi(nums[0]);
      y = fullYear(nums[1]);
    }
  } else if (nums.size() == 3) {
    // With three numbers, a long first number means year, month, day.
    if (nums[0].size() > 2) {
      y = fullYear(nums[0]);
      m = std::stoi(nums[1]);
      d = std::stoi(nums[2]);
    } else if (st.DayFirst) {
      // Otherwise DayFirst chooses the order: "03/04/05" is 3 April 2005 when DayFirst is set, and
      // 4 March 2005 when it is not.
      d = std::stoi(nums[0]);
      m = std::stoi(nums[1]);
      y = fullYear(nums[2]);
    } else {
      m = std::stoi(nums[0]);
      d = std::stoi(nums[1]);
      y = fullYear(nums[2]);
    }
  } else if (nums.size() == 2) {
    // Two numbers take the current year and follow the same DayFirst order.
    y = DbEnv().clock().year;
    if (st.DayFirst) {
      d = std::stoi(nums[0]);
      m = std::stoi(nums[1]);
    } else {
      m = std::stoi(nums[0]);
      d = std::stoi(nums[1]);
    }
  } else {
    return false;
  }
  // Out-of-range parts such as month 13 are caught only here.
  if (!ValidDate(y, m, d)) return false;
  year = y;
  month = m;
  day = d;
  return true;
}

// ---- The evaluator -------------------------------------------------------

namespace {

// Thrown by the operations under Run and caught in DbEvaluate, which reports its code as
// resultCode.
struct Fail {
  int16_t code;
};

// The compiled expression as a tree: an operation holds its arguments as
// pieces of text, separators and inner operations. Values computed from
// field data stay text and are never read as delimiters again.
struct Node {
  // The code byte read just before the node's kOpen. Field operands are 0; Run takes 1..45 except
  // 43.
  int op = -1;  // -1: the outer wrapper
  struct Item {
    int kind;
    std::string text;
    // For an operation item, the index of the child in the nodes vector.
    size_t child;
  };  // 0 text, 1 separator, 2 operation
  std::vector<Item> items;
  // Set once value holds the result. Serialize then writes the value in place of the coded
  // operation.
  bool done = false;
  std::string value;
};

std::string Serialize(const std::vector<Node>& nodes, size_t n);

// Rebuilds a node's contents. Finished children contribute their value; unfinished ones contribute
// their coded form.
std::string SerializeItems(const std::vector<Node>& nodes, const Node& node) {
  std::string s;
  for (const auto& it : node.items) {
    if (it.kind == 0) s += it.text;
    else if (it.kind == 1) s += char(kSep);
    else s += Serialize(nodes, it.child);
  }
  return s;
}

std::string Serialize(const std::vector<Node>& nodes, size_t n) {
  const Node& node = nodes[n];
  if (node.done) return node.value;
  std::string s;
  // The outer wrapper (op -1) writes no code byte, so its form is just kOpen, contents, kClose.
  if (node.op >= 0) s += char(node.op);
  s += char(kOpen);
  s += SerializeItems(nodes, node);
  s += char(kClose);
  return s;
}

// Splits a node's arguments: a, b, and c with any further separators.
std::array<std::string, 3> Arguments(const std::vector<Node>& nodes, const Node& node) {
  // The first two separators split the arguments into a, b and c. Any later separator is kept
  // inside c as a kSep byte, and missing arguments stay empty. A child adds its value, which has
  // been set because children close before their parent in Parse's order.
  std::array<std::string, 3> a;
  size_t k = 0;
  for (const auto& it : node.items) {
    if (it.kind == 1) {
      if (k < 2) {
        ++k;
        continue;
      }
      a[2] += char(kSep);
    } else if (it.kind == 0) {
      a[k] += it.text;
    } else {
      a[k] += nodes[it.child].value;
    }
  }
  return a;
}

// A code of 1..255 gives that byte; for example "48" pads with '0'. An argument whose value rounds
// to 0 pads with its own first character, and an empty argument or a code outside 0..255 gives
// 138.
char PadChar(const std::string& arg) {
  const int64_t code = Whole(plat::Val(arg));
  if (code == 0) {
    if (arg.empty()) throw Fail{dberr::MissingFunctionArgument};
    return arg[0];
  }
  if (code < 0 || code > 255) throw Fail{dberr::MissingFunctionArgument};
  return char(code);
}

// Negative counts give 138, and large ones are capped: 100000 becomes 65535.
int64_t Count(const std::string& arg) {
  const int64_t n = Whole(plat::Val(arg));
  if (n < 0) throw Fail{dberr::MissingFunctionArgument};
  return std::min(n, kMaxRepeat);
}

// A non-finite result gives 138 instead of a text.
std::string Number(double v) {
  if (!std::isfinite(v)) throw Fail{dberr::MissingFunctionArgument};
  return NumText(v);
}

// Searches for t in s from the 1-based position start and returns a 1-based position, or 0 when t
// is not found. A start below 1 gives 138, and an empty t is found at start itself. Example:
// InStr(2, "abcabc", "a") gives 4.
int64_t InStr(int64_t start, const std::string& s, const std::string& t) {
  if (start < 1) throw Fail{dberr::MissingFunctionArgument};
  if (s.empty()) return 0;
  if (start > int64_t(s.size())) return 0;
  if (t.empty()) return start;
  const size_t k = s.find(t, size_t(start - 1));
  return k == std::string::npos ? 0 : int64_t(k) + 1;
}

// Always MM-DD-YYYY from the installed clock, whatever the date style.
std::string Today() {
  const DbDateTime now = DbEnv().clock();
  return Two(now.month) + "-" + Two(now.day) + "-" + Four(now.year);
}

std::string DateText(const std::string& a, const std::string& b) {
  const auto& st = DbState();
  // a is the style, and an empty a takes the engine's DateStyle. b is a stored YYYYMMDD date, and
  // an empty b takes today's date.
  const std::string style = a.empty() ? st.DateStyle : a;
  int y, m, d;
  if (!b.empty()) {
    // After trimming, b must be exactly 8 characters (else 110). Its first eight bytes must then
    // be digits forming a valid date (else 146).
    if (Trim(b, true, true).size() != 8) throw Fail{dberr::InvalidFieldLength};
    if (!std::all_of(b.begin(), b.begin() + 8, IsDigit)) throw Fail{dberr::InvalidDateString};
    y = Digits(b, 0, 4);
    m = Digits(b, 4, 2);
    d = Digits(b, 6, 2);
    if (!ValidDate(y, m, d)) throw Fail{dberr::InvalidDateString};
  } else {
    const DbDateTime now = DbEnv().clock();
    y = now.year;
    m = now.month;
    d = now.day;
  }
  const char* pattern = StylePattern(plat::AnsiUpperCase(style));
  if (!pattern) throw Fail{dberr::InvalidDateStyle};
  std::string v = RenderDate(pattern, y, m, d);
  // Styles A11 and A13 put '.' at positions 2 and 5: A11 renders 1999-12-25 as "99.12.25". The
  // check uses the style as given, so only an upper-case 'A' matches it.
  if ((style == "A11" || style == "A13") && v.size() >= 6) {
    v[2] = '.';
    v[5] = '.';
  }
  return v;
}

// Right-aligns the number a in a field of b characters with c decimals. A width of 0 gives 134,
// and a negative width or negative decimals give 138.
std::string NumberFormat(const std::string& a, const std::string& b, const std::string& c) {
  const int64_t width = Whole(plat::Val(b));
  if (width == 0) throw Fail{dberr::InvalidOperator};
  if (width < 0) throw Fail{dberr::MissingFunctionArgument};
  const int64_t w = std::min(width, kMaxRepeat);
  const int64_t decimals = Whole(plat::Val(c));
  if (decimals < 0) throw Fail{dberr::MissingFunctionArgument};
  // Counts the non-blank characters before a's '.'. Without a '.', only the decimals count toward
  // the overflow test.
  int64_t digits = 0;
  if (const size_t dot = a.find('.'); dot != std::string::npos)
    digits = int64_t(std::count_if(a.begin(), a.begin() + ptrdiff_t(dot), [](char ch) { return ch != ' '; }));
  // If the digits and decimals fill the width, the field is all stars. Example: "123.456" with
  // width 6 and 2 decimals: 3 + 2 < 6, so the result is "123.46". With width 5 it is "*****".
  if (digits + decimals >= w) return std::string(size_t(w), '*');
  const double v = plat::Val(a);
  if (!std::isfinite(v)) throw Fail{dberr::MissingFunctionArgument};
  std::string t;
  if (decimals == 0) {
    t = NumText(v);
  } else {
    // The first call only measures; the buffer then gets room for the terminating NUL, which is
    // cut off again.
    const int n = std::snprintf(nullptr, 0, "%.*f", int(decimals), v);
    t.resize(size_t(n) + 1);
    std::snprintf(t.data(), t.size(), "%.*f", int(decimals), v);
    t.resize(size_t(n));
    // A leading zero is dropped: "0.50" becomes ".50" and "-0.50" becomes "-.50".
    if (t.rfind("0.", 0) == 0) t.erase(0, 1);
    else if (t.rfind("-0.", 0) == 0) t.erase(1, 1);
  }
  // A text still wider than the field, possible when there are no decimals or no '.', gives 138.
  if (int64_t(t.size()) > w) throw Fail{dberr::MissingFunctionArgument};
  return std::string(size_t(w) - t.size(), ' ') + t;
}

std::string Compare(int op, const std::string& a, const std::string& b) {
  int16_t e1 = 0, e2 = 0;
  // An empty operand makes DbIsNumber report 5, which is turned into InvalidOperator (134).
  const bool na = DbIsNumber(a, e1) != 0;
  const bool nb = DbIsNumber(b, e2) != 0;
  if (e1 || e2) throw Fail{dberr::InvalidOperator};
  int cmp;
  // Numbers compare by value only when both sides pass DbIsNumber, which refuses negatives. So
  // "10" > "9", while "-1" against "2" is compared byte by byte.
  if (na && nb) {
    const double x = plat::Val(a), y = plat::Val(b);
    cmp = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    cmp = a.compare(b);
    cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
  }
  bool r = false;
  // 3 is unequal, 4 greater or equal, 5 greater, 6 less, 7 less or equal, 8 equal; the answer is
  // "T" or "F".
  switch (op) {
    case 3: r = cmp != 0; break;
    case 4: r = cmp >= 0; break;
    case 5: r = cmp > 0; break;
    case 6: r = cmp < 0; break;
    case 7: r = cmp <= 0; break;
    case 8: r = cmp == 0; break;
  }
  return r ? "T" : "F";
}

// Runs one operation on its three argument texts and returns the result as text. Logical values
// are "T" and "F", and any text other than "T" counts as false.
std::string Run(int op, const std::string& a, const std::string& b, const std::string& c, int32_t recordNo,
                const std::string& recordText) {
  switch (op) {
    case 1: return (a == "T" && b == "T") ? "T" : "F";
    case 2: return (a != "T" && b != "T") ? "F" : "T";
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: return Compare(op, a, b);
    case 9: return a == "T" ? "F" : "T";
    case 10: {
      const double v = plat::Val(a);
      if (!(v > 2299238 && v < 5373485)) throw Fail{dberr::InvalidJulianDate};
      // The Fliegel–Van Flandern integer conversion from a Julian day number to a calendar date,
      // returned as YYYYMMDD. Example: 2451545 gives "20000101". Only values strictly between
      // 2299238 and 5373485 are accepted.
      int64_t l = Whole(v) + 68569;
      const int64_t n = 4 * l / 146097;
      l = l - (146097 * n + 3) / 4;
      const int64_t i = 4000 * (l + 1) / 1461001;
      l = l - 1461 * i / 4 + 31;
      const int64_t j = 80 * l / 2447;
      const int64_t d = l - 2447 * j / 80;
      l = j / 11;
      const int64_t m = j + 2 - 12 * l;
      const int64_t y = 100 * (n - 49) + i + l;
      return Four(int(y)) + Two(int(m)) + Two(int(d));
    }
    case 11: {
      const double v = plat::Val(a);
      // The inverse conversion from a YYYYMMDD value to a Julian day number; 20000101 gives
      // 2451545. Only the numeric range is checked here.
      if (!(v >= 15830101 && v <= 99991231)) throw Fail{dberr::InvalidCalendarDate};
      const int64_t n = Whole(v);
      const int64_t y = n / 10000, m = (n / 100) % 100, d = n % 100;
      const int64_t jd = d - 32075 + 1461 * (y + 4800 + (m - 14) / 12) / 4 + 367 * (m - 2 - (m - 14) / 12 * 12) / 12 -
                         3 * ((y + 4900 + (m - 14) / 12) / 100) / 4;
      return Number(double(jd));
    }
    // A substring with a 1-based start and a length, where length 0 means the rest of the text:
    // ("abcdef", 2, 3) gives "bcd". A start past the end gives "".
    case 12: {
      const int64_t start = Whole(plat::Val(b));
      const int64_t len = Whole(plat::Val(c));
      if (start < 1 || len < 0) throw Fail{dberr::MissingFunctionArgument};
      if (start > int64_t(a.size())) return "";
      return len == 0 ? a.substr(size_t(start - 1)) : a.substr(size_t(start - 1), size_t(len));
    }
    case 13: {
      const double from = plat::Val(a);
      // When a reads as 0, the result is b's position in a. Otherwise a is the start for finding c
      // in b: ("3", "abcabc", "a") gives 4.
      if (from == 0) return Number(double(InStr(1, a, b)));
      return Number(double(InStr(Whole(from), b, c)));
    }
    case 14: {
      // Lower-cases the text, then upper-cases the first byte and each byte that follows one
      // outside 65..122, an apostrophe excepted: "o'neil smith" becomes "O'neil Smith".
      std::string s = plat::AnsiLowerCase(a);
      for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char prev = i == 0 ? 0 : static_cast<unsigned char>(s[i - 1]);
        if (i == 0 || ((prev < 65 || prev > 122) && prev != 39))
          s[i] = char(plat::AnsiUpper(static_cast<unsigned char>(s[i])));
      }
      return s;
    }
    case 15: {
      const char pad = PadChar(c);
      // Left-pads a with c's pad character up to the width b; a text already that wide is returned
      // unchanged. Example: ("7", "3", "48") gives "007".
      const int64_t n = std::min(Whole(plat::Val(b)), kMaxRepeat) - int64_t(a.size());
      return n > 0 ? std::string(size_t(n), pad) + a : a;
    }
    case 16: {
      const char pad = PadChar(c);
      const int64_t n = Count(b);
      return a.substr(0, size_t(std::min<int64_t>(n, int64_t(a.size())))) + std::string(size_t(n), pad);
    }
    // The position of a in b, or 0.
    case 17: return Number(double(InStr(1, b, a)));
    case 18: {
      // The pad character repeated a times.
      const int64_t n = Count(a);
      return std::string(size_t(n), PadChar(b));
    }
    // The first b characters of a; case 20 takes the last b.
    case 19: return a.substr(0, size_t(std::min<int64_t>(Count(b), int64_t(a.size()))));
    case 20: {
      const size_t n = size_t(std::min<int64_t>(Count(b), int64_t(a.size())));
      return a.substr(a.size() - n);
    }
    case 21: return Number(std::max(plat::Val(a), plat::Val(b)));
    case 22: return Number(std::min(plat::Val(a), plat::Val(b)));
    // b copies of a's first character; an empty a gives 138.
    case 23:
      if (a.empty()) throw Fail{dberr::MissingFunctionArgument};
      return std::string(size_t(Count(b)), a[0]);
    case 24: return recordText;
    case 25: return Number(double(recordNo));
    // "T" when the record's first byte is '*', the dBase deleted flag.
    case 26: return (!recordText.empty() && recordText[0] == '*') ? "T" : "F";
    case 27: return Trim(a, true, true);
    case 28: {
      const DbDateTime now = DbEnv().clock();
      return Two(now.hour) + ":" + Two(now.minute) + ":" + Two(now.second);
    }
    case 29: return std::string(size_t(Count(a)), ' ');
    case 30: return Trim(a, false, true);
    case 31: return Trim(a, true, false);
    case 32: return plat::AnsiLowerCase(a);
    case 33: return plat::AnsiUpperCase(a);
    case 34: return Number(double(a.size()));
    // Both codes give a's value in the engine's number form.
    case 35:
    case 36: return Number(plat::Val(a));
    case 37: return Number(std::fabs(plat::Val(a)));
    case 38:
      if (a.empty()) throw Fail{dberr::MissingFunctionArgument};
      return Number(double(static_cast<unsigned char>(a[0])));
    case 39: {
      const int64_t code = Whole(plat::Val(a));
      if (code < 0 || code > 255) throw Fail{dberr::MissingFunctionArgument};
      return std::string(1, char(code));
    }
    case 40: return Number(std::floor(plat::Val(a)));
    case 41: return Today();
    case 42: return DateText(a, b);
    // The argument is computed by DbCalcExpression, and any failure there is reported as
    // InvalidOperator (134).
    case 44: {
      int16_t e = 0;
      const double v = DbCalcExpression(a, e);
      if (e) throw Fail{dberr::InvalidOperator};
      return Number(v);
    }
    case 45: return NumberFormat(a, b, c);
    // 43 and every unlisted code give 138, as DbEvaluate's own range check does.
    default: throw Fail{dberr::MissingFunctionArgument};
  }
}

// Parses the code into nodes; false for a code whose delimiters do not
// pair up. order receives the operations in the order they close.
bool Parse(const std::string& code, std::vector<Node>& nodes, std::vector<size_t>& order) {
  // The code must start with kOpen, which opens the outer wrapper (node 0). Example: kOpen, 33,
  // kOpen, 'a', 'b', kClose, kClose makes node 0 hold operation 33 (upper case) on "ab", which
  // evaluates to "AB".
  if (code.size() < 2 || static_cast<unsigned char>(code[0]) != kOpen) return false;
  nodes.emplace_back();
  std::vector<size_t> stack{0};
  bool lastWasText = false;
  for (size_t i = 1; i < code.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    // An empty stack here means bytes follow the wrapper's close, which makes the code invalid.
    if (stack.empty()) return false;  // something after the outer close
    Node& cur = nodes[stack.back()];
    if (c == kOpen) {
      // A kOpen must follow text, because the last byte of that text is the new operation's code
      // byte. It is removed from the text, and a text left empty is dropped.
      if (!lastWasText) return false;
      std::string& t = cur.items.back().text;
      const int op = static_cast<unsigned char>(t.back());
      t.pop_back();
      if (t.empty()) cur.items.pop_back();
      const size_t child = nodes.size();
      nodes[stack.back()].items.push_back({2, {}, child});
      nodes.emplace_back();
      nodes.back().op = op;
      stack.push_back(child);
      lastWasText = false;
    } else if (c == kSep) {
      cur.items.push_back({1, {}, 0});
      lastWasText = false;
    } else if (c == kClose) {
      // Nodes are recorded as they close, so every child comes before its parent and the wrapper
      // comes last.
      order.push_back(stack.back());
      stack.pop_back();
      lastWasText = false;
    } else {
      // Consecutive plain bytes gather into a single text item.
      if (lastWasText) cur.items.back().text += char(c);
      else cur.items.push_back({0, std::string(1, char(c)), 0});
      lastWasText = true;
    }
  }
  // False when some kOpen is never closed.
  return stack.empty();
}

}  // namespace

void DbEvaluate(int16_t& resultCode, const std::string& macro, int32_t recordNo, const std::string& recordText,
                std::string& result) {
  DbInit();
  // The macro must be at least 5 bytes long and its first byte must equal its size. A wrong length
  // gives MacroCorrupted (139).
  if (macro.size() < 5 || DbMacroLength(macro.substr(0, 2)) != int16_t(macro.size())) {
    resultCode = dberr::MacroCorrupted;
    return;
  }
  // Byte 3 is the table handle that field operands read from. Byte 4 is the step count: how many
  // operations to run, field operands included.
  const int handle = static_cast<unsigned char>(macro[3]);
  int steps = static_cast<unsigned char>(macro[4]);
  std::vector<Node> nodes;
  std::vector<size_t> order;
  // The compiled code starts after the five header bytes.
  if (!Parse(macro.substr(5), nodes, order)) {
    resultCode = dberr::MacroCorrupted;
    return;
  }
  // Field operands, in the order they appear.
  {
    std::vector<size_t> fields;
    // Field operands are nodes with code 0. Each must hold exactly one byte: the field's number in
    // the table.
    for (size_t n = 1; n < nodes.size(); ++n)
      if (nodes[n].op == 0) fields.push_back(n);
    const auto& st = DbState();
    for (size_t n : fields) {
      Node& f = nodes[n];
      if (f.items.size() != 1 || f.items[0].kind != 0 || f.items[0].text.size() != 1) {
        resultCode = dberr::InvalidFieldName;
        return;
      }
      const int no = static_cast<unsigned char>(f.items[0].text[0]);
      // The handle is checked only when a field appears, so a macro without fields runs with no
      // table open.
      if (handle < 1 || handle > st.MaxDbfs || st.TableSlots[size_t(handle)].FileNo == -1) {
        resultCode = dberr::InvalidFieldName;
        return;
      }
      const TableSlot& s = st.TableSlots[size_t(handle)];
      if (no < 1 || no > s.FieldCount) {
        resultCode = dberr::InvalidFieldName;
        return;
      }
      const FieldDesc& d = st.FieldTable[size_t(handle)][size_t(no)];
      const size_t off = d.Offset > 0 ? size_t(d.Offset - 1) : 0;
      // The field's bytes are cut from the record text at its offset and width. A field that
      // starts past the end of the record reads as "", and one running past the end is cut short.
      f.value = off < recordText.size() ? recordText.substr(off, size_t(std::max<int16_t>(d.Width, 0))) : "";
      f.done = true;
      // Each field uses one step.
      --steps;
    }
  }
  for (size_t n : order) {
    if (nodes[n].done) continue;
    // When the steps run out, the loop stops. With an exact count this is what keeps the wrapper,
    // last in order with op -1, from being run. Operations that were not run keep their coded form
    // in the result.
    if (--steps < 0) break;
    Node& node = nodes[n];
    if (node.op < 1 || node.op > 45 || node.op == 43) {
      resultCode = dberr::MissingFunctionArgument;
      return;
    }
    const auto args = Arguments(nodes, node);
    try {
      // A failed operation ends the evaluation with its code, and result is left unchanged.
      node.value = Run(node.op, args[0], args[1], args[2], recordNo, recordText);
    } catch (const Fail& f) {
      resultCode = f.code;
      return;
    } catch (const std::exception&) {
      resultCode = dberr::MissingFunctionArgument;
      return;
    }
    node.done = true;
  }
  // The result is the wrapper's contents, with each finished operation replaced by its value.
  result = SerializeItems(nodes, nodes[0]);
  resultCode = 0;
}

// ---- Reading records into field texts ------------------------------------

void DbReadFields(int16_t& handle, int16_t& resultCode, int16_t& fieldCount, std::vector<std::string>& fieldTexts,
                  int32_t& recordNo) {
  // Reads record recordNo and splits it into fieldTexts: [0] holds the whole record and [1..n]
  // each field's bytes. Date fields are rendered in the engine's date style.
  DbInit();
  const auto& st = DbState();
  // A handle out of range gives 104; a free slot gives 105.
  if (handle < 1 || handle > st.MaxDbfs) {
    resultCode = dberr::InvalidHandle;
    return;
  }
  if (st.TableSlots[size_t(handle)].FileNo == -1) {
    resultCode = dberr::InvalidModeForOperation;
    return;
  }
  std::string record;
  int16_t code = 0;
  // Any error of the record read is passed on unchanged.
  DbGetRecord(handle, code, recordNo, record);
  if (code) {
    resultCode = code;
    return;
  }
  const TableSlot& s = st.TableSlots[size_t(handle)];
  const auto& descs = st.FieldTable[size_t(handle)];
  const int n = std::max<int>(s.FieldCount, 0);
  fieldTexts.assign(size_t(n) + 1, std::string());
  const std::string& style = st.DateStyle;
  // The common start of a one-step date macro: the five header bytes, then operation '*' (42,
  // DateText) with the style as its first argument. The stored date and the two closes follow for
  // each field.
  std::string head;
  // The length byte is the style's length plus 19. That is 5 header bytes, kOpen, '*', kOpen, the
  // separator, 8 date digits and 2 closes.
  head += char(style.size() + 19);
  head += '\0';
  head += 'C';
  head += char(handle);
  head += char(1);
  head += char(kOpen);
  head += '*';
  head += char(kOpen);
  head += style;
  head += char(kSep);
  std::string macro;
  for (int i = 1; i <= n; ++i) {
    // While walking, fieldCount names the field in hand, so after a failure it tells which field
    // failed.
    fieldCount = int16_t(i);
    const FieldDesc& f = descs[size_t(i)];
    if (f.Offset == 0 || f.Width == 0) {
      resultCode = dberr::InvalidFieldLength;
      return;
    }
    // The field must lie within the record: Offset + Width - 1 may not exceed the record's size.
    // Example: with a 20-byte record, offset 15 and width 6 fit, but width 7 gives 114.
    if (f.Offset < 1 || f.Width < 0 || int64_t(record.size()) + 1 < int64_t(f.Offset) + f.Width) {
      resultCode = dberr::RecordLengthMismatch;
      return;
    }
    std::string& text = fieldTexts[size_t(i)];
    text.assign(record, size_t(f.Offset - 1), size_t(f.Width));
    // Blank or partly blank date fields stay as read. Only a date field exactly 8 bytes wide and
    // all digits is rendered; otherwise the result is 146.
    if (f.Type == 'D' && Trim(text, true, true).size() == 8) {
      // Only the stored digits become part of a macro.
      if (text.size() != 8 || !AllDigits(text)) {
        resultCode = dberr::InvalidDateString;
        return;
      }
      macro = head;
      macro += text;
      macro += char(kClose);
      macro += char(kClose);
      std::string value = text;
      // DbEvaluate renders the date. Its result replaces the stored digits, and any failure code
      // ends the read.
      DbEvaluate(code, macro, recordNo, record, value);
      if (code) {
        resultCode = code;
        return;
      }
      text = value;
    }
  }
  // The whole record is stored only after every field has been read.
  fieldTexts[0] = record;
  fieldCount = int16_t(n);
  resultCode = 0;
}

// ---- Error texts ---------------------------------------------------------

void DbErrorText(int16_t err, std::string& text) {
  const char* t = nullptr;
  switch (err) {
    case 0: t = "No errors detected"; break;
    // The run time's own numbers the engine passes on.
    case 5: t = "Invalid procedure call"; break;
    case 6: t = "Overflow"; break;
    case 11: t = "Division by zero"; break;
    case 28: t = "Out of stack space"; break;
    case 70: t = "Record or file locking error"; break;
    case 100: t = "Internal error; no more file Handles"; break;
    case 101: t = "Internal error; no more database pool storage space"; break;
    case 102: t = "Invalid file name"; break;
    case 103: t = "Invalid file or field type"; break;
    case 104: t = "Invalid file Handle"; break;
    case 105: t = "Invalid file mode for operation"; break;
    case 106: t = "Invalid field name"; break;
    case 107: t = "Invalid field(s) defined; none defined"; break;
    case 108: t = "Invalid field(s) defined; field number too high"; break;
    case 109: t = "Invalid field name; already in use"; break;
    case 110: t = "Invalid field length"; break;
    case 111: t = "Invalid number of decimal places"; break;
    case 112: t = "Invalid record length; Record size is greater than 4096 bytes"; break;
    case 113: t = "Invalid DBF record number or DBT sector number"; break;
    case 114: t = "Invalid record length; doesn't match header"; break;
    case 115: t = "Invalid file type; file is not a DBF"; break;
    case 116: t = "Invalid field number; too high"; break;
    case 117: t = "Invalid mode request"; break;
    case 118: t = "Internal error; pool invalid"; break;
    case 119: t = "Field Not found"; break;
    case 120: t = "Invalid file type; file is not an NDX"; break;
    case 121: t = "Invalid key expression; too long"; break;
    case 122: t = "Key Not found"; break;
    case 123: t = "End of index"; break;
    case 124: t = "Invalid key name; duplicate keys not allowed"; break;
    case 125: t = "Invalid key length; too long/short"; break;
    case 132: t = "Quoataion mark missing from literal"; break;
    case 133: t = "Invalid field or function"; break;
    case 134: t = "Invalid operator"; break;
    case 135: t = "Missing left parenthesis"; break;
    case 136: t = "Missing right parenthesis"; break;
    case 137: t = "Data type mismatch"; break;
    case 138: t = "Missing function argument"; break;
    case 139: t = "Expression macro corrupted"; break;
    case 146: t = "Invalid date string"; break;
    case 148: t = "Invalid date argument, must use YYYYMMDD format"; break;
    case 149: t = "Invalid date format, must use A0 to A14"; break;
    case 150: t = "Too many or no records requested for lock"; break;
    case 152: t = "Unknown configuration parameter"; break;
    case 153: t = "Invalid configuration definition"; break;
    case 154: t = "Index lock error - file already locked or unlocked"; break;
    case 155: t = "Index Corrupted"; break;
    case 156: t = "Invalid Julian date in CALENDAR function"; break;
    case 157: t = "Invalid Calendar date in JULIAN function"; break;
    case 200: t = "Invalid cipher engine number"; break;
    case 201: t = "Invalid cipher engine type"; break;
    default: break;
  }
  // Produces "Error N", a line break and the text, for example "Error 104\nInvalid file Handle".
  // Numbers not listed here take the run time's text for that number.
  text = "Error " + std::to_string(err) + "\n" + (t ? std::string(t) : plat::RuntimeErrorText(err));
}

}  // namespace DBFENG
