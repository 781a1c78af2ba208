#include "qivlib/Mbf.h"

#include <cmath>
#include <cstring>

namespace qivlib {

float MbfToFloat(const unsigned char mbf[4]) {
  const int exponent = mbf[3];
  if (exponent == 0) return 0.0f;
  const uint32_t fraction = uint32_t(mbf[0]) | (uint32_t(mbf[1]) << 8) | (uint32_t(mbf[2] & 0x7F) << 16);
  // The 24-bit mantissa is exact in a double; the one rounding to float
  // happens only for the subnormal results.
  double v = std::ldexp(1.0 + double(fraction) / 8388608.0, exponent - 129);
  if (mbf[2] & 0x80) v = -v;
  return float(v);
}

bool FloatToMbf(float v, unsigned char mbf[4]) {
  if (!std::isfinite(v)) return false;
  if (v == 0.0f) {
    std::memset(mbf, 0, 4);
    return true;
  }
  int ex = 0;
  const double m = std::frexp(std::fabs(double(v)), &ex);  // m in [0.5, 1)
  const int exponent = ex + 128;
  if (exponent < 1 || exponent > 255) return false;
  // 2m = 1 + fraction / 2^23; exact because a float carries 24 bits.
  const uint32_t fraction = uint32_t(std::ldexp(2.0 * m - 1.0, 23));
  mbf[0] = uint8_t(fraction & 0xFF);
  mbf[1] = uint8_t((fraction >> 8) & 0xFF);
  mbf[2] = uint8_t(((fraction >> 16) & 0x7F) | (v < 0 ? 0x80 : 0));
  mbf[3] = uint8_t(exponent);
  return true;
}

int16_t MSBIN2IEEE(void* value) {
  unsigned char b[4];
  std::memcpy(b, value, 4);
  const float f = MbfToFloat(b);
  std::memcpy(value, &f, 4);
  return 0;
}

int16_t IEEE2MSBIN(void* value) {
  float f;
  std::memcpy(&f, value, 4);
  unsigned char b[4];
  if (!FloatToMbf(f, b)) return 1;
  std::memcpy(value, b, 4);
  return 0;
}

}  // namespace qivlib
