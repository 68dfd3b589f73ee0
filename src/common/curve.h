// The braking curve shared by pattern mode and section mode.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace cabguard {

// The figures must be those of plain double arithmetic to the last bit; a
// build that keeps intermediates in wider registers (the x87) would move the
// thresholds.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every operation to double");

// Speed (km/h) from which a train braking with curve factor e = 7.2 x a
// (a in km/h/s) comes down to target speed t (km/h) within b metres:
// v^2 = t^2 + e * b, evaluated in exactly this order so that the figures match
// to the last bit. A factor of 0 or below gives NaN or a curve under the
// target; no comparison with NaN succeeds, so such a curve never brakes.
inline double brakingCurve(double t, double e, double b) {
  return std::sqrt((t * t / e + b) * e);
}

// The curve's first step, t * t / e, which depends on the target alone.
inline double targetShare(double t, double e) {
  return t * t / e;
}

// The same curve with its first step already formed.
inline double brakingCurveFromShare(double targetShare, double e, double b) {
  return std::sqrt((targetShare + b) * e);
}

// A braking distance beyond which brakingCurve(t, e, b) is not below
// `lowest`, whatever the target t, in every rounding mode and whether
// subnormals are flushed or not: e * b then exceeds lowest^2 by a relative
// 1e-6, far more than the four roundings of the curve can take away, and
// every value involved is a normal number. Never negative. A lowest curve
// that is not positive (or NaN) has no curve beyond 0 m below it, since a
// curve is never negative; where no bound is sure (a factor or a lowest
// curve outside the normal range) the result is infinite.
inline double distanceAboveCurve(double lowest, double e) {
  constexpr double kSmall = 1e-100;
  constexpr double kLarge = 1e100;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (!(e >= kSmall && e <= kLarge)) return kInf;
  if (lowest >= kSmall && lowest <= kLarge) return lowest * lowest / e * (1.0 + 1e-6);
  return lowest > 0.0 ? kInf : 0.0;
}

// A braking distance that is not positive (NaN included) counts as 0.
inline double clipDistance(double x) {
  return x > 0.0 ? x : 0.0;
}

}  // namespace cabguard
