// Pattern-mode curves, the latched service brake, lamp and bell, releases and
// the start delay, driven through updatePattern on one Controller.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "float_environment.h"
#include "pattern_fixture.h"

namespace cabguard::test {
namespace {

class PatternUpdate : public ::testing::Test {
 protected:
  Controller& c() { return rig.c(); }
  // Both channels' updates run inside; the train does not move in them when
  // the last frame time is 0.
  void record(std::int32_t kind, std::int32_t limit, std::int32_t distance, std::int32_t length,
              std::int32_t gradient = 0) {
    c().applyPatternRecord(PatternRecord{kind, limit, distance, length, gradient});
  }
  // A new run with the train at rest.
  void restart() {
    rig.initialize();
    lastFrame(rig, 0.0F, 0);
  }
  void update(float speed, std::int32_t dtMs = 100, int channel = 0) {
    lastFrame(rig, speed, dtMs);
    c().updatePattern(channel);
  }
  Rig rig;
};

TEST_F(PatternUpdate, CurveFiguresOfAStopPoint) {
  const struct {
    float speed;
    std::int32_t ahead;  // metres to the stop point
    double brake;
    double warning;
  } cases[] = {{0.0F, 100, 48.1, 34.8}, {60.0F, 300, 77.5, 70.0}, {0.0F, 0, 10.0, 10.0}};
  for (const auto& tc : cases) {
    lastFrame(rig, tc.speed, 0);
    record(0, 0, tc.ahead + 10, 0);
    EXPECT_NEAR(c().slotBrakeCurve[0][0], tc.brake, 0.05) << tc.ahead;
    EXPECT_NEAR(c().slotWarningCurve[0][0], tc.warning, 0.05) << tc.ahead;
    EXPECT_EQ(c().slotBrakeCurve[1][0], c().slotBrakeCurve[0][0]);
  }
  // The curve is evaluated as ((T^2 / E + b) x E), not rearranged.
  lastFrame(rig, 0.0F, 0);
  record(0, 0, 110, 0);
  const double e = 3.08 * 7.2;
  EXPECT_EQ(c().slotBrakeCurve[0][0], std::sqrt((10.0 * 10.0 / e + 100.0) * e));
}

TEST_F(PatternUpdate, PassedTargetHoldsTheTargetSpeedAlongTheLength) {
  record(1, 40, 10, 100);  // target point at the train
  EXPECT_EQ(c().slotBrakeCurve[0][1], 50.0);
  EXPECT_EQ(c().slotWarningCurve[0][1], 50.0);
  update(36.0F);  // 1 m
  EXPECT_EQ(c().slotBrakeCurve[0][1], 40.0);
  EXPECT_EQ(c().slotWarningCurve[0][1], 35.0);
  EXPECT_DOUBLE_EQ(c().slotLength[0][1], 99.0);
  EXPECT_DOUBLE_EQ(c().slotLength[1][1], 100.0);  // channel 1 not updated
}

TEST_F(PatternUpdate, RunningBackwardsMovesTargetsAway) {
  record(1, 40, 110, 0);
  update(-36.0F);
  EXPECT_DOUBLE_EQ(c().slotDistance[0][1], 101.0);
}

// One speed per update and what the service permission and lamp show after
// it; the target is 60 km/h, already passed, so the curves are 60 and 55 and
// the release is below 50.
struct Step {
  float speed;
  bool serviceOk;
  std::int32_t lamp;
};

TEST_F(PatternUpdate, BrakeLatchesUntilTenBelowTheLowestCurve) {
  const std::vector<Step> steps = {
      {54.9F, true, 0},  {55.0F, true, 1}, {60.0F, false, 1}, {55.0F, false, 1},
      {50.0F, false, 0}, {49.9F, true, 0}, {59.9F, true, 1},  {60.0F, false, 1},
  };
  // Slot 5 never expires; slot 1 expires after 5 m, and its latched demand
  // still holds until the release speed.
  for (const int slot : {5, 1}) {
    restart();
    if (slot == 5) {
      record(5, 60, 10, 0);
    } else {
      record(1, 60, 10, 5);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (slot == 1 && i >= 6) break;  // the slot has expired by now
      update(steps[i].speed);
      EXPECT_EQ(c().patternServiceOk[0], steps[i].serviceOk) << "slot " << slot << " step " << i;
      EXPECT_EQ(c().patternApproachLamp, steps[i].lamp) << "slot " << slot << " step " << i;
    }
    if (slot == 1) {
      EXPECT_LT(c().slotLength[0][1], 0.0);
    } else {
      EXPECT_EQ(c().patternReleaseSpeed[0], 50.0);
    }
  }
}

TEST_F(PatternUpdate, LineSpeedSlotSupervisesHoweverFarTheTrainRuns) {
  record(5, 60, 10, 0);
  for (int i = 0; i < 2000; ++i)
    update(45.0F, 1000);  // 25 km
  EXPECT_LT(c().slotLength[0][5], -20000.0);
  EXPECT_TRUE(c().patternServiceOk[0]);
  update(60.0F);
  EXPECT_FALSE(c().patternServiceOk[0]);
}

// After a clear, a moving train passes every slot at once; then only the
// line-speed slot is left, at patternSpeed.
TEST_F(PatternUpdate, ClearedStateSupervisesPatternSpeed) {
  update(100.0F);
  for (int s = 0; s < kSlots; ++s) {
    EXPECT_LT(c().slotDistance[0][s], 0.0) << s;
    EXPECT_LT(c().slotLength[0][s], 0.0) << s;
  }
  update(114.9F);
  EXPECT_EQ(c().patternApproachLamp, 0);
  update(115.0F);
  EXPECT_EQ(c().patternApproachLamp, 1);
  EXPECT_TRUE(c().patternServiceOk[0]);
  update(120.0F);
  EXPECT_FALSE(c().patternServiceOk[0]);
}

TEST_F(PatternUpdate, BellRingsOnTheRisingLampOnly) {
  record(5, 60, 10, 0);
  update(50.0F, 100, 0);
  update(50.0F, 100, 1);
  auto& bell = c().soundRequest[kPatternBell];
  bell = kSoundNoCommand;
  update(57.0F, 100, 0);
  EXPECT_EQ(c().patternApproachLamp, 1);
  EXPECT_EQ(bell, kSoundStart);
  bell = kSoundNoCommand;
  update(57.0F, 100, 1);  // channel 1 finds the lamp already lit
  EXPECT_EQ(c().patternApproachLamp, 1);
  EXPECT_EQ(bell, kSoundNoCommand);
  update(57.0F, 100, 0);  // still lit: no new ring
  EXPECT_EQ(bell, kSoundNoCommand);

  // With the pattern cut out, a reached warning curve turns the lamp off and
  // rings for the change.
  c().patternOn = false;
  update(57.0F, 100, 0);
  EXPECT_EQ(c().patternApproachLamp, 0);
  EXPECT_EQ(bell, kSoundStart);
}

TEST_F(PatternUpdate, ReleasesAndOverride) {
  const struct {
    const char* name;
    bool releaseService;
    bool releaseEmergency;
    std::int32_t brake;  // driver's notch; 9 is the emergency notch
    std::int32_t overrideMs;
    bool serviceOk;
    bool emergencyOk;
  } cases[] = {
      {"nothing", false, false, 3, 0, false, false},
      {"release while braking", true, true, 3, 0, true, true},
      {"release without braking", true, true, 0, 0, false, true},
      {"release at emergency", true, true, 9, 0, false, false},
      {"service release only", true, false, 3, 0, true, false},
      {"emergency release only", false, true, 0, 0, false, true},
      {"override", false, false, 0, 1, true, true},
      {"override ran out", false, false, 0, 0, false, false},
  };
  for (const auto& tc : cases) {
    restart();
    record(5, 60, 10, 0);
    update(50.0F);  // patternReady from here on
    c().patternEmergencyOk = {false, false};
    c().releaseServiceRequest = tc.releaseService;
    c().releaseEmergencyRequest = tc.releaseEmergency;
    c().brakeApplied = tc.brake > 0;
    c().brakeAtEmergency = tc.brake == 9;
    c().timer(kOverrideTime) = tc.overrideMs;
    update(80.0F);
    EXPECT_EQ(c().patternServiceOk[0], tc.serviceOk) << tc.name;
    EXPECT_EQ(c().patternEmergencyOk[0], tc.emergencyOk) << tc.name;
    // The curve reached still sets the release speed.
    EXPECT_EQ(c().patternReleaseSpeed[0], 50.0) << tc.name;
  }
}

// The service brake of the start delay is released; an emergency demand (a
// stop signal passed too close) stands.
TEST_F(PatternUpdate, FirstNormalUpdateReleasesTheServiceBrake) {
  c().patternServiceOk = {false, false};
  c().patternEmergencyOk = {false, false};
  update(0.0F, 100, 1);
  EXPECT_TRUE(c().patternServiceOk[1]);
  EXPECT_FALSE(c().patternEmergencyOk[1]);
  EXPECT_TRUE(c().patternReady[1]);
  EXPECT_TRUE(c().patternBrakeWatch[1]);
  EXPECT_FALSE(c().patternServiceOk[0]);  // the other channel is its own
}

TEST_F(PatternUpdate, StartDelayClearsBothChannelsAndHoldsTheBrake) {
  record(1, 40, 500, 300, -20);
  update(30.0F, 100, 0);
  c().patternApproachLamp = 1;
  c().patternReleaseSpeed = {33.0, 33.0};
  c().timer(kOverrideTime) = 5000;
  c().timer(kPatternStartDelay) = 1;
  update(30.0F, 100, 1);
  EXPECT_FALSE(c().patternServiceOk[1]);
  EXPECT_TRUE(c().patternServiceOk[0]);
  EXPECT_FALSE(c().patternReady[1]);
  EXPECT_FALSE(c().patternBrakeWatch[1]);
  EXPECT_TRUE(c().patternEmergencyOk[1]);
  EXPECT_EQ(c().timer(kOverrideTime), 0);
  EXPECT_EQ(c().patternApproachLamp, 1);
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int s = 0; s < kSlots; ++s) {
      EXPECT_EQ(c().slotTargetSpeed[ch][s], 120.0);
      EXPECT_EQ(c().slotGradient[ch][s], 0.0);
      EXPECT_EQ(c().slotDistance[ch][s], 0.0);
      EXPECT_EQ(c().slotLength[ch][s], 0.0);
      EXPECT_EQ(c().slotBrakeCurve[ch][s], 130.0);
      EXPECT_EQ(c().slotWarningCurve[ch][s], 125.0);
    }
    EXPECT_EQ(c().patternReleaseSpeed[ch], 120.0);
  }

