#pragma once
// The 4-byte Microsoft Binary Format single in which catalog files keep
// their floating-point values, and its conversion to and from the native
// single. Layout of the stored bytes: 0 and 1 and the low seven bits of 2
// hold the 23-bit fraction (byte 2 most significant), bit 7 of byte 2 is the
// sign, byte 3 the exponent; value = (1 + fraction / 2^23) * 2^(exponent - 129),
// exponent 0 meaning zero.
#include <cstdint>

namespace qivlib {

// Converts the 4 bytes at value in place, MBF to native. Every MBF value has
// a native form (the two smallest exponents become subnormals, rounded to
// nearest even). Returns 0.
int16_t MSBIN2IEEE(void* value);

// Converts the native single at value in place to MBF. Returns 0, or 1 when
// MBF cannot hold the value (infinity, NaN, magnitude 2^127 or more, or a
// non-zero magnitude below 2^-128); the bytes are then left as they were.
// Both zeros give the MBF zero.
int16_t IEEE2MSBIN(void* value);

// The same on explicit bytes.
float MbfToFloat(const unsigned char mbf[4]);
bool FloatToMbf(float v, unsigned char mbf[4]);

}  // namespace qivlib
