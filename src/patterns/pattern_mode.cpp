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

void Controller::updatePattern(int ch) {
  const double v = static_cast<double>(speed());
  // The distance of the last frame; a call from a beacon between two frames
  // advances the slots once more by the same amount.
  const double d = v / 3.6 * static_cast<double>(frameTime()) / 1000.0;

  if (timer(kPatternStartDelay) > 0) {
    // Leaving another mode: hold the brake and forget every target until the
    // delay has run out.
    patternReady[ch] = false;
    patternBrakeWatch[ch] = false;
    patternEmergencyOk[ch] = true;
    patternServiceOk[ch] = false;
    timer(kOverrideTime) = 0;
    clearPatternTables();
    return;
  }

  if (!patternReady[ch]) {
    patternEmergencyOk[ch] = true;
    patternServiceOk[ch] = true;
  }
  patternReady[ch] = true;
  patternBrakeWatch[ch] = true;

  const std::int32_t previousLamp = patternApproachLamp;
  patternApproachLamp = 0;

  for (int s = 0; s < kSlots; ++s) {
    slotDistance[ch][s] -= d;
    if (slotLength[ch][s] < 0.0 && s != kLineSpeedSlot) continue;

    if (slotDistance[ch][s] < 0.0) {
      // Running along the restriction: held at its target speed.
      slotLength[ch][s] -= d;
      slotBrakeCurve[ch][s] = slotTargetSpeed[ch][s];
      slotWarningCurve[ch][s] = slotTargetSpeed[ch][s] - kWarningBelowTarget;
    } else {
      const double e = (patternDeceleration - slotGradient[ch][s] / 30.0) * 7.2;
      const double reaction = v / 3.6 * patternRTime;
      const double target = slotTargetSpeed[ch][s] + kCurveMargin;
      const double b = clipDistance(slotDistance[ch][s] - reaction);
      slotBrakeCurve[ch][s] = brakingCurve(target, e, b);
      const double w = clipDistance(slotDistance[ch][s] - reaction - kWarningLead);
      slotWarningCurve[ch][s] = brakingCurve(target, e, w);
    }

    if (v >= slotWarningCurve[ch][s]) {
      if (patternOn) {
        if (previousLamp == 0) soundRequest[kPatternBell] = kSoundStart;
        patternApproachLamp = 1;
      } else {
        if (previousLamp == 1) soundRequest[kPatternBell] = kSoundStart;
        patternApproachLamp = 0;
      }
    }

    if (v >= slotBrakeCurve[ch][s]) {
      patternServiceOk[ch] = false;
      const double release = slotBrakeCurve[ch][s] - kReleaseBelowCurve;
      if (patternReleaseSpeed[ch] > release) patternReleaseSpeed[ch] = release;
    }
  }

  if (patternReleaseSpeed[ch] > v) {
    patternServiceOk[ch] = true;
    patternReleaseSpeed[ch] = patternSpeed;
  }
  if (releaseServiceRequest && brakeApplied && !brakeAtEmergency) patternServiceOk[ch] = true;
  if (releaseEmergencyRequest && !brakeAtEmergency) patternEmergencyOk[ch] = true;
  if (timer(kOverrideTime) > 0) {
    patternServiceOk[ch] = true;
    patternEmergencyOk[ch] = true;
  }
}

}  // namespace cabguard
