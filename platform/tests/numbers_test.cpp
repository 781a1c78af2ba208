/*
 * Tests numeric helpers. Val reads the number at the start of a text. RoundHalfEven sends halves
 * to the even neighbour under every rounding mode. SingleToText and DoubleToText print numbers
 * with up to 7 and 15 significant digits and no leading zero. ToInt16 and ToInt32 round half to
 * even before checking the range.
 */
#include "platform/Numbers.h"

#include <cfenv>
#include <cmath>
#include <gtest/gtest.h>

using namespace plat;

// From the rows: blanks are skipped even between digits ("1 2 3" reads 123), D works as an
// exponent letter, and an incomplete exponent is ignored. There is no hex, a comma stops the
// number, overflow gives ±HUGE_VAL and underflow gives 0.
TEST(Val, ReadsTheNumberAtTheStartOfAText) {
  struct Row {
    const char* text;
    double v;
  } rows[] = {
      {"12.5 kg", 12.5},
      {"  -3e2x", -300},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+7", 7},
      {"\t\r\n 42", 42},
      {"1 2 3", 123},
      {"1.2.3", 1.2},
      {"2D3", 2000},
      {"2d-1", 0.2},
      {"5e", 5},
      {"5e+", 5},
      {"1E+5*2", 100000},
      {"1e0000000000000000002", 100},
      {"--1", 0},
      {"0x10", 0},
      {"1,5", 1},
      {"1e999", HUGE_VAL},
      {"-1e999", -HUGE_VAL},
      {"1e-999", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(Val(r.text), r.v) << '"' << r.text << '"';
}

// -0.0 compares equal to 0, so the sign of a rounded -0.5 is not checked here.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbourWhateverTheRoundingMode) {
  struct Row {
    double in, out;
  } rows[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},    {-0.5, -0.0},
      {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {1e300, 1e300},
  };
  // The saved mode is restored at the end so later tests run under the same rounding mode as
  // before.
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    for (const auto& r : rows) EXPECT_EQ(RoundHalfEven(r.in), r.out) << r.in << " mode " << mode;
    // RoundHalfEven must leave the current rounding mode as it found it.
    EXPECT_EQ(std::fegetround(), mode);
  }
  std::fesetround(saved);
}

// A number switches to exponent form once it needs more digits than the type shows: 12345678 is
// "1.234568E+07" as a single but plain as a double. The exponent always has at least two digits.
// StrSingle and StrDouble put a space before a number that is not negative.
TEST(NumberText, PrintsAsTheOldRunTimeDid) {
  struct Row {
    double v;
    const char* single;
    const char* dbl;
  } rows[] = {
      {0, "0", "0"},
      {25, "25", "25"},
      {0.5, ".5", ".5"},
      {-0.5, "-.5", "-.5"},
      {1.0 / 3, ".3333333", ".333333333333333"},
      {-2.0 / 3, "-.6666667", "-.666666666666667"},
      {1e20, "1E+20", "1E+20"},
      {1.5e-7, "1.5E-07", "1.5E-07"},
      {1234567, "1234567", "1234567"},
      {12345678, "1.234568E+07", "12345678"},
      {1e15, "1E+15", "1E+15"},
      {123456789012345, "1.234568E+14", "123456789012345"},
      {0.0001, ".0001", ".0001"},
      {0.00001, "1E-05", "1E-05"},
      {0.001, ".001", ".001"},
      {3.0, "3", "3"},
      {-1.25, "-1.25", "-1.25"},
      {0.1, ".1", ".1"},
  };
  for (const auto& r : rows) {
    // Converting to float first makes the single column show float precision, not double.
    EXPECT_EQ(SingleToText(float(r.v)), r.single) << r.v;
    EXPECT_EQ(DoubleToText(r.v), r.dbl) << r.v;
  }
  EXPECT_EQ(SingleToText(-0.0f), "0");
  EXPECT_EQ(StrSingle(25), " 25");
  EXPECT_EQ(StrSingle(-25), "-25");
  EXPECT_EQ(StrDouble(0.5), " .5");
  EXPECT_EQ(StrDouble(0), " 0");
}

// 32767.5 rounds to the even 32768 and overflows. -32768.5 rounds to the even -32768 and fits,
// while -32768.6 rounds to -32769 and does not fit. NaN never fits.
TEST(Int16, OverflowIsDetectedAfterHalfEvenRounding) {
  struct Row {
    double v;
    bool fits;
    int16_t out;
  } rows[] = {
      {32767, true, 32767},     {32767.5, false, 0},  {32767.4, true, 32767}, {-32768, true, -32768},
      {-32768.5, true, -32768}, {-32768.6, false, 0}, {2.5, true, 2},         {-3.5, true, -4},
      {NAN, false, 0},          {1e10, false, 0},
  };
  for (const auto& r : rows) {
    // out starts at 99 to show that a failed conversion leaves it untouched.
    int16_t out = 99;
    EXPECT_EQ(ToInt16(r.v, out), r.fits) << r.v;
    EXPECT_EQ(FitsInt16(r.v), r.fits) << r.v;
    EXPECT_EQ(out, r.fits ? r.out : 99) << r.v;
  }
  int32_t l = 0;
  EXPECT_TRUE(ToInt32(2147483647.0, l));
  EXPECT_EQ(l, 2147483647);
  // 2147483647.5 rounds to the even 2147483648, one past INT32_MAX.
  EXPECT_FALSE(ToInt32(2147483647.5, l));
  EXPECT_TRUE(ToInt32(-2147483648.0, l));
  EXPECT_EQ(l, INT32_MIN);
}
