// Pattern mode end to end: beacons through SetBeaconData, frames through
// Elapse, and what the host sees on its handles, panel and sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "pattern_fixture.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kServiceNotch = 8;  // the rig's brakeNotchCount
constexpr std::int32_t kEmergency = 9;
constexpr double kCurveFactor = 3.08 * 7.2;

// The point, in metres before the target, from which speed v reaches the
// warning (lead 50) or brake (lead 0) curve of a target t.
double curvePoint(double v, double t, double lead) {
  return ((v * v) - (t + 10.0) * (t + 10.0)) / kCurveFactor + v / 3.6 * 2.0 + lead;
}

struct Reached {
  int warningFrame = -1;
  int brakeFrame = -1;
  double warningDistance = 0.0;
  double brakeDistance = 0.0;
};

// Runs at speed until the service brake is demanded, noting where the lamp lit
// and where the demand came; checks on the way that the handles follow the
// driver until one frame after the demand.
Reached runToBrake(Rig& rig, float speed, int slot, int maxFrames) {
  Reached r;
  for (int i = 0; i < maxFrames && r.brakeFrame < 0; ++i) {
    rig.frame(speed);
    EXPECT_EQ(rig.out.brake, 0) << "frame " << i;
    EXPECT_EQ(rig.out.power, 3) << "frame " << i;
    if (r.warningFrame < 0 && rig.panel[kPanelPatternApproach] == 1) {
      r.warningFrame = i;
      r.warningDistance = rig.c().slotDistance[0][slot];
      EXPECT_EQ(rig.sound[kSoundPatternBell], kSoundStart) << "bell with the lamp";
    }
    if (!rig.c().patternServiceOk[0]) {
      r.brakeFrame = i;
      r.brakeDistance = rig.c().slotDistance[0][slot];
    }
  }
  return r;
}

// The train runs at 80 km/h and passes a 45 km/h restriction announced 600 m
// ahead.
TEST(PatternRoad, OneBeaconFromAnnouncementToRelease) {
  Rig rig;
  rig.driver(0, 3);
  rig.run(80.0F, 2000);
  rig.beacon(kBeaconRestriction1, 0, 0.0F, 600 * 1000 + 45);
  EXPECT_EQ(rig.c().slotTargetSpeed[0][1], 45.0);
  EXPECT_EQ(rig.c().slotLength[1][1], 4096.0);
  rig.frame(80.0F);
  EXPECT_EQ(rig.panel[kPanelTrackData], 1);  // track data received
  EXPECT_EQ(rig.panel[kPanelPatternApproach], 0);

  const Reached r = runToBrake(rig, 80.0F, 1, 400);
  ASSERT_GE(r.warningFrame, 0);
  ASSERT_GT(r.brakeFrame, r.warningFrame);
  const double step = 80.0 / 3.6 * 0.1;
  EXPECT_LE(r.warningDistance, curvePoint(80.0, 45.0, 50.0));
  EXPECT_GT(r.warningDistance, curvePoint(80.0, 45.0, 50.0) - step);
  EXPECT_LE(r.brakeDistance, curvePoint(80.0, 45.0, 0.0));
  EXPECT_GT(r.brakeDistance, curvePoint(80.0, 45.0, 0.0) - step);

  // Full service with power cut from the next frame, held while the speed
  // comes down to 10 km/h below the lowest curve reached.
  rig.frame(80.0F);
  EXPECT_EQ(rig.out.brake, kServiceNotch);
  EXPECT_EQ(rig.out.power, 0);
  EXPECT_EQ(rig.panel[kPanelPatternBrake], 1);  // brake lamp
  const double release = rig.c().patternReleaseSpeed[0];
  EXPECT_LT(release, 70.0);
  EXPECT_GT(release, 69.0);
  rig.frame(static_cast<float>(release + 0.3));
  EXPECT_EQ(rig.out.brake, kServiceNotch);
  rig.frame(static_cast<float>(release - 0.3));
  EXPECT_EQ(rig.out.brake, kServiceNotch);  // released in this frame's update
  rig.frame(static_cast<float>(release - 0.3));
  EXPECT_EQ(rig.out.brake, 0);
  EXPECT_EQ(rig.out.power, 3);

  // The clear beacon puts the track-data lamp out.
  rig.beacon(kBeaconPatternClear, 0, 0.0F, 0);
  rig.frame(50.0F);
  EXPECT_EQ(rig.panel[kPanelTrackData], 0);
}

// A train that has departed and run for a while meets a stop signal: the stop
// point is supervised although every cleared slot has long expired.
TEST(PatternRoad, StopSignalAfterDeparture) {
  Rig rig;
  rig.run(0.0F, 1000);
  rig.driver(0, 3);
  for (const float v : {10.0F, 30.0F, 50.0F, 70.0F})
    rig.run(v, 3000);
  rig.run(80.0F, 5000);
  rig.beacon(kBeaconStopSignal, 0, 500.0F, 0);
  EXPECT_EQ(rig.c().slotLength[0][0], 0.0);

  const Reached r = runToBrake(rig, 80.0F, 0, 400);
  ASSERT_GE(r.warningFrame, 0) << "stop point never supervised";
  ASSERT_GT(r.brakeFrame, r.warningFrame);
  const double step = 80.0 / 3.6 * 0.1;
  EXPECT_LE(r.warningDistance, curvePoint(80.0, 0.0, 50.0));
  EXPECT_GT(r.warningDistance, curvePoint(80.0, 0.0, 50.0) - step);
  EXPECT_LE(r.brakeDistance, curvePoint(80.0, 0.0, 0.0));
  EXPECT_GT(r.brakeDistance, curvePoint(80.0, 0.0, 0.0) - step);
  rig.frame(80.0F);
  EXPECT_EQ(rig.out.brake, kServiceNotch);
  EXPECT_EQ(rig.out.power, 0);
}

