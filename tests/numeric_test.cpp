// The one rule for integer results of the core: truncation toward zero,
// saturation at the int32 range, NaN to 0, wrapping only for the host clock,
// and a defined result for every divisor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/numeric.h"

namespace cabguard {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, TruncToInt32) {
  const struct {
    double x;
    std::int32_t expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {654.9, 654},
      {-654.9, -654},  // toward zero, not down
      {5e-324, 0},
      {2147483646.9, 2147483646},
      {2147483647.0, kInt32Max},
      {2147483647.9, kInt32Max},
      {2147483648.0, kInt32Max},
      {1e300, kInt32Max},
      {kInf, kInt32Max},
      {-2147483648.0, kInt32Min},
      {-2147483648.9, kInt32Min},
      {-2147483649.0, kInt32Min},
      {-kInf, kInt32Min},
      {kNaN, 0},
      {-kNaN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(truncToInt32(c.x), c.expected) << c.x;
}

TEST(Numeric, SaturatedSumsStopAtTheRange) {
  EXPECT_EQ(addSaturated(kInt32Max, 1), kInt32Max);
  EXPECT_EQ(addSaturated(kInt32Max - 20, 20), kInt32Max);
  EXPECT_EQ(addSaturated(kInt32Min, -1), kInt32Min);
  EXPECT_EQ(addSaturated(-5, 3), -2);
  EXPECT_EQ(subSaturated(kInt32Min, 1), kInt32Min);
  EXPECT_EQ(subSaturated(kInt32Max, -1), kInt32Max);
  EXPECT_EQ(subSaturated(0, kInt32Min), kInt32Max);
  EXPECT_EQ(subSaturated(3, 5), -2);
}

TEST(Numeric, ClockDifferenceWrapsAcrossTheClocksWrap) {
  EXPECT_EQ(subWrapping(kInt32Min + 10, kInt32Max - 9), 20);
  EXPECT_EQ(subWrapping(100, 300), -200);  // a clock going back stays negative
  EXPECT_EQ(subWrapping(kInt32Max, kInt32Min), -1);
}

TEST(Numeric, DivisionAndRemainderAreDefinedForEveryPair) {
  const struct {
    std::int32_t a, b, quotient, remainder;
  } cases[] = {
      {7, 2, 3, 1},
      {-7, 2, -3, -1},  // remainder takes the dividend's sign
      {7, -2, -3, 1},
      {1000, 0, 0, 0},  // no divisor: 0, so a zero display scale shows nothing
      {kInt32Min, -1, kInt32Max, 0},
      {kInt32Min, 1, kInt32Min, 0},
      {5, -1, -5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(divInt32(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(modInt32(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
  }
}

}  // namespace
}  // namespace cabguard
