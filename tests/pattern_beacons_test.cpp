// Decoding of the pattern beacons and the conditions under which they act.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/numeric.h"
#include "pattern_fixture.h"
#include "track/beacons.h"

namespace cabguard::test {
namespace {

// Fields run kind, limit, distance, length, gradient. This is the record that a stop beacon at
// proceed puts ahead of its own stop record when the tens digit of its word is 1, and type 16
// decodes to the same figures.
constexpr PatternRecord kRelease1{1, 160, 0, 0, 0};

// Builds the word of the packed beacons: distance in bits 0 to 9, length in bits 10 to 17, limit
// in bits 18 to 22, gradient in bits 23 to 31. Nothing is masked, so a limit above 31, a length
// above 255 or a distance above 1023 would spill into the field above it.
std::int32_t packedWord(std::int32_t limitField, std::int32_t lengthField,
                        std::int32_t distanceField, std::int32_t gradientField) {
  // The shifts are done unsigned because a negative gradient must keep its low nine bits as two's
  // complement: -2 shifted by 23 gives 0xFF000000, which leaves the lower fields clear.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(gradientField) << 23) |
                                   (static_cast<std::uint32_t>(limitField) << 18) |
                                   (static_cast<std::uint32_t>(lengthField) << 10) |
                                   static_cast<std::uint32_t>(distanceField));
}

// One row of the decoding table. The beacon's figures are type, aspect, distance and word, in that
// order.
struct DecodeCase {
  const char* name;
  BeaconData beacon;
  // Order counts: the records are compared one by one in the order in which the decoder puts them
  // out.
  std::vector<PatternRecord> expected;
};

// Copies just the first count records, so that whatever the rest of the fixed array holds cannot
// affect a comparison. A count of 0 gives an empty vector.
std::vector<PatternRecord> decoded(const BeaconData& beacon) {
  const PatternRecords r = decodePatternBeacon(beacon);
  return {r.records.begin(), r.records.begin() + r.count};
}

TEST(PatternBeaconDecoding, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The name gives the decoded limit, distance and length, while the arguments take length before
  // distance. The limit counts in steps of 5 and both lengths in steps of 4: 12 x 5 = 60, 100 x 4
  // = 400, 50 x 4 = 200.
  const std::int32_t word60_400_200 = packedWord(12, 50, 100, 0);
  // Gradient steps are 5 as well, so -2 decodes to -10.
  const std::int32_t word60_400_200_down = packedWord(12, 50, 100, -2);
  // In the stop rows the gradient is 5 times the last digit of the word, with the word's sign: 7
  // gives 35, -13 gives -15, and the smallest word, ending in 8, gives -40. Restriction words
  // split at the thousands, again keeping the sign: 600045 is 600 m and 45 km/h.
  const DecodeCase cases[] = {
      // Stop beacons: proceed aspects push the stop point out of reach.
      {"3 proceed with release",
       {kBeaconStopSignal, 3, 0.0F, 12},
       {kRelease1, {0, 0, 8192, 0, 10}}},
      {"3 proceed, tens not 1", {kBeaconStopSignal, 3, 0.0F, 22}, {{0, 0, 8192, 0, 10}}},
      {"3 stop aspect", {kBeaconStopSignal, 0, 80.7F, 7}, {{0, 0, 80, 0, 35}}},
      {"3 stop, close, no overrun", {kBeaconStopSignal, 0, 20.0F, 7}, {{0, 0, 20, 0, 35}}},
      {"3 stop, release digit ignored", {kBeaconStopSignal, 0, 80.7F, 12}, {{0, 0, 80, 0, 10}}},
      {"3 negative word", {kBeaconStopSignal, 0, 0.0F, -13}, {{0, 0, 0, 0, -15}}},
      {"3 negative word, proceed", {kBeaconStopSignal, 1, 0.0F, -13}, {{0, 0, 8192, 0, -15}}},
      {"3 aspect 10 is a stop", {kBeaconStopSignal, 10, 250.0F, 0}, {{0, 0, 250, 0, 0}}},
      {"4 below 100 m is an overrun", {kBeaconStopSignalNear, 0, 80.7F, 7}, {{0, 0, -1, 0, 35}}},
      {"4 at 100 m", {kBeaconStopSignalNear, 0, 100.0F, 0}, {{0, 0, 100, 0, 0}}},
      {"5 just below 100 m", {kBeaconStopSignalNearB, 10, 99.99F, 0}, {{0, 0, -1, 0, 0}}},
      // An aspect below 0 is a stop; a distance that is no finite number is
      // 0 m, under 100 m for types 4 and 5.
      {"4 negative aspect is a stop", {kBeaconStopSignalNear, -1, 50.0F, 11}, {{0, 0, -1, 0, 5}}},
      {"3 smallest aspect is a stop",
       {kBeaconStopSignal, kInt32Min, 300.0F, 12},
       {{0, 0, 300, 0, 10}}},
      {"4 NaN distance", {kBeaconStopSignalNear, 0, nan, 0}, {{0, 0, -1, 0, 0}}},
      {"5 infinite distance", {kBeaconStopSignalNearB, 0, inf, 0}, {{0, 0, -1, 0, 0}}},
      {"3 infinite distance", {kBeaconStopSignal, 0, inf, 0}, {{0, 0, 0, 0, 0}}},
      {"3 NaN distance, proceed", {kBeaconStopSignal, 1, nan, 0}, {{0, 0, 8192, 0, 0}}},
      {"3 smallest word", {kBeaconStopSignal, 0, 0.0F, kInt32Min}, {{0, 0, 0, 0, -40}}},
      // Restrictions and line speed: limit in the last three digits.
      {"6", {kBeaconRestriction1, 0, 0.0F, 600045}, {{1, 45, 600, 4096, 0}}},
      {"8", {kBeaconRestriction3, 0, 0.0F, 600045}, {{3, 45, 600, 4096, 0}}},
      {"9", {kBeaconRestriction2, 0, 0.0F, 600045}, {{2, 45, 600, 4096, 0}}},
      {"10", {kBeaconRestriction4, 0, 0.0F, 600045}, {{4, 45, 600, 4096, 0}}},
      {"12", {kBeaconLineSpeed, 0, 0.0F, 1500090}, {{5, 90, 1500, 4096, 0}}},
      {"6 negative word", {kBeaconRestriction1, 0, 0.0F, -600045}, {{1, -45, -600, 4096, 0}}},
      {"6 smallest word",
       {kBeaconRestriction1, 0, 0.0F, kInt32Min},
       {{1, -648, -2147483, 4096, 0}}},
      // Releases, length, clear.
      {"16", {kBeaconRelease1, 0, 0.0F, 99}, {{1, 160, 0, 0, 0}}},
      {"18", {kBeaconRelease3, 0, 0.0F, 0}, {{3, 160, 0, 0, 0}}},
      {"19", {kBeaconRelease2, 0, 0.0F, 0}, {{2, 160, 0, 0, 0}}},
      {"20", {kBeaconRelease4, 0, 0.0F, 0}, {{4, 160, 0, 0, 0}}},
      {"21", {kBeaconTrainLength, 0, 300.9F, 5}, {{7, 0, 300, 0, 0}}},
      {"21 negative", {kBeaconTrainLength, 0, -300.9F, 0}, {{7, 0, -300, 0, 0}}},
      {"21 NaN", {kBeaconTrainLength, 0, nan, 0}, {{7, 0, 0, 0, 0}}},
      {"21 -inf", {kBeaconTrainLength, 0, -inf, 0}, {{7, 0, 0, 0, 0}}},
      {"21 huge", {kBeaconTrainLength, 0, 1e20F, 0}, {{7, 0, kInt32Max, 0, 0}}},
      {"25", {kBeaconPatternClear, 3, 10.0F, 7}, {{10, 0, 0, 0, 0}}},
      // Packed words.
      {"3106", {kBeaconPacked1, 0, 0.0F, word60_400_200}, {{1, 60, 400, 200, 0}}},
      {"3106 down gradient",
       {kBeaconPacked1, 0, 0.0F, word60_400_200_down},
       {{1, 60, 400, 200, -10}}},
      {"3108", {kBeaconPacked3, 0, 0.0F, word60_400_200}, {{3, 60, 400, 200, 0}}},
      {"3109", {kBeaconPacked2, 0, 0.0F, word60_400_200}, {{2, 60, 400, 200, 0}}},
      {"3110", {kBeaconPacked4, 0, 0.0F, word60_400_200}, {{4, 60, 400, 200, 0}}},
      {"3106 all ones", {kBeaconPacked1, 0, 0.0F, -1}, {{1, 155, 4092, 1020, -5}}},
      {"3106 largest", {kBeaconPacked1, 0, 0.0F, kInt32Max}, {{1, 155, 4092, 1020, 1275}}},
      {"3106 smallest", {kBeaconPacked1, 0, 0.0F, kInt32Min}, {{1, 0, 0, 0, -1280}}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(decoded(tc.beacon), tc.expected) << tc.name;
  }
}

TEST(PatternBeaconDecoding, OtherTypesAreNoPatternBeacon) {
  // These fill the gaps between and beside the types of the table above. Distance and word hold
  // figures that would form a record under a stop or restriction type, so a count of 0 can come
  // from the type alone.
  for (const std::int32_t type :
       {0, 1, 2, 7, 11, 13, 14, 15, 17, 22, 23, 24, 26, 3105, 3107, 3111, 5001, 5007, -3}) {
    EXPECT_EQ(decodePatternBeacon(BeaconData{type, 0, 500.0F, 600045}).count, 0) << type;
  }
}

// Converting a float outside the range of the integer is undefined in C++, so such values are held
// at the nearest limit and NaN becomes 0. Infinities saturate here, whereas the beacon decoder
// turns them into 0 m.
TEST(TruncDistance, TruncatesTowardZeroAndStaysDefined) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    std::int32_t expected;
  } cases[] = {
      {80.7F, 80},       {-80.7F, -80},
      {0.999F, 0},       {std::numeric_limits<float>::quiet_NaN(), 0},
      {inf, kInt32Max},  {-inf, kInt32Min},
      {3e9F, kInt32Max}, {-3e9F, kInt32Min},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(truncDistance(tc.x), tc.expected) << tc.x;
  }
}