// A stop signal passed below 100 m: emergency at once, then the 15 km/h
// overrun; the release key lifts both while held with the brake applied.
TEST(PatternRoad, OverrunOfAStopSignalAndTheReleaseKey) {
  Rig rig;
  rig.driver(0, 3);
  rig.run(40.0F, 3000);
  rig.beacon(kBeaconStopSignalNear, 0, 60.0F, 0);
  rig.frame(40.0F);
  EXPECT_EQ(rig.out.brake, kEmergency);
  EXPECT_EQ(rig.out.power, 0);
  EXPECT_EQ(rig.sound[kSoundEmergencyAlarm], kSoundLoopOn);

  rig.driver(2, 0);
  rig.key(kKeyPatternRelease);
  rig.frame(40.0F);  // released in this frame's update
  rig.frame(40.0F);
  EXPECT_EQ(rig.out.brake, 2);
  rig.frame(40.0F);
  EXPECT_EQ(rig.out.brake, 2);
  rig.keyUp(kKeyPatternRelease);
  rig.frame(40.0F);
  rig.frame(40.0F);
  EXPECT_EQ(rig.out.brake, kServiceNotch);  // the overrun slot brakes again
}

// Over the line speed with a latched demand; one press of the override key
// lifts it for 60 s.
TEST(PatternRoad, OverrideLiftsTheDemandForSixtySeconds) {
  Rig rig;
  rig.driver(0, 3);
  rig.run(125.0F, 2000, 1000);
  ASSERT_EQ(rig.out.brake, kServiceNotch);
  rig.key(kKeyOverride);
  rig.frame(125.0F, 1000);
  rig.keyUp(kKeyOverride);
  for (int i = 1; i <= 59; ++i) {
    rig.frame(125.0F, 1000);
    ASSERT_EQ(rig.out.brake, 0) << "second " << i;
    ASSERT_EQ(rig.panel[kPanelOverride], 1) << "second " << i;
  }
  rig.frame(125.0F, 1000);
  EXPECT_EQ(rig.out.brake, kServiceNotch);
  EXPECT_EQ(rig.panel[kPanelOverride], 0);
}

// Back in pattern mode after another mode, the pattern holds the service
// brake for 5 s with every slot cleared; beacons in the other mode do nothing.
TEST(PatternRoad, StartDelayAfterReturningToPatternMode) {
  Rig rig;
  rig.driver(1, 0);
  rig.frame(0.0F);
  rig.key(kKeySelectCode);  // to signal-code mode
  rig.frame(0.0F);
  rig.keyUp(kKeySelectCode);
  rig.frame(0.0F);
  ASSERT_EQ(rig.c().activeMode, kCodeMode);
  rig.beacon(kBeaconRestriction1, 0, 0.0F, 600045);
  EXPECT_EQ(rig.c().slotTargetSpeed[0][1], 120.0);

  rig.key(kKeySelectPattern);  // back to pattern mode
  rig.frame(0.0F);
  rig.keyUp(kKeySelectPattern);
  ASSERT_EQ(rig.c().activeMode, kPatternMode);
  int braked = 0;
  for (int i = 0; i < 80; ++i) {
    rig.frame(0.0F);
    if (rig.out.brake == kServiceNotch) ++braked;
    if (i > 0 && i < 40) {
      EXPECT_EQ(rig.out.brake, kServiceNotch) << i;
    }
  }
  EXPECT_GT(braked, 40);
  EXPECT_LT(braked, 50);  // the 5 s less the frames spent in the other mode
  EXPECT_EQ(rig.out.brake, 1);
}

// A steep gradient leaves the curve no deceleration: the target's speed is
// all it permits, from the beacon on, however far the target still is.
TEST(PatternRoad, SteepGradientHoldsTheTrainToTheTarget) {
  Rig rig;
  rig.driver(0, 3);
  rig.run(110.0F, 1000);
  const std::int32_t word = static_cast<std::int32_t>((255U << 23) | (250U));  // 1000 m
  rig.beacon(kBeaconPacked1, 0, 0.0F, word);
  ASSERT_EQ(rig.c().slotGradient[0][1], 1275.0);
  for (int i = 0; i < 100; ++i) {
    rig.frame(110.0F);
    EXPECT_EQ(rig.c().slotBrakeCurve[0][1], 10.0) << i;
    EXPECT_EQ(rig.out.brake, 8) << i;
    EXPECT_EQ(rig.panel[kPanelPatternApproach], 1) << i;
  }
}

}  // namespace
}  // namespace cabguard::test
