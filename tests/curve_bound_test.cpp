// The distance beyond which no braking curve undercuts the lowest one so far:
// section mode leaves such restrictions out of its choice, so the bound must
// hold to the last bit whatever floating-point modes the host runs in. The
// same holds for the test that leaves out the curves of notches 6 to 4 below
// the warning curve.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/curve.h"
#include "controller/controller.h"
#include "float_environment.h"
#include "patterns/section_curves.h"

namespace cabguard {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr unsigned kFlushAndDaz = test::kFlushToZero | test::kDenormalsAreZero;

struct Environment {
  int rounding;
  unsigned flush;
  const char* name;
};

const Environment kEnvironments[] = {
    {FE_TONEAREST, 0, "nearest"},
    {FE_UPWARD, 0, "upward"},
    {FE_DOWNWARD, 0, "downward"},
    {FE_TOWARDZERO, 0, "toward zero"},
    {FE_TONEAREST, kFlushAndDaz, "nearest, FTZ"},
    {FE_UPWARD, kFlushAndDaz, "upward, FTZ"},
    {FE_DOWNWARD, kFlushAndDaz, "downward, FTZ"},
    {FE_TOWARDZERO, kFlushAndDaz, "toward zero, FTZ"},
};

// Values across the whole double range, the edges of the bound's guards,
// subnormals, signed zeros, infinities and NaN.
double anyValue(std::mt19937_64& rng) {
  static const double specials[] = {0.0,    -0.0,   kInf,   -kInf, kNaN,   5e-324, 1e-310,
                                    1e-100, 1e-101, 1e100,  1e101, 1.0,    -1.0,   18.72,
                                    -18.72, 120.0,  2e-308, 1e154, 1e-154, 1e300};
  std::uniform_int_distribution<int> pick(0, 9);
  const int kind = pick(rng);
  if (kind == 0) {
    std::uniform_int_distribution<std::size_t> at(0, std::size(specials) - 1);
    return specials[at(rng)];
  }
  std::uniform_real_distribution<double> exponent(-320.0, 308.0);
  const double magnitude = std::pow(10.0, exponent(rng));
  return kind == 1 ? -magnitude : magnitude;
}

// A value of ordinary size: speeds, factors and distances as routes give them.
double ordinary(std::mt19937_64& rng, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// The pattern curves clip the distance ahead: anything not above 0 (NaN and
// -0 included) counts as +0, and a positive distance is taken unchanged.
TEST(CurveBound, ClipDistanceGivesPlusZeroUnlessPositive) {
  const struct {
    double x;
    double clipped;
  } cases[] = {{kNaN, 0.0},    {-kNaN, 0.0}, {-0.0, 0.0}, {0.0, 0.0},
               {-1e-300, 0.0}, {-kInf, 0.0}, {2.5, 2.5},  {kInf, kInf}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(clipDistance(c.x)),
              std::bit_cast<std::uint64_t>(c.clipped))
        << c.x;
  }
}

TEST(CurveBound, NoCurveBeyondTheBoundUndercutsTheLowest) {
  std::mt19937_64 rng(20261218);
  for (const Environment& env : kEnvironments) {
    const test::FloatEnvironment scope(env.rounding, env.flush);
    int pruned = 0;
    for (int n = 0; n < 200000; ++n) {
      const bool wild = n % 2 == 0;
      const double lowest = wild ? anyValue(rng) : ordinary(rng, 0.0, 200.0);
      const double e = wild ? anyValue(rng) : ordinary(rng, 0.1, 40.0);
      const double t = wild ? anyValue(rng) : ordinary(rng, -10.0, 200.0);
      const double bound = distanceAboveCurve(lowest, e);
      ASSERT_FALSE(bound < 0.0 || std::isnan(bound)) << env.name << ": " << lowest << ", " << e;
      if (std::isinf(bound)) continue;
      // Just beyond the bound, and further out.
      const double beyond[] = {std::nextafter(bound, kInf), bound * 1.5 + 1e-300,
                               bound + ordinary(rng, 0.0, 1e4), anyValue(rng)};
      for (double z : beyond) {
        if (!(z > bound)) continue;
        const double curve = brakingCurve(t, e, clipDistance(z));
        ASSERT_FALSE(lowest > curve)
            << env.name << ": lowest " << lowest << ", factor " << e << ", target " << t
            << ", distance " << z << " gives " << curve;
        ++pruned;
      }
    }
    EXPECT_GT(pruned, 100000) << env.name;
  }
}

TEST(CurveBound, TightForOrdinaryFigures) {
  // 100 km/h with the default notch-7 factor: about 534 m, and no more than
  // the relative margin above it, so far restrictions really are left out.
  const double e = (3.6 - 1.0) * 7.2;
  const double exact = 100.0 * 100.0 / e;
  const double bound = distanceAboveCurve(100.0, e);
  EXPECT_GT(bound, exact);
  EXPECT_LT(bound, exact * (1.0 + 2e-6));
}

TEST(CurveBound, NoBoundWhereNoneIsSure) {
  const struct {
    double lowest, e, expected;
  } cases[] = {
      {100.0, 0.0, kInf},
      {100.0, -1.0, kInf},
      {100.0, kNaN, kInf},
      {100.0, 1e-310, kInf},
      {100.0, 1e101, kInf},
      {100.0, kInf, kInf},
      {1e-200, 18.72, kInf},
      {5e-324, 18.72, kInf},
      // A lowest curve that is not positive: no curve, never negative, is
      // below it.
      {0.0, 18.72, 0.0},
      {-0.0, 18.72, 0.0},
      {-50.0, 18.72, 0.0},
      {kNaN, 18.72, 0.0},
      // Squares that overflow round to the largest double, not to infinity,
      // when rounding down.
      {1e101, 18.72, kInf},
      {kInf, 18.72, kInf},
  };
  for (const auto& k : cases)
    EXPECT_EQ(distanceAboveCurve(k.lowest, k.e), k.expected) << k.lowest << ", " << k.e;
}

TEST(CurveBound, BelowTheWarningCurveIsBelowNotches6To4) {
  std::mt19937_64 rng(20261219);
  Controller c;
  for (const Environment& env : kEnvironments) {
    const test::FloatEnvironment scope(env.rounding, env.flush);
    int shortcuts = 0;
    for (int n = 0; n < 100000; ++n) {
      // Half of the runs with reaction times in the usual order, some of
      // them equal; the others anything at all.
      const bool wild = n % 2 == 0;
      c.rTimeB7 = wild ? anyValue(rng) : ordinary(rng, 0.0, 3.0);
      c.rTimeB6 = wild ? anyValue(rng) : c.rTimeB7 + ordinary(rng, 0.0, 1.0);
      c.rTimeB5 = wild ? anyValue(rng) : (n % 8 == 1 ? c.rTimeB6 : c.rTimeB6 + 0.5);
      c.rTimeB4 = wild ? anyValue(rng) : c.rTimeB5 + ordinary(rng, 0.0, 6.0);
      const double e7 = wild ? anyValue(rng) : ordinary(rng, 0.1, 40.0);
      const double t = wild ? anyValue(rng) : ordinary(rng, -10.0, 200.0);
      const double d = wild ? anyValue(rng) : ordinary(rng, -50.0, 3000.0);
      const double m = wild ? anyValue(rng) : ordinary(rng, 0.0, 25.0);
      const double speed = wild ? anyValue(rng) : ordinary(rng, -5.0, 150.0);
      const EntryCurves probe(c, t, targetShare(t, e7), d, m, speed / 3.6, e7);
      const double w = probe.warning();
      // The speed just below the warning curve, where the curves of notches
      // 6 to 4 may be equal to it, or anywhere.
      const double v = n % 3 == 0 ? speed : std::nextafter(w, -kInf);
      const EntryCurves k(c, t, targetShare(t, e7), d, m, v / 3.6, e7);
      if (!k.belowNotches6To4(v, k.warning())) continue;
      ++shortcuts;
      for (const double curve : {k.notch6(), k.notch5(), k.notch4()})
        ASSERT_FALSE(v > curve) << env.name << ": v " << v << ", curve " << curve << ", t " << t
                                << ", d " << d << ", m " << m << ", e7 " << e7;
    }
    EXPECT_GT(shortcuts, 10000) << env.name;
  }
}

}  // namespace
}  // namespace cabguard
