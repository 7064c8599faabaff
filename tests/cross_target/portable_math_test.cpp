// The library's own elementary functions: the same bits on every target.
// The expected values are the correctly rounded ones; the inputs include
// some where glibc and the Windows runtime round differently (or wrongly),
// so a fall back to the runtime's functions fails on at least one target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "frame/portable_math.h"

using namespace tor;

namespace {

uint64_t bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

TEST(PortableMath, SineAndCosineRoundCorrectly) {
  struct Case {
    double x, sin, cos;
  };
  const Case cases[] = {
      {-0x1.92225885ad06cp+2, -0x1.51a0b50225a0cp-13, 0x1.ffffff90addf9p-1},  // near -2 pi
      {-0x1.2cce82597ac10p+2, 0x1.fff61c2241dbdp-1, -0x1.92889be561153p-7},
      {0x1.9d66513a329c6p+2, 0x1.66f65a139ea0bp-3, 0x1.f812f3b0f8358p-1},
      {0x1.7fa7f65fd81aep+19, 0x1.4d339525f85c3p-2, -0x1.e422f4657f1f8p-1},
      {-0x1.1bc9749e5d298p+0, -0x1.ca43f58d1721ap-1, 0x1.c8ab65ca94db0p-2},
      {-0x1.ce4bf74767fa4p+9, -0x1.a4f5c7ddbe4b7p-1, 0x1.237059411bba1p-1},
      {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},  // reduced in steps
      {0x1.921fb54442d18p+0, 1.0, 0x1.1a62633145c07p-54},   // pi/2: cos is the gap to it
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -1.0},
      {1e-9, 1e-9, 1.0},
      {100.0, -0x1.03425b78c4db8p-1, 0x1.b981dbf665fdfp-1},
      {-7.5, -0x1.e041886fcae30p-1, 0x1.62f45e66f5c2fp-2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(portable_sin(c.x)), bits(c.sin)) << std::hexfloat << "sin " << c.x << " = " << portable_sin(c.x);
    EXPECT_EQ(bits(portable_cos(c.x)), bits(c.cos)) << std::hexfloat << "cos " << c.x << " = " << portable_cos(c.x);
    double s = 0, co = 0;
    portable_sincos(c.x, &s, &co);
    EXPECT_EQ(bits(s), bits(c.sin)) << std::hexfloat << "sincos " << c.x;
    EXPECT_EQ(bits(co), bits(c.cos)) << std::hexfloat << "sincos " << c.x;
  }
  EXPECT_EQ(bits(portable_sin(-0.0)), bits(-0.0));
  EXPECT_EQ(portable_cos(-0.0), 1.0);
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(portable_sin(bad)));
    EXPECT_TRUE(std::isnan(portable_cos(bad)));
  }
}

TEST(PortableMath, ArcTangentOfTwoArguments) {
  const double inf = std::numeric_limits<double>::infinity(), pi = 0x1.921fb54442d18p+1;
  struct Case {
    double y, x, expected;
  };
  const Case cases[] = {
      // Integer differences, as line directions give them.
      {114, 581, 0x1.8ccdd745f59ebp-3},
      {-45, 629, -0x1.2489c416b75d9p-4},
      {695, -76, 0x1.ae01df486c031p+0},
      {-749, 1387, -0x1.fb07240c71137p-2},
      {-2586, -5041, -0x1.55740f94b0da7p+1},
      {1, 1, 0x1.921fb54442d18p-1},
      {-3, -4, -0x1.3fc176b7a8560p+1},
      {5, -1, 0x1.c4a83936311dap+0},
      {0.5, 1e-300, 0x1.921fb54442d18p+0},
      // Zeros and infinities, with their signs.
      {0.0, 1.0, 0.0},
      {-0.0, 1.0, -0.0},
      {0.0, -0.0, pi},
      {-0.0, -1.0, -pi},
      {0.0, 0.0, 0.0},
      {2.0, 0.0, pi / 2},
      {-2.0, -0.0, -pi / 2},
      {inf, inf, 0x1.921fb54442d18p-1},
      {-inf, -inf, -0x1.2d97c7f3321d2p+1},
      {inf, 3.0, pi / 2},
      {3.0, inf, 0.0},
      {-3.0, -inf, -pi},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bits(portable_atan2(c.y, c.x)), bits(c.expected))
        << std::hexfloat << "atan2(" << c.y << ", " << c.x << ") = " << portable_atan2(c.y, c.x);
  EXPECT_TRUE(std::isnan(portable_atan2(std::nan(""), 1.0)));
  EXPECT_TRUE(std::isnan(portable_atan2(1.0, std::nan(""))));
}

TEST(PortableMath, PowersOfTen) {
  double exact = 1.0;  // exact up to 10^22
  for (int n = 0; n <= 22; ++n, exact *= 10.0) EXPECT_EQ(power_of_ten(n), exact) << n;
  // The two kept one unit above the nearest double, as numbers were
  // always formatted with them.
  EXPECT_EQ(bits(power_of_ten(23)), bits(1e23) + 1);
  EXPECT_EQ(bits(power_of_ten(210)), bits(1e210) + 1);
  EXPECT_EQ(power_of_ten(24), 1e24);
  EXPECT_EQ(power_of_ten(308), 1e308);
  EXPECT_EQ(power_of_ten(309), std::numeric_limits<double>::infinity());
  EXPECT_EQ(power_of_ten(-1), 0.1);
  EXPECT_EQ(power_of_ten(-23), 1e-23);
  EXPECT_EQ(power_of_ten(-323), 1e-323);
  EXPECT_EQ(power_of_ten(-324), 0.0);
  EXPECT_EQ(power_of_ten(-2147483647 - 1), 0.0);
}

TEST(PortableMath, DecimalExponentTruncatesLogarithm) {
  struct Case {
    float a;
    int expected;
  };
  const Case cases[] = {
      {1000.0f, 3},
      {0x1.f3fffep+9f, 2},  // the float below 1000
      {0.001f, -2},         // a little above 10^-3
      {0.1f, 0},
      {1.0f, 0},
      {0x1.fffffep-1f, 0},
      {1e38f, 37},  // a little below 10^38
      {3.4028235e38f, 38},
      {0x1p-149f, -44},  // smallest float
      {1e-10f, -9},
      {1e10f, 10},
      {1e11f, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_exponent(c.a), c.expected) << c.a;
  EXPECT_EQ(decimal_exponent(0.0), 0);
  EXPECT_EQ(decimal_exponent(std::numeric_limits<double>::infinity()), 308);
  EXPECT_EQ(decimal_exponent(std::nan("")), 0);
}