  // A record that arrives meanwhile is kept and runs on with the train (each
  // channel's update moves it by the last frame's 0.83 m), while every other
  // slot stays cleared and the brake stays on.
  record(1, 40, 500, 300);
  update(30.0F, 100, 0);
  for (int ch = 0; ch < kChannels; ++ch) {
    EXPECT_EQ(c().slotTargetSpeed[ch][1], 40.0);
    EXPECT_EQ(c().slotLength[ch][1], 300.0);
    EXPECT_EQ(c().slotTargetSpeed[ch][2], 120.0);
    EXPECT_FALSE(c().patternServiceOk[ch]);
  }
  const double run = 30.0 / 3.6 * 100.0 / 1000.0;
  EXPECT_DOUBLE_EQ(c().slotDistance[0][1], 490.0 - 2 * run);
  EXPECT_DOUBLE_EQ(c().slotDistance[1][1], 490.0 - run);
  // Once the delay is over the channel supervises it.
  c().timer(kPatternStartDelay) = 0;
  update(60.0F, 100, 0);
  EXPECT_TRUE(c().patternReady[0]);
  EXPECT_LT(c().slotBrakeCurve[0][1], 130.0);
}

// A curve factor of zero or below (a steep gradient) forms no curve: the slot
// is held at its target, brake and warning curves 10 km/h above it, however
// far the target point.
TEST_F(PatternUpdate, SlotWithoutDecelerationIsHeldAtItsTarget) {
  const struct {
    double deceleration;
    std::int32_t gradient;
  } cases[] = {{3.0, 90}, {3.08, 1275}};
  for (const auto& tc : cases) {
    restart();
    c().patternDeceleration = tc.deceleration;
    record(1, 60, 1010, 4096, tc.gradient);
    update(69.0F, 0);
    EXPECT_EQ(c().slotBrakeCurve[0][1], 70.0) << tc.gradient;
    EXPECT_EQ(c().slotWarningCurve[0][1], 70.0) << tc.gradient;
    EXPECT_TRUE(c().patternServiceOk[0]) << tc.gradient;
    EXPECT_EQ(c().patternApproachLamp, 0) << tc.gradient;
    update(70.0F, 0);
    EXPECT_FALSE(c().patternServiceOk[0]) << tc.gradient;
    EXPECT_EQ(c().patternApproachLamp, 1) << tc.gradient;
  }
}

