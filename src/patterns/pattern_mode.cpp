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
  // A call from a beacon between two frames advances the slots once more by
  // the same amount.
  const double metresPerSecond = static_cast<double>(speed()) / 3.6;
  updatePattern(ch, metresPerSecond, metresPerSecond * static_cast<double>(frameTime()) / 1000.0);
}

// d: the distance of the last frame, metres.
void Controller::updatePattern(int ch, double metresPerSecond, double d) {
  const double v = static_cast<double>(speed());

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

  // The slots are looked at in order; the approach lamp and the lowest
  // release speed are kept in locals meanwhile and stored once after.
  const double reaction = metresPerSecond * patternRTime;
  PatternCurveFactors& factors = patternCurveFactors[ch];
  keepCurveFactorsFor(factors, patternDeceleration);
  bool serviceOk = patternServiceOk[ch];
  bool warned = false;
  double releaseSpeed = patternReleaseSpeed[ch];

#pragma GCC unroll 8
  for (int s = 0; s < kSlots; ++s) {
    double& distance = slotDistance[ch][s];
    distance -= d;
    if (s != kLineSpeedSlot && slotLength[ch][s] < 0.0) continue;

    double brake = 0.0;
    double warning = 0.0;
    if (distance < 0.0) {
      // Running along the restriction: held at its target speed.
      slotLength[ch][s] -= d;
      brake = slotTargetSpeed[ch][s];
      warning = slotTargetSpeed[ch][s] - kWarningBelowTarget;
    } else {
      const SlotCurveFactors& f =
          slotCurveFactors(factors, s, patternDeceleration, slotGradient[ch][s],
                           slotTargetSpeed[ch][s], kCurveMargin);
      const double ahead = distance - reaction;
      brake = brakingCurveFromShare(f.targetShare, f.e, clipDistance(ahead));
      warning = brakingCurveFromShare(f.targetShare, f.e, clipDistance(ahead - kWarningLead));
    }
    slotBrakeCurve[ch][s] = brake;
    slotWarningCurve[ch][s] = warning;

    if (v >= warning) warned = true;
    if (v >= brake) {
      serviceOk = false;
      const double release = brake - kReleaseBelowCurve;
      if (releaseSpeed > release) releaseSpeed = release;
    }
  }

  // Every slot at or above its warning curve does the same to the lamp and
  // the bell, so once is enough.
  const std::int32_t previousLamp = patternApproachLamp;
  patternApproachLamp = 0;
  if (warned) {
    if (patternOn) {
      if (previousLamp == 0) soundRequest[kPatternBell] = kSoundStart;
      patternApproachLamp = 1;
    } else {
      if (previousLamp == 1) soundRequest[kPatternBell] = kSoundStart;
    }
  }

  if (releaseSpeed > v) {
    serviceOk = true;
    releaseSpeed = patternSpeed;
  }
  patternServiceOk[ch] = serviceOk;
  patternReleaseSpeed[ch] = releaseSpeed;
  if (releaseServiceRequest && brakeApplied && !brakeAtEmergency) patternServiceOk[ch] = true;
  if (releaseEmergencyRequest && !brakeAtEmergency) patternEmergencyOk[ch] = true;
  if (timer(kOverrideTime) > 0) {
    patternServiceOk[ch] = true;
    patternEmergencyOk[ch] = true;
  }
}

}  // namespace cabguard
