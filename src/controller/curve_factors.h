// Pattern mode's curve factors kept between frames: each slot's curve factor
// e and the target's share t * t / e of its curves, with everything they were
// formed from, so that a frame takes them over only when it would form the
// same values itself. Their two divisions per slot are the longest steps of
// a pattern frame, and what they come from changes only with a beacon, a
// setting or the processor's floating-point controls.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/fp_control.h"

namespace cabguard {

// One slot's factors and the slot's gradient and target (km/h) they came from,
// bit for bit; `formed` once they are.
//
// A slot whose factor cannot form a curve (a gradient that leaves no
// deceleration, or one that is not finite, or a curve that overflows) is
// held `atTarget`: its brake and warning curves are then `allowed`, the
// curve's speed with the train at the target point, at every distance.
struct SlotCurveFactors {
  std::uint64_t gradient = 0;
  std::uint64_t target = 0;
  bool formed = false;
  double e = 0.0;
  double targetShare = 0.0;
  double allowed = 0.0;
  bool atTarget = false;
};

// One channel's factors, and what all of them were formed under: the
// deceleration setting and the floating-point controls (rounding, flushing and
// exception masks), bit for bit. `formed` as for a slot; never where the
// controls cannot be read.
struct PatternCurveFactors {
  bool formed = false;
  std::uint64_t deceleration = 0;
  std::uint32_t fpControl = 0;
  std::array<SlotCurveFactors, 8> slots{};
};

// Forgets a channel's factors unless they were formed under this frame's
// deceleration and floating-point controls.
inline void keepCurveFactorsFor(PatternCurveFactors& factors, double deceleration) {
  const std::uint32_t control = fpControl();
  const std::uint64_t a = std::bit_cast<std::uint64_t>(deceleration);
  if (factors.formed && factors.deceleration == a && factors.fpControl == control) return;
  factors = PatternCurveFactors{kFpControlKnown, a, control, {}};
}

// Forms a slot's factors anew for a curve margin above the slot's target:
// e = (deceleration - gradient / 30) x 7.2, then (target + margin)^2 / e, in
// that order, and keeps them with their inputs. A factor of 0 or below, or
// one or a share that is not finite, would give a curve that is no number
// or that never brakes: such a slot is held at its target instead, which is
// never above what any usable factor would give.
inline void formSlotCurveFactors(const PatternCurveFactors& factors, SlotCurveFactors& f,
                                 double deceleration, const double& gradient,
                                 const double& targetSpeed, double margin) {
  const double e = (deceleration - gradient / 30.0) * 7.2;
  const double target = targetSpeed + margin;
  const double share = target * target / e;
  const bool usable = e > 0.0 && std::isfinite(e) && std::isfinite(share);
  f = SlotCurveFactors{std::bit_cast<std::uint64_t>(gradient),
                       std::bit_cast<std::uint64_t>(targetSpeed),
                       factors.formed,
                       e,
                       share,
                       target,
                       !usable};
}

// A slot's factors as this frame forms them: the kept ones when the slot's
// gradient and target are the same bit for bit, else formed anew.
inline const SlotCurveFactors& slotCurveFactors(PatternCurveFactors& factors, int slot,
                                                double deceleration, const double& gradient,
                                                const double& targetSpeed, double margin) {
  SlotCurveFactors& f = factors.slots[static_cast<std::size_t>(slot)];
  if (!f.formed || f.gradient != std::bit_cast<std::uint64_t>(gradient) ||
      f.target != std::bit_cast<std::uint64_t>(targetSpeed)) {
    formSlotCurveFactors(factors, f, deceleration, gradient, targetSpeed, margin);
  }
  return f;
}

}  // namespace cabguard
