// Arithmetic expressions, the number test, the evaluator and the field
// reader.
#include "DbTestUtil.h"

#include <cmath>

using namespace DBFENG;
using namespace dbtest;

namespace {

// Delimiter bytes of macro code: an argument list opens with kOpen, its arguments are split by
// kSep, and it ends with kClose.
const char kOpen = char(254), kSep = char(253), kClose = char(255);

// One operation of a macro's code.
std::string Op(int code, std::initializer_list<std::string> args) {
  // The operation's code byte comes first. Op(12, {"HELLO", "2", "3"}) gives code 12, kOpen,
  // HELLO, kSep, 2, kSep, 3, kClose.
  std::string s(1, char(code));
  s += kOpen;
  bool first = true;
  for (const auto& a : args) {
    if (!first) s += kSep;
    s += a;
    first = false;
  }
  return s + kClose;
}

// Operation 0, with the field number as its one-byte argument, reads that field of the record.
std::string Field(int no) { return std::string{'\0', kOpen, char(no), kClose}; }

// Five header bytes (total length, a zero, 'C', table handle and step count) come before the code,
// which is wrapped in one more kOpen/kClose pair.
std::string Macro(const std::string& code, int steps, int handle = 1) {
  std::string body = std::string(1, kOpen) + code + kClose;
  std::string m;
  // The length counts the header too: DateMacro("A7", "19991225") has a 14-byte op and a 16-byte
  // body, giving 21.
  m += char(body.size() + 5);
  m += '\0';
  m += 'C';
  m += char(handle);
  m += char(steps);
  return m + body;
}

struct Eval {
  int16_t code;
  std::string value;
};

Eval Eval_(const std::string& macro, const std::string& record = " ", int32_t recno = 1) {
  // The preset values show whether the evaluator wrote them; on failure, value stays "untouched".
  Eval e{-1, "untouched"};
  DbEvaluate(e.code, macro, recno, record, e.value);
  return e;
}

class Evaluate : public DbTest {};

TEST_F(Evaluate, ArithmeticExpressions) {
  struct Case {
    const char* text;
    double value;
    int16_t err;
  };
  // The cases pin down precedence, left association (8/2/2 is 2), MOD only in capitals, backslash
  // as integer division and D as an exponent letter. Numbers written as "3.50", "0.5" or "007",
  // which DbIsNumber also rejects, give 134.
  const Case cases[] = {
      {"2*(3+4)", 14, 0},     {"10-2*3", 4, 0},     {"2*-3+1", -5, 0},     {"-5+3", -2, 0}, {"7MOD3", 1, 0},
      {"-7MOD3", -1, 0},      {"7\\2", 3, 0},       {"1E+5*2", 200000, 0}, {"2 * 3", 6, 0}, {"8/2/2", 2, 0},
      {"8-2-2", 4, 0},        {"2+3*4", 14, 0},     {".5", .5, 0},         {"3.5", 3.5, 0}, {"(+5)", 5, 0},
      {"((2))*3", 6, 0},      {"2.5D3*1", 2500, 0}, {"2.5D3", 0, 134},     {"1--2", 3, 0},  {"-12", -12, 0},
      {"(1+2)*(3+4)", 21, 0}, {"3.50", 0, 134},     {"0.5", 0, 134},       {"007", 0, 134}, {"(0.5)", 0, 134},
      {"+5", 0, 134},         {"*5", 0, 142},       {"5*", 0, 134},        {"5+", 0, 134},  {"1/0", 0, 11},
      {"1\\0.4", 0, 11},      {"5MOD0", 0, 11},     {"7mod3", 0, 134},     {"(2+3", 0, 5},  {"1E300*1E300", 0, 6},
      {"", 0, 134},           {"abc", 0, 134},
  };
  for (const auto& c : cases) {
    int16_t err = -1;
    const double v = DbCalcExpression(c.text, err);
    EXPECT_EQ(err, c.err) << c.text;
    if (c.err == 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  // 5000 nested parentheses must be reported as error 28.
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  int16_t err = 0;
  DbCalcExpression(deep, err);
  EXPECT_EQ(err, 28);
}

TEST_F(Evaluate, NumberTest) {
  struct Case {
    const char* text;
    int16_t is;
  };
  // Blanks around a number are allowed, but " 0" is not; signs, exponents, leading zeros and
  // trailing zeros after the point are rejected.
  const Case cases[] = {{"12", -1}, {" 12 ", -1}, {"12.5", -1}, {".5", -1}, {"0", -1},  {"12.50", 0},
                        {"007", 0}, {"0.5", 0},   {"1E3", 0},   {"12A", 0}, {"-12", 0}, {" 0", 0}};
  for (const auto& c : cases) {
    int16_t err = -1;
    EXPECT_EQ(DbIsNumber(c.text, err), c.is) << c.text;
    EXPECT_EQ(err, 0);
  }
  int16_t err = 0;
  DbIsNumber("", err);
  EXPECT_NE(err, 0);
  // An empty macro counts as 32; otherwise the first byte is the length, so 0x15 gives 21.
  EXPECT_EQ(DbMacroLength(""), 32);
  EXPECT_EQ(DbMacroLength(std::string("\x15\0", 2)), 21);
}

// Runs operation 42 on a style and an eight-digit date text in one step.
std::string DateMacro(const std::string& style, const std::string& date) { return Macro(Op(42, {style, date}), 1); }

TEST_F(Evaluate, DateStylesUnderTwoLocales) {
  struct Case {
    const char* style;
    const char* monthFirst;
    const char* dayFirst;
  };
  // Each style is applied to the same date under both regional settings. Only the separator of A7,
  // A9 and A12 follows the settings, while A2, A3 and A15 take their names from them. Lower-case
  // styles are accepted, and "a11" uses blanks where "A11" uses dots.
  const Case cases[] = {
      {"A0", "19991225", "19991225"},
      {"A1", "12 25, 1999", "12 25, 1999"},
      {"A2", "Saturday 12 25, 1999", "Samstag 12 25, 1999"},
      {"A3", "Saturday 12 25", "Samstag 12 25"},
      {"A4", "12 25", "12 25"},
      {"A5", "25 12, 1999", "25 12, 1999"},
      {"A6", "12 1999", "12 1999"},
      {"A7", "12/25/99", "12.25.99"},
      {"A8", "12 25, 1999", "12 25, 1999"},
      {"A9", "99/12/25", "99.12.25"},
      {"A10", "12-25-1999", "12-25-1999"},
      {"A11", "99.12.25", "99.12.25"},
      {"A12", "25/12/99", "25.12.99"},
      {"A13", "25.12.99", "25.12.99"},
      {"A14", "25-12-99", "25-12-99"},
      {"A15", "December 25, 1999", "Dezember 25, 1999"},
      {"a11", "99 12 25", "99 12 25"},
      {"a7", "12/25/99", "12.25.99"},
  };
  for (int pass = 0; pass < 2; ++pass) {
    UseRegional(pass == 0 ? MonthFirstSlash() : DayFirstDot());
    DbInit();
    // DayFirst follows the settings, yet A7 stays month first under the dot settings.
    EXPECT_EQ(DbState().DayFirst, pass == 0 ? 0 : -1);
    for (const auto& c : cases) {
      const Eval e = Eval_(DateMacro(c.style, "19991225"));
      EXPECT_EQ(e.code, 0) << c.style;
      EXPECT_EQ(e.value, pass == 0 ? c.monthFirst : c.dayFirst) << c.style << " pass " << pass;
    }
  }
}

TEST_F(Evaluate, DateTextFailures) {
  struct Case {
    std::string style, date;
    int16_t code;
    std::string value;
  };
  // A seven-digit date gives 110, and an impossible month or day, or a blank in the text, gives
  // 146. An unknown style, or one with a leading blank, gives 149. An empty date takes the fixture
  // clock's day, and an empty style acts as A7.
  const Case cases[] = {
      {"A7", "1999122", 110, ""},   {"A7", "19991325", 146, ""},       {"A7", "19990229", 146, ""},
      {"A7", "1999 225", 146, ""},  {"A16", "19991225", 149, ""},      {"B7", "19991225", 149, ""},
      {" A7", "19991225", 149, ""}, {"A7", "", 0, "03/07/26"},         {"", "19991225", 0, "12/25/99"},
      {"A7", " 19991225", 146, ""}, {"A7", "20000229", 0, "02/29/00"},
  };
  for (const auto& c : cases) {
    const Eval e = Eval_(DateMacro(c.style, c.date));
    EXPECT_EQ(e.code, c.code) << c.style << "|" << c.date;
    EXPECT_EQ(e.value, c.code ? "untouched" : c.value) << c.style << "|" << c.date;
  }
}

TEST_F(Evaluate, Operations) {
  struct Case {
    std::string code;
    std::string value;
    int16_t err;
  };
  // One case per operation, with nesting only in the last. Operations 10 and 11 convert between
  // day numbers and eight-digit dates (2451545 pairs with 20000101). Outside 2299239..5373484 they
  // fail with 156, and dates before 15830101 or too long fail with 157. Operations 28 and 41 read
  // the fixture clock.
  const Case cases[] = {
      {Op(1, {"T", "T"}), "T", 0},
      {Op(1, {"T", "F"}), "F", 0},
      {Op(2, {"F", "x"}), "F", 0},
      {Op(2, {"F", "T"}), "T", 0},
      {Op(9, {"T"}), "F", 0},
      {Op(9, {"x"}), "T", 0},
      {Op(5, {"10", "9"}), "T", 0},
      {Op(5, {"10", "9A"}), "F", 0},
      {Op(8, {"1", "1"}), "T", 0},
      {Op(3, {"abc", "abd"}), "T", 0},
      {Op(6, {"\xE9", "z"}), "F", 0},
      {Op(8, {"", ""}), "", 134},
      {Op(8, {"12.50", "12.5"}), "F", 0},
      {Op(7, {"2", "10"}), "T", 0},
      {Op(10, {"2451545"}), "20000101", 0},
      {Op(11, {"20000101"}), "2451545", 0},
      {Op(11, {"15830101"}), "2299239", 0},
      {Op(10, {"2299239"}), "15830101", 0},
      {Op(10, {"5373484"}), "99991231", 0},
      {Op(10, {"2299238"}), "", 156},
      {Op(10, {"5373485"}), "", 156},
      {Op(11, {"15821231"}), "", 157},
      {Op(11, {"100000000"}), "", 157},
      {Op(12, {"HELLO", "2", "3"}), "ELL", 0},
      {Op(12, {"HELLO", "2", "0"}), "ELLO", 0},
      {Op(12, {"HELLO", "0", "1"}), "", 138},
      {Op(13, {"HELLO", "L"}), "3", 0},
      {Op(13, {"4", "HELLO", "L"}), "4", 0},
      {Op(14, {"o'neil mc-donald"}), "O'neil Mc-Donald", 0},
      {Op(15, {"7", "4", "48"}), "0007", 0},
      {Op(15, {"7", "3", "*"}), "**7", 0},
      {Op(16, {"AB", "3", "46"}), "AB...", 0},
      {Op(17, {"LL", "HELLO"}), "3", 0},
      {Op(18, {"3", "65"}), "AAA", 0},
      {Op(18, {"3", "x"}), "xxx", 0},
      {Op(18, {"-1", "x"}), "", 138},
      {Op(19, {"HELLO", "2"}), "HE", 0},
      {Op(20, {"HELLO", "2"}), "LO", 0},
      {Op(21, {"3", "12"}), "12", 0},
      {Op(22, {"3", "12"}), "3", 0},
      {Op(23, {"xy", "3"}), "xxx", 0},
      {Op(27, {"  a b  "}), "a b", 0},
      {Op(28, {}), "14:05:09", 0},
      {Op(29, {"3"}), "   ", 0},
      {Op(30, {" a "}), " a", 0},
      {Op(31, {" a "}), "a ", 0},
      {Op(32, {"AbC"}), "abc", 0},
      {Op(33, {"AbC"}), "ABC", 0},
      {Op(34, {"four"}), "4", 0},
      {Op(35, {" 3.50x"}), "3.5", 0},
      {Op(37, {"-0.25"}), ".25", 0},
      {Op(38, {"A"}), "65", 0},
      {Op(39, {"66"}), "B", 0},
      {Op(39, {"256"}), "", 138},
      {Op(40, {"-2.5"}), "-3", 0},
      {Op(41, {}), "03-07-2026", 0},
      {Op(44, {"2*(3+4)"}), "14", 0},
      {Op(44, {"7mod3"}), "", 134},
      {Op(45, {"3.14159", "8", "2"}), "    3.14", 0},
      {Op(45, {".5", "5", "2"}), "  .50", 0},
      {Op(45, {"-0.5", "5", "2"}), " -.50", 0},
      {Op(45, {"12345.6", "5", "2"}), "*****", 0},
      {Op(45, {"123456", "3", "0"}), "", 138},
      {Op(45, {"1", "0", "0"}), "", 134},
      {Op(45, {"42", "5", "0"}), "   42", 0},
      {Op(43, {"x"}), "", 138},
      {Op(46, {"x"}), "", 138},
      {Op(26, {}), "F", 0},
      {Op(25, {}), "1", 0},
      {Op(33, {Op(27, {"  ab  "})}), "AB", 0},
  };
  for (const auto& c : cases) {
    // One step per operation, counted as the kOpen bytes in its code.
    int steps = 0;
    for (char ch : c.code)
      if (ch == kOpen) ++steps;
    const Eval e = Eval_(Macro(c.code, steps));
    // The operation code is streamed with a failure to name the case.
    EXPECT_EQ(e.code, c.err) << int(static_cast<unsigned char>(c.code[0]));
    if (c.err == 0) {
      EXPECT_EQ(e.value, c.value) << int(static_cast<unsigned char>(c.code[0]));
    } else {
      EXPECT_EQ(e.value, "untouched");
    }
  }
}

TEST_F(Evaluate, RepeatCountsAreCapped) {
  // A repeat count of 1E9 is cut to 65535 characters.
  const Eval e = Eval_(Macro(Op(29, {"1E9"}), 1));
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.value.size(), 65535u);
}

TEST_F(Evaluate, MacroFrameAndSteps) {
  std::string m = DateMacro("A7", "19991225");
  // A length byte one past the real size gives 139.
  m[0] = char(m.size() + 1);
  EXPECT_EQ(Eval_(m).code, 139);
  EXPECT_EQ(Eval_(m).value, "untouched");
  // Fewer steps than operations: the rest stays as it stands.
  const std::string code = Op(33, {Op(27, {" ab "})});
  const Eval partial = Eval_(Macro(code, 1));
  EXPECT_EQ(partial.code, 0);
  // One step evaluates only the inner operation; the outer one stays as text, with the inner
  // result in place.
  EXPECT_EQ(partial.value, (std::string{char(33), kOpen} + "ab") + kClose);
  // More steps than operations run into the outer wrapper.
  EXPECT_EQ(Eval_(Macro(code, 3)).code, 138);
  // Delimiters that do not pair up.
  EXPECT_EQ(Eval_(Macro(std::string("x") + kOpen + "a", 1)).code, 139);
  EXPECT_EQ(Eval_(Macro(std::string(1, kClose), 1)).code, 139);
}

TEST_F(Evaluate, FieldOperandsReadTheRecordAndNeverItsDelimiters) {
  WriteFile("F.DBF", BuildTable({{"NAME", 'C', 6}, {"CODE", 'C', 3}}, {" abc   xyz"}));
  // No table open under handle 1 yet: nothing is read.
  EXPECT_EQ(Eval_(Macro(Op(33, {Field(1)}), 2)).code, 106);
  const int16_t h = OpenTable("F.DBF");
  // The first table opened gets handle 1, which the macros name.
  ASSERT_EQ(h, 1);
  std::string rec;
  int16_t hh = h, err = 0;
  int32_t recno = 1;
  // rec holds the whole record with the flag byte first.
  DbGetRecord(hh, err, recno, rec);
  Eval e = Eval_(Macro(Op(33, {Field(1)}), 2), rec);
  EXPECT_EQ(e.code, 0);
  // Field 1 keeps its blanks: "abc   " is uppercased.
  EXPECT_EQ(e.value, "ABC   ");
  e = Eval_(Macro(Op(8, {Op(27, {Field(2)}), "xyz"}), 3), rec);
  EXPECT_EQ(e.value, "T");
  // Field 3 is beyond the table's two fields.
  EXPECT_EQ(Eval_(Macro(Op(33, {Field(3)}), 2), rec).code, 106);
  // Field data holding delimiter bytes stays data.
  std::string hostile = std::string(" ") + char(0) + kOpen + char(1) + kClose + kClose + "X" + "abc";
  e = Eval_(Macro(Op(34, {Field(1)}), 2), hostile);
  EXPECT_EQ(e.code, 0);
  EXPECT_EQ(e.value, "6");
}

class ReadFields : public DbTest {};

TEST_F(ReadFields, DatesDeletedBlankAndBroken) {
  // Records 3 to 5 hold dates that cannot be read: a month of 13, non-digit bytes and a partial
  // date.
  WriteFile("D.DBF", BuildTable({{"NAME", 'C', 5}, {"BORN", 'D', 8}, {"QTY", 'N', 4}},
                                {"*Ann  19991225  12", " Bob          7", " Cy   19991325   1",
                                 std::string(" Dee  ") + std::string("\x00\xFE\x01\xFF\x00\xFE\x01\xFF", 8) + "   2",
                                 " Eve  1999-12-   3"}));
  int16_t h = OpenTable("D.DBF"), rc = -1, n = -1;
  std::vector<std::string> t;
  int32_t recno = 1;
  DbReadFields(h, rc, n, t, recno);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(t.size(), 4u);
  // t[0] is the whole record with its flag; t[1] onward are field texts, with the date in A7
  // style.
  EXPECT_EQ(t[0], "*Ann  19991225  12");
  EXPECT_EQ(t[1], "Ann  ");
  EXPECT_EQ(t[2], "12/25/99");
  EXPECT_EQ(t[3], "  12");

  recno = 2;
  DbReadFields(h, rc, n, t, recno);
  EXPECT_EQ(rc, 0);
  // A blank date stays eight blanks.
  EXPECT_EQ(t[2], "        ");

  for (int32_t r : {3, 4, 5}) {
    recno = r;
    n = -1;
    DbReadFields(h, rc, n, t, recno);
    // A bad date gives 146 and n points to the date field; t[0] and the later fields are left
    // empty, while the first field is filled.
    EXPECT_EQ(rc, 146) << r;
    EXPECT_EQ(n, 2) << r;
    EXPECT_EQ(t[0], "") << r;
    EXPECT_EQ(t[3], "") << r;
    EXPECT_EQ(t[1].substr(1, 2), r == 3 ? "y " : (r == 4 ? "ee" : "ve")) << r;
  }
  recno = 9;
  n = -1;
  DbReadFields(h, rc, n, t, recno);
  // A record past the end gives 113 and leaves n unchanged.
  EXPECT_EQ(rc, 113);
  EXPECT_EQ(n, -1);
  int16_t bad = 0;
  DbReadFields(bad, rc, n, t, recno);
  // Handle 0 gives 104, and the unused handle 7 gives 105.
  EXPECT_EQ(rc, 104);
  bad = 7;
  DbReadFields(bad, rc, n, t, recno);
  EXPECT_EQ(rc, 105);
}

TEST_F(ReadFields, DateStyleFollowsTheConfiguration) {
  DbResetEngine();
  auto& env = DbEnv();
  env.regional = [] { return DayFirstDot(); };
  int16_t err = 0;
  // The style is set before the engine initialises; the next table call initialises it with A13
  // and the dot settings.
  DbConfigure("date", err, "a13");
  WriteFile("D.DBF", BuildTable({{"BORN", 'D', 8}}, {" 19991225"}));
  int16_t h = OpenTable("D.DBF"), rc = -1, n;
  std::vector<std::string> t;
  int32_t recno = 1;
  DbReadFields(h, rc, n, t, recno);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(t[1], "25.12.99");
}

}  // namespace
