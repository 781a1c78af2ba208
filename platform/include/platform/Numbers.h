#pragma once
// Number helpers for the single-precision texts the catalog files hold, so
// stored texts read back and print the same on every machine.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Reads a number at the start of a text: leading blanks (space, tab, LF, CR)
// skipped, optional sign, digits, one ".", an exponent with E or D (either
// case) and optional sign. Blanks inside the digits are skipped, since
// stored texts may carry them. No number reads 0. "12.5 kg" -> 12.5, "  -3e2x" -> -300.
double Val(std::string_view text);

// Round half to even (banker's rounding): 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
double RoundHalfEven(double v);

// Number to text in the stored form: up to 7 significant digits
// for a single, 15 for a double; no leading zero before "." (".5", "-.5");
// no trailing zeros; exponent form "1E+20", "1.5E-07" when the exponent is
// out of the plain range. No leading blank (see StrSingle/StrDouble).
std::string SingleToText(float v);
std::string DoubleToText(double v);
// The Str$ form: a leading blank for zero and positive numbers.
std::string StrSingle(float v);
std::string StrDouble(double v);

// 16-bit integer conversion with half-even rounding (CInt). Returns false
// on overflow (outside -32768..32767) and leaves out untouched.
bool ToInt16(double v, int16_t& out);
bool FitsInt16(double v);
// 32-bit (CLng).
bool ToInt32(double v, int32_t& out);

}  // namespace plat