// The slot's brake curve as the written formula gives it in the rounding
// mode of the moment: the operands pass through volatile copies, so that the
// arithmetic runs when called and is not folded at build time.
double brakeCurveNow(double deceleration, double gradient, double target, double ahead) {
  const volatile double a = deceleration;
  const volatile double g = gradient;
  const volatile double t = target + 10.0;
  const volatile double b = ahead;
  const double e = (a - g / 30.0) * 7.2;
  return std::sqrt((t * t / e + b) * e);
}

// A frame's curves are those of its own rounding mode, deceleration and slot
// figures, even where an earlier frame formed the same slot's curves with
// others.
TEST_F(PatternUpdate, CurvesFollowTheFrameRoundingModeDecelerationAndSlot) {
  record(1, 45, 1244, 4096, 7);  // slot 1: 45 km/h in 1234 m, gradient 7
  update(0.0F, 0);
  const double nearest = c().slotBrakeCurve[0][1];
  ASSERT_EQ(nearest, brakeCurveNow(3.08, 7.0, 45.0, 1234.0));

  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  update(0.0F, 0);
  const double upward = c().slotBrakeCurve[0][1];
  const double expectedUpward = brakeCurveNow(3.08, 7.0, 45.0, 1234.0);
  std::fesetround(FE_TONEAREST);
  EXPECT_NE(expectedUpward, nearest);  // the case tells the modes apart
  EXPECT_EQ(upward, expectedUpward);

  update(0.0F, 0);
  EXPECT_EQ(c().slotBrakeCurve[0][1], nearest);
  c().patternDeceleration = 2.5;
  update(0.0F, 0);
  EXPECT_EQ(c().slotBrakeCurve[0][1], brakeCurveNow(2.5, 7.0, 45.0, 1234.0));
  // A new record for the slot: new gradient, then new target.
  record(1, 45, 1244, 4096, 20);
  EXPECT_EQ(c().slotBrakeCurve[0][1], brakeCurveNow(2.5, 20.0, 45.0, 1234.0));
  record(1, 60, 1244, 4096, 20);
  EXPECT_EQ(c().slotBrakeCurve[1][1], brakeCurveNow(2.5, 20.0, 60.0, 1234.0));
}

