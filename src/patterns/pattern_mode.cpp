// Pattern-mode braking curves: every slot's brake and warning curve, the
// latched service-brake demand, the approach lamp and bell, and the releases.
#include "common/curve.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

// Each curve brakes to 10 km/h above the slot's target; the warning curve is
// the brake curve taken 50 m earlier.
constexpr double kCurveMargin = 10.0;
constexpr double kWarningLead = 50.0;
constexpr double kWarningBelowTarget = 5.0;
constexpr double kReleaseBelowCurve = 10.0;

}  // namespace

void Controller::updatePattern(int c) {
  const double v = static_cast<double>(speed());
  // The distance of the last frame; a call from a beacon between two frames
  // advances the slots once more by the same amount.
  const double d = v / 3.6 * static_cast<double>(frameTime()) / 1000.0;

  if (timer(kPatternStartDelay) > 0) {
    // Leaving another mode: hold the brake and forget every target until the
    // delay has run out.
    patternReady[c] = false;
    patternBrakeWatch[c] = false;
    patternEmergencyOk[c] = true;
    patternServiceOk[c] = false;
    timer(kOverrideTime) = 0;
    clearPatternTables();
    return;
  }

  if (!patternReady[c]) {
    patternEmergencyOk[c] = true;
    patternServiceOk[c] = true;
  }
  patternReady[c] = true;
  patternBrakeWatch[c] = true;

  const std::int32_t previousLamp = patternApproachLamp;
  patternApproachLamp = 0;

  for (int s = 0; s < kSlots; ++s) {
    slotDistance[c][s] -= d;
    if (slotLength[c][s] < 0.0 && s != kLineSpeedSlot) continue;

    if (slotDistance[c][s] < 0.0) {
      // Running along the restriction: held at its target speed.
      slotLength[c][s] -= d;
      slotBrakeCurve[c][s] = slotTargetSpeed[c][s];
      slotWarningCurve[c][s] = slotTargetSpeed[c][s] - kWarningBelowTarget;
    } else {
      const double e = (patternDeceleration - slotGradient[c][s] / 30.0) * 7.2;
      const double reaction = v / 3.6 * patternRTime;
      const double target = slotTargetSpeed[c][s] + kCurveMargin;
      const double b = clipDistance(slotDistance[c][s] - reaction);
      slotBrakeCurve[c][s] = brakingCurve(target, e, b);
      const double w = clipDistance(slotDistance[c][s] - reaction - kWarningLead);
      slotWarningCurve[c][s] = brakingCurve(target, e, w);
    }

    if (v >= slotWarningCurve[c][s]) {
      if (patternOn) {
        if (previousLamp == 0) soundRequest[kPatternBell] = kSoundStart;
        patternApproachLamp = 1;
      } else {
        if (previousLamp == 1) soundRequest[kPatternBell] = kSoundStart;
        patternApproachLamp = 0;
      }
    }

    if (v >= slotBrakeCurve[c][s]) {
      patternServiceOk[c] = false;
      const double release = slotBrakeCurve[c][s] - kReleaseBelowCurve;
      if (patternReleaseSpeed[c] > release) patternReleaseSpeed[c] = release;
    }
  }

  if (patternReleaseSpeed[c] > v) {
    patternServiceOk[c] = true;
    patternReleaseSpeed[c] = patternSpeed;
  }
  if (releaseServiceRequest && brakeApplied && !brakeAtEmergency) patternServiceOk[c] = true;
  if (releaseEmergencyRequest && !brakeAtEmergency) patternEmergencyOk[c] = true;
  if (timer(kOverrideTime) > 0) {
    patternServiceOk[c] = true;
    patternEmergencyOk[c] = true;
  }
}

}  // namespace cabguard
