// Pattern records written into the slots of both channels.
#include <gtest/gtest.h>

#include "common/numeric.h"
#include "pattern_fixture.h"

namespace cabguard::test {
namespace {

// These tests apply pattern records to a Controller and compare the resulting slot fields and
// brake permissions of both channels. Slots may first be filled with this marker, so that a field
// left alone reads differently from one written as 0. The marker survives the updates that a
// record runs because the fixture's train covers 0 m in them.
constexpr double kMark = -777.0;

class PatternRecordTest : public ::testing::Test {
 protected:
  PatternRecordTest() {
    // Updates in here neither move the train nor release a demand: the
    // channels have run once already.
    lastFrame(rig, 0.0F, 0);
    // A channel's first normal update releases both brakes. Without these two calls, the first
    // record's own updates would lift the emergency demand that a test expects to see.
    c().updatePattern(0);
    c().updatePattern(1);
  }
  Controller& c() { return rig.c(); }
  void apply(std::int32_t kind, std::int32_t limit, std::int32_t distance, std::int32_t length,
             std::int32_t gradient) {
    c().applyPatternRecord(PatternRecord{kind, limit, distance, length, gradient});
  }
  // Marks one slot of both channels so that a write to it shows.
  void mark(int s) {
    for (int ch = 0; ch < kChannels; ++ch) {
      c().slotTargetSpeed[ch][s] = kMark;
      c().slotDistance[ch][s] = kMark;
      c().slotLength[ch][s] = kMark;
      c().slotGradient[ch][s] = kMark;
    }
  }
  Rig rig;
};

TEST_F(PatternRecordTest, StopPoint) {
  // The distance is capped at 4096 m and then shortened by 10 m, so 8192 gives 4086 and 80 gives
  // 70. The gradient loses its sign: -15 is stored as 15.
  const struct {
    std::int32_t distance;
    std::int32_t gradient;
    double slotDistance;
    double slotGradient;
  } cases[] = {
      {4095, 0, 4085.0, 0.0}, {4096, 0, 4086.0, 0.0}, {8192, 10, 4086.0, 10.0},
      {80, -15, 70.0, 15.0},  {0, 45, -10.0, 45.0},   {kInt32Max, 0, 4086.0, 0.0},
  };
  for (const auto& tc : cases) {
    mark(0);
    mark(6);
    // The two 99s are decoys: a stop point ignores the record's limit and length and stores 0 for
    // both.
    apply(0, 99, tc.distance, 99, tc.gradient);
    for (int ch = 0; ch < kChannels; ++ch) {
      EXPECT_EQ(c().slotDistance[ch][0], tc.slotDistance) << tc.distance;
      EXPECT_EQ(c().slotGradient[ch][0], tc.slotGradient) << tc.distance;
      EXPECT_EQ(c().slotTargetSpeed[ch][0], 0.0) << tc.distance;
      EXPECT_EQ(c().slotLength[ch][0], 0.0) << tc.distance;
      EXPECT_EQ(c().slotTargetSpeed[ch][6], kMark) << tc.distance;
      EXPECT_EQ(c().slotLength[ch][6], kMark) << tc.distance;
    }
    // The sign of the announced distance decides, not that of the stored one: 0 is stored as -10
    // and still demands no emergency.
    EXPECT_TRUE(c().patternEmergencyOk[0] && c().patternEmergencyOk[1]) << tc.distance;
  }
}

TEST_F(PatternRecordTest, StopPointPassedAtShortRangeDemandsEmergencyAndOverrun) {
  // The overrun point lies 50 m beyond the signal, so -1 gives 50 + 1 = 51. For kInt32Min both
  // results fall outside the 32-bit range.
  const struct {
    std::int32_t distance;
    double stop;
    double overrun;
  } cases[] = {
      {-1, -11.0, 51.0},
      {kInt32Min, -2147483658.0, 2147483698.0},  // a saturated distance stays exact
  };
  for (const auto& tc : cases) {
    mark(6);
    // Rearmed for each case, since the demand left by the previous one would satisfy the check
    // below.
    c().patternEmergencyOk = {true, true};
    apply(0, 0, tc.distance, 0, 0);
    for (int ch = 0; ch < kChannels; ++ch) {
      EXPECT_EQ(c().slotDistance[ch][0], tc.stop) << tc.distance;
      EXPECT_EQ(c().slotTargetSpeed[ch][6], 15.0) << tc.distance;
      EXPECT_EQ(c().slotDistance[ch][6], tc.overrun) << tc.distance;
      EXPECT_EQ(c().slotLength[ch][6], 0.0) << tc.distance;
      EXPECT_EQ(c().slotGradient[ch][6], kMark) << tc.distance;
      EXPECT_FALSE(c().patternEmergencyOk[ch]) << tc.distance;
    }
  }
}

// After a clear, a moving train has run past every slot, so their lengths are
// negative. A stop point announced then must still be supervised, and so must
// the 15 km/h overrun beyond a stop signal passed at short range.
TEST_F(PatternRecordTest, StopPointAfterTheTrainHasMovedIsSupervised) {
  lastFrame(rig, 72.0F, 100);  // 2 m per update
  c().updatePattern(0);
  c().updatePattern(1);
  // The slots must have expired here, or the test would not show that a new stop point revives
  // them.
  ASSERT_LT(c().slotLength[0][0], 0.0);
  ASSERT_LT(c().slotLength[0][6], 0.0);

  apply(0, 0, 210, 0, 0);  // one update per channel: 198 m ahead
  EXPECT_DOUBLE_EQ(c().slotDistance[0][0], 198.0);
  const double e = 3.08 * 7.2;
  // Two seconds of reaction at 20 m/s take 40 m, leaving 158 m and a curve of about 60 km/h.
  const double b = 198.0 - 72.0 / 3.6 * 2.0;
  EXPECT_NEAR(c().slotBrakeCurve[0][0], std::sqrt(100.0 + e * b), 1e-9);
  EXPECT_NEAR(c().slotBrakeCurve[1][0], std::sqrt(100.0 + e * b), 1e-9);

  apply(0, 0, -1, 0, 0);  // overrun 51 m ahead, less one update
  EXPECT_DOUBLE_EQ(c().slotDistance[0][6], 49.0);
  // The target is 15 + 10 = 25 km/h with 49 - 40 = 9 m left, a curve of about 28.7 km/h. The
  // train's 72 km/h is above it, hence the lamp and the service demand.
  EXPECT_NEAR(c().slotBrakeCurve[0][6], std::sqrt(25.0 * 25.0 + e * 9.0), 1e-9);
  EXPECT_EQ(c().patternApproachLamp, 1);
  EXPECT_FALSE(c().patternServiceOk[0]);
}

TEST_F(PatternRecordTest, RestrictionsGoToTheSlotOfTheirKind) {
  for (const std::int32_t kind : {1, 2, 3, 4}) {
    for (int s = 0; s < kSlots; ++s)
      mark(s);
    // Unlike a stop point, a restriction keeps the sign of its gradient.
    apply(kind, 45, 600, 4096, -30);
    for (int ch = 0; ch < kChannels; ++ch) {
      for (int s = 0; s < kSlots; ++s) {
        if (s == kind) {
          EXPECT_EQ(c().slotTargetSpeed[ch][s], 45.0) << kind;
          EXPECT_EQ(c().slotDistance[ch][s], 590.0) << kind;
          EXPECT_EQ(c().slotLength[ch][s], 4096.0) << kind;
          EXPECT_EQ(c().slotGradient[ch][s], -30.0) << kind;
        } else {
          EXPECT_EQ(c().slotTargetSpeed[ch][s], kMark) << kind << " slot " << s;
        }
      }
      EXPECT_TRUE(c().trackDataReceived[ch]);
    }
  }
}

TEST_F(PatternRecordTest, LineSpeedIsCappedAtPatternSpeed) {
  // Only the upper end is bounded, at 120; a negative limit is stored as it is.
  const struct {
    std::int32_t limit;
    double target;
  } cases[] = {{130, 120.0}, {120, 120.0}, {90, 90.0}, {-5, -5.0}};
  for (const auto& tc : cases) {
    mark(5);
    apply(5, tc.limit, 800, 4096, 30);
    for (int ch = 0; ch < kChannels; ++ch) {
      EXPECT_EQ(c().slotTargetSpeed[ch][5], tc.target) << tc.limit;
      EXPECT_EQ(c().slotDistance[ch][5], 790.0) << tc.limit;
      EXPECT_EQ(c().slotLength[ch][5], kMark) << tc.limit;
      EXPECT_EQ(c().slotGradient[ch][5], kMark) << tc.limit;
    }
  }
}

TEST_F(PatternRecordTest, LengthBeaconSetsFifteenAndSlotSevensLength) {
  mark(5);
  mark(7);
  // The record's distance field carries the length here, and it is stored without the 10 m
  // deduction.
  apply(7, 0, 300, 0, 0);
  for (int ch = 0; ch < kChannels; ++ch) {
    EXPECT_EQ(c().slotTargetSpeed[ch][5], 15.0);
    EXPECT_EQ(c().slotDistance[ch][5], kMark);
    EXPECT_EQ(c().slotLength[ch][7], 300.0);
    EXPECT_EQ(c().slotTargetSpeed[ch][7], kMark);
    EXPECT_EQ(c().slotDistance[ch][7], kMark);
  }
}

TEST_F(PatternRecordTest, ClearRestoresTargetSpeedsOnly) {
  apply(3, 45, 600, 4096, 0);
  ASSERT_TRUE(c().trackDataReceived[0]);
  // Distance and length keep their old values, so a cleared slot is not an empty one.
  apply(10, 0, 0, 0, 0);
  for (int ch = 0; ch < kChannels; ++ch) {
    for (int s = 0; s < kSlots; ++s)
      EXPECT_EQ(c().slotTargetSpeed[ch][s], 120.0) << ch << "/" << s;
    EXPECT_EQ(c().slotDistance[ch][3], 590.0);
    EXPECT_EQ(c().slotLength[ch][3], 4096.0);
    EXPECT_FALSE(c().trackDataReceived[ch]);
  }
  apply(3, 45, 600, 4096, 0);
  EXPECT_TRUE(c().trackDataReceived[0] && c().trackDataReceived[1]);
}

// The record withdraws a latched service demand; the updates raise it again
// only if a curve is still reached.
TEST_F(PatternRecordTest, WithdrawsTheServiceDemand) {
  c().patternServiceOk = {false, false};
  apply(1, 45, 2000, 4096, 0);
  EXPECT_TRUE(c().patternServiceOk[0] && c().patternServiceOk[1]);

  c().patternServiceOk = {false, false};
  lastFrame(rig, 80.0F, 0);
  // The target is 10 m ahead but reaction alone takes 44 m, so the curve is down to 45 + 10 = 55
  // km/h. At 80 km/h, the updates inside this call raise the demand again.
  apply(1, 45, 20, 4096, 0);
  EXPECT_FALSE(c().patternServiceOk[0]);
  EXPECT_FALSE(c().patternServiceOk[1]);
}

}  // namespace
}  // namespace cabguard::test