// A braking distance that is not positive (no number, either zero, or a
// denormal that the controls take as zero) counts as 0 m, under every
// rounding mode and flush control; upward rounding tells a denormal distance
// from 0 m. A reaction distance of the smallest normal number makes the
// distance ahead of 1.5 times it a denormal.
TEST_F(PatternUpdate, DistanceAheadThatIsNotPositiveCountsAsNone) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double least = std::numeric_limits<double>::min();
  const double distances[] = {kNaN, -0.0, 0.0, 1.5 * least, least, 60.0};
  record(1, 45, 1244, 4096, 7);  // slot 1: 45 km/h, gradient 7
  c().patternRTime = least;      // at 1 m/s
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    for (const unsigned flush : {0x0000U, 0x8000U, 0x0040U, 0x8040U}) {
      for (const double x : distances) {
        c().slotDistance[0][1] = x;
        double brake = 0.0;
        double warning = 0.0;
        double expectedBrake = 0.0;
        double expectedWarning = 0.0;
        {
          const FloatEnvironment controls(rounding, flush);
          c().updatePattern(0, 1.0, 0.0);
          brake = c().slotBrakeCurve[0][1];
          warning = c().slotWarningCurve[0][1];
          const volatile double run = 0.0;
          const volatile double metresPerSecond = 1.0;
          const double ahead = (x - run) - metresPerSecond * least;
          const double warningAhead = ahead - 50.0;
          expectedBrake = brakeCurveNow(3.08, 7.0, 45.0, ahead > 0.0 ? ahead : 0.0);
          expectedWarning = brakeCurveNow(3.08, 7.0, 45.0, warningAhead > 0.0 ? warningAhead : 0.0);
        }
        EXPECT_EQ(brake, expectedBrake) << x << " rounding " << rounding << " flush " << flush;
        EXPECT_EQ(warning, expectedWarning) << x << " rounding " << rounding << " flush " << flush;
      }
    }
  }
}

}  // namespace
}  // namespace cabguard::test
