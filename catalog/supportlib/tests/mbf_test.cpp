/*
 * Tests the in-place conversion between native floats and MBF bytes against fixed byte patterns,
 * every integer up to 2^24, values outside MBF's range and the two ends of that range. The helpers
 * copy a float's four bytes into a buffer and convert them with IEEE2MSBIN or MSBIN2IEEE, each of
 * which must return 0.
 */
#include "qivlib/Mbf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using qivlib::IEEE2MSBIN;
using qivlib::MSBIN2IEEE;

namespace {

using Bytes = std::array<unsigned char, 4>;

// Converts in place; a nonzero return is reported together with the input value, and the bytes are
// returned either way.
Bytes ToMbf(float v) {
  Bytes b;
  std::memcpy(b.data(), &v, 4);
  EXPECT_EQ(IEEE2MSBIN(b.data()), 0) << v;
  return b;
}

float FromMbf(Bytes b) {
  EXPECT_EQ(MSBIN2IEEE(b.data()), 0);
  float v;
  std::memcpy(&v, b.data(), 4);
  return v;
}

}  // namespace

TEST(Mbf, KnownValuesBothWays) {
  const struct {
    float value;
    Bytes mbf;
  } cases[] = {
      {0.0f, {0x00, 0x00, 0x00, 0x00}},   {1.0f, {0x00, 0x00, 0x00, 0x81}},  {5.0f, {0x00, 0x00, 0x20, 0x83}},
      {9.0f, {0x00, 0x00, 0x10, 0x84}},   {-1.0f, {0x00, 0x00, 0x80, 0x81}}, {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {100.0f, {0x00, 0x00, 0x48, 0x87}},
  };
  // Each row is checked in both directions, so it fixes the encoding and the decoding alike.
  for (const auto& c : cases) {
    EXPECT_EQ(ToMbf(c.value), c.mbf) << c.value;
    EXPECT_EQ(FromMbf(c.mbf), c.value) << c.value;
  }
}

TEST(Mbf, EveryIntegerUpTo2Pow24RoundTrips) {
  // The bound is inclusive, and every integer up to 2^24 is exact in a float, so each must
  // round-trip unchanged. ASSERT stops at the first failure instead of reporting millions.
  for (uint32_t i = 0; i <= (1u << 24); ++i) {
    const float v = float(i);
    unsigned char b[4];
    ASSERT_TRUE(qivlib::FloatToMbf(v, b)) << i;
    ASSERT_EQ(qivlib::MbfToFloat(b), v) << i;
    // Integers carry no fraction bits below their leading one.
    if (i > 0) {
      // The last byte must be 129 plus the binary exponent: for 8, ilogb gives 3 and the byte must
      // be 132.
      ASSERT_EQ(b[3], 129 + std::ilogb(v)) << i;
    }
  }
}

TEST(Mbf, ValuesMbfCannotHoldAreRefusedAndLeftAlone) {
  const float refused[] = {std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::ldexp(1.0f, 127),
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           std::ldexp(1.0f, -129),
                           std::numeric_limits<float>::denorm_min()};
  for (float v : refused) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    // A refused value returns 1, and the buffer must still hold the float's own bytes. 2^127 lies
    // just above the largest value EdgesOfTheRange accepts, and 2^-129 just below the smallest.
    EXPECT_EQ(IEEE2MSBIN(b), 1) << v;
    EXPECT_EQ(std::memcmp(b, &v, 4), 0) << v;
  }
}

TEST(Mbf, EdgesOfTheRange) {
  // The largest MBF value and the smallest (a native subnormal) survive both ways.
  const float largest = std::nextafter(std::ldexp(1.0f, 127), 0.0f);
  EXPECT_EQ(ToMbf(largest), (Bytes{0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(FromMbf(Bytes{0xFF, 0xFF, 0x7F, 0xFF}), largest);
  const float smallest = std::ldexp(1.0f, -128);
  EXPECT_EQ(ToMbf(smallest), (Bytes{0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(FromMbf(Bytes{0x00, 0x00, 0x00, 0x01}), smallest);
  // Negative zero is stored as the MBF zero; any bytes under exponent 0 read as 0.
  EXPECT_EQ(ToMbf(-0.0f), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(FromMbf(Bytes{0x12, 0x34, 0xD6, 0x00}), 0.0f);
}
