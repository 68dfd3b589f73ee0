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
// The slot of the signal's stop point.
constexpr int kStopSlot = 0;

}  // namespace

void Controller::updatePattern(int ch) {
  // A call from a beacon between two frames advances the slots once more by
  // the same amount.
  const double metresPerSecond = metresPerSecondOf(speed());
  updatePattern(ch, metresPerSecond, runInFrame(metresPerSecond, static_cast<double>(frameTime())));
}

namespace {

// The update of channel ch, with the channel fixed when built: every table
// of the channel then sits at a fixed place in the Controller, so that the
// slots need no addresses formed at run time.
template <int ch>
void updatePatternOf(Controller& c, double metresPerSecond, double d) {
  const double v = static_cast<double>(c.speed());

  if (c.timer(kPatternStartDelay) > 0) {
    // Leaving another mode: hold the brake and forget every target from
    // before until the delay has run out. A target announced meanwhile is
    // kept and runs on with the train, to be supervised once the equipment
    // is ready; an emergency demand stands.
    c.patternReady[ch] = false;
    c.patternBrakeWatch[ch] = false;
    c.patternServiceOk[ch] = false;
    c.stopOverrunHeld[ch] = false;
    c.timer(kOverrideTime) = 0;
    c.clearPatternTablesButKept();
    const unsigned kept = c.slotsKeptUntilReady[ch];
    for (int s = 0; s < kSlots; ++s) {
      if (((kept >> s) & 1U) == 0) continue;
      double& distance = c.slotDistance[ch][s];
      distance -= d;
      if (s != kLineSpeedSlot && c.slotLength[ch][s] < 0.0) continue;
      if (distance < 0.0) c.slotLength[ch][s] -= d;
    }
    return;
  }

  // The first update with the equipment ready starts with the service brake
  // released; an emergency demand of a stop beacon stands.
  if (!c.patternReady[ch]) c.patternServiceOk[ch] = true;
  c.slotsKeptUntilReady[ch] = 0;
  c.patternReady[ch] = true;
  c.patternBrakeWatch[ch] = true;

  // The slots are looked at in order; the approach lamp and the lowest
  // release speed are kept in locals meanwhile and stored once after.
  const double reaction = metresPerSecond * c.patternRTime;
  PatternCurveFactors& factors = c.patternCurveFactors[ch];
  keepCurveFactorsFor(factors, c.patternDeceleration);
  bool serviceOk = c.patternServiceOk[ch];
  bool warned = false;
  bool passedStop = false;
  double releaseSpeed = c.patternReleaseSpeed[ch];

#pragma GCC unroll 8
  for (int s = 0; s < kSlots; ++s) {
    double& distance = c.slotDistance[ch][s];
    distance -= d;
    if (s != kLineSpeedSlot && c.slotLength[ch][s] < 0.0) continue;

    double brake = 0.0;
    double warning = 0.0;
    if (distance < 0.0) {
      // Running along the restriction: held at its target speed.
      c.slotLength[ch][s] -= d;
      if (s == kStopSlot) passedStop = c.slotTargetSpeed[ch][s] <= 0.0;
      brake = c.slotTargetSpeed[ch][s];
      warning = c.slotTargetSpeed[ch][s] - kWarningBelowTarget;
    } else {
      const SlotCurveFactors& f =
          slotCurveFactors(factors, s, c.patternDeceleration, c.slotGradient[ch][s],
                           c.slotTargetSpeed[ch][s], kCurveMargin);
      if (f.atTarget) {
        // No usable deceleration: the target's speed is all it permits,
        // however far the target point.
        brake = f.allowed;
        warning = f.allowed;
      } else {
        const double ahead = distance - reaction;
        brake = brakingCurveFromShare(f.targetShare, f.e, clipDistance(ahead));
        warning = brakingCurveFromShare(f.targetShare, f.e, clipDistance(ahead - kWarningLead));
      }
    }
    c.slotBrakeCurve[ch][s] = brake;
    c.slotWarningCurve[ch][s] = warning;

    if (v >= warning) warned = true;
    if (v >= brake) {
      serviceOk = false;
      const double release = brake - kReleaseBelowCurve;
      if (releaseSpeed > release) releaseSpeed = release;
    }
  }

  // Every slot at or above its warning curve does the same to the lamp and
  // the bell, so once is enough.
  const std::int32_t previousLamp = c.patternApproachLamp;
  c.patternApproachLamp = 0;
  if (warned) {
    if (c.patternOn) {
      if (previousLamp == 0) c.soundRequest[kPatternBell] = kSoundStart;
      c.patternApproachLamp = 1;
    } else {
      if (previousLamp == 1) c.soundRequest[kPatternBell] = kSoundStart;
    }
  }

  if (releaseSpeed > v) {
    serviceOk = true;
    releaseSpeed = c.patternSpeed;
  }
  c.patternServiceOk[ch] = serviceOk;
  c.patternReleaseSpeed[ch] = releaseSpeed;
  if (c.releaseServiceRequest && c.brakeApplied && !c.brakeAtEmergency) {
    c.patternServiceOk[ch] = true;
  }
  if (c.releaseEmergencyRequest && !c.brakeAtEmergency) c.patternEmergencyOk[ch] = true;
  if (c.timer(kOverrideTime) > 0) {
    c.patternServiceOk[ch] = true;
    c.patternEmergencyOk[ch] = true;
  }
  // A train braked as it runs past a stop point is held braked until it
  // stands, whatever beacon comes next; only the releases above end it
  // sooner.
  c.stopOverrunHeld[ch] =
      !c.patternServiceOk[ch] && v > 0.0 && (passedStop || c.stopOverrunHeld[ch]);
}

}  // namespace

// d: the distance of the last frame, metres.
void Controller::updatePattern(int ch, double metresPerSecond, double d) {
  if (ch == 0) {
    updatePatternOf<0>(*this, metresPerSecond, d);
  } else {
    updatePatternOf<1>(*this, metresPerSecond, d);
  }
}

}  // namespace cabguard
