// Pattern mode's curve factors kept between frames: each slot's curve factor
// e and the target's share t * t / e of its curves, with everything they were
// formed from, so that a frame takes them over only when it would form the
// same values itself. Their two divisions per slot are the longest steps of
// a pattern frame, and what they come from changes only with a beacon, a
// setting or the processor's floating-point controls.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "common/fp_control.h"

namespace cabguard {

// One slot's factors and the slot's gradient and target (km/h) they came from,
// bit for bit.
struct SlotCurveFactors {
  bool valid = false;
  std::uint64_t gradient = 0;
  std::uint64_t target = 0;
  double e = 0.0;
  double targetShare = 0.0;
};

// One channel's factors, and what all of them were formed under: the
// deceleration setting and the floating-point controls (rounding, flushing and
// exception masks), bit for bit.
struct PatternCurveFactors {
  bool valid = false;
  std::uint32_t fpControl = 0;
  std::uint64_t deceleration = 0;
  std::array<SlotCurveFactors, 8> slots{};
};

// Forgets a channel's factors unless they were formed under this frame's
// deceleration and floating-point controls.
inline void keepCurveFactorsFor(PatternCurveFactors& factors, double deceleration) {
  const std::uint32_t control = fpControl();
  const std::uint64_t a = std::bit_cast<std::uint64_t>(deceleration);
  // Plain bit operations on the tests: one branch instead of three.
  if (factors.valid & (factors.fpControl == control) & (factors.deceleration == a)) return;
  factors = PatternCurveFactors{kFpControlKnown, control, a, {}};
}

// A slot's factors as this frame forms them, for a curve margin above the
// slot's target: the kept ones when the slot's gradient and target are the
// same, else e = (deceleration - gradient / 30) x 7.2 and (target + margin)^2 / e
// formed anew, in that order, and kept.
inline const SlotCurveFactors& slotCurveFactors(PatternCurveFactors& factors, int slot,
                                                double deceleration, double gradient,
                                                double targetSpeed, double margin) {
  SlotCurveFactors& f = factors.slots[static_cast<std::size_t>(slot)];
  const std::uint64_t g = std::bit_cast<std::uint64_t>(gradient);
  const std::uint64_t t = std::bit_cast<std::uint64_t>(targetSpeed);
  // Plain bit operations on the tests: one branch instead of three.
  if (f.valid & (f.gradient == g) & (f.target == t)) return f;
  const double e = (deceleration - gradient / 30.0) * 7.2;
  const double target = targetSpeed + margin;
  f = SlotCurveFactors{factors.valid, g, t, e, target * target / e};
  return f;
}

}  // namespace cabguard