// A pattern beacon acts only in pattern mode, with the reverser forward, or
// in neutral while the train runs forward (coasting past a target is passing
// it). A position other than -1, 0 and 1 counts as forward.
TEST(PatternBeaconDispatch, NeedsTheTrainForwardAndPatternMode) {
  const struct {
    std::int32_t reverser;
    float speed;
    std::int32_t activeMode;
    bool applied;
  } cases[] = {
      {1, 0.0F, kPatternMode, true},    {1, -20.0F, kPatternMode, true},
      {0, 0.0F, kPatternMode, false},   {0, 40.0F, kPatternMode, true},
      {0, -40.0F, kPatternMode, false}, {0, 0.001F, kPatternMode, true},
      {-1, 40.0F, kPatternMode, false}, {2, 0.0F, kPatternMode, true},
      {-2, 0.0F, kPatternMode, true},   {1, 40.0F, kCodeMode, false},
      {1, 40.0F, kSectionMode, false},  {1, 40.0F, kRestrictedMode, false},
      {0, 40.0F, kCodeMode, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::Message()
                 << tc.reverser << " at " << tc.speed << " in mode " << tc.activeMode);
    // A fresh rig for each case, since an applied record would stay in slot 1 and colour the next
    // one.
    Rig rig;
    rig.frame(0.0F, 0);  // before the first frame the channels' mode counts
    rig.driver(0, 0, tc.reverser);
    rig.frame(tc.speed, 0);
    // Written after both frames, so that the beacon meets the mode of the case.
    rig.c().activeMode = tc.activeMode;
    rig.beacon(kBeaconRestriction1, 0, 0.0F, 600045);
    // The word carries 45 km/h for slot 1. A beacon that is ignored leaves the slot at its cleared
    // target, patternSpeed.
    const double expectedTarget = tc.applied ? 45.0 : rig.c().patternSpeed;
    EXPECT_EQ(rig.c().slotTargetSpeed[0][1], expectedTarget);
    EXPECT_EQ(rig.c().slotTargetSpeed[1][1], expectedTarget);
    EXPECT_EQ(rig.c().trackDataReceived[0], tc.applied);
  }
}

// Type 3 with a release and a stop applies both records, each followed by an
// update of both channels: the slots advance twice by the last frame's run.
TEST(PatternBeaconDispatch, TwoRecordsUpdateTwice) {
  // The release comes first and fills slot 1, so it sees both updates: 0 - 10 - 1 - 1 = -12. The
  // stop record fills slot 0 and sees one. Its 8192 m stands in the slot as 4096, hence 4096 - 10
  // - 1 = 4085.
  Rig rig;
  lastFrame(rig, 36.0F, 100);  // 1 m per update
  rig.beacon(kBeaconStopSignal, 3, 0.0F, 12);
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_DOUBLE_EQ(rig.c().slotDistance[c][1], -12.0) << c;   // -10, then two runs
    EXPECT_DOUBLE_EQ(rig.c().slotDistance[c][0], 4085.0) << c;  // written before one run
    EXPECT_EQ(rig.c().slotTargetSpeed[c][1], 160.0) << c;
    // Last digit 2 of the word 12, times 5.
    EXPECT_EQ(rig.c().slotGradient[c][0], 10.0) << c;
  }
}

}  // namespace
}  // namespace cabguard::test
