// Section track data and the section beacons that write it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/numeric.h"
#include "rig.h"
#include "section_fixture.h"
#include "track/beacons.h"

namespace cabguard::test {
namespace {

using Lists = std::vector<double>;
using Sections = std::vector<SectionPair>;

// Sends beacons through the Boundary and checks the lists, sections and flags they leave in the
// Controller. Whether the train counts as moving comes from the last frame's speed, set by
// sectionFrame without running a cycle or by Rig::frame. Appended segments are taken at a
// standstill or with arm enable set, while restrictions are committed only when moving and only to
// channels holding section data. A restriction gathers in a pending entry, is packed into one
// 64-bit number and unpacked into four parallel lists.
TEST(SegmentBoundary, SetsTheCurrentSegmentOnBothChannelsOnlyWhileModesAreOn) {
  Rig rig;
  Controller& c = rig.c();
  c.segmentLengths = {Lists{40.0, 300.0}, Lists{40.0, 300.0}};
  rig.beacon(kBeaconSegmentBoundary, 0, 250.5F, 0);
  // Only element 0 is replaced; the 300 behind it is not recomputed.
  EXPECT_EQ(c.segmentLengths[0], (Lists{250.5, 300.0}));
  EXPECT_EQ(c.segmentLengths[1], (Lists{250.5, 300.0}));
  EXPECT_EQ(c.sectionDataValid, (ChannelPair{true, true}));

  Rig off;
  off.c().segmentLengths = {Lists{40.0, 300.0}, Lists{40.0, 300.0}};
  off.c().modesOn = false;
  off.beacon(kBeaconSegmentBoundary, 0, 250.5F, 0);
  EXPECT_EQ(off.c().segmentLengths[0], (Lists{40.0, 300.0}));
  EXPECT_EQ(off.c().sectionDataValid, (ChannelPair{false, false}));
}

TEST(SectionData, StandingTrainRestartsAndExtendsTheSegments) {
  Rig rig;
  Controller& c = rig.c();
  c.sections = {SectionPair{5.0, 6.0}};
  rig.beacon(kBeaconSegmentRestart, 0, 350.0F, 0);  // word 0: the sections stay
  EXPECT_EQ(c.segmentLengths[1], (Lists{350.0}));
  EXPECT_EQ(c.sections, (Sections{{5.0, 6.0}}));

  rig.beacon(kBeaconSegmentRestart, 0, 350.0F, 1);
  rig.beacon(kBeaconSegmentAppend, 0, 800.0F, 1);
  EXPECT_EQ(c.segmentLengths[0], (Lists{350.0, 450.0}));
  EXPECT_EQ(c.segmentLengths[1], (Lists{350.0, 450.0}));
  // Each pair is start and length. The restart with data word 1 drops {5, 6} and records {0, 350};
  // the append adds {350, 800 - 350}.
  EXPECT_EQ(c.sections, (Sections{{0.0, 350.0}, {350.0, 450.0}}));
}

TEST(SectionData, AppendedSegmentCoversWhatTheKnownOnesDoNot) {
  // The known lengths are summed in an int32 truncated after every addition.
  struct Case {
    Lists known;
    float value;
    double appended;
  };
  // Adding first and truncating once would give 1000 - 301 = 699 in the first case and 100 - 1 =
  // 99 in the second, so these two pin the truncation at each step.
  const Case cases[] = {
      {{100.6, 200.6}, 1000.0F, 700.0},  // 100, then 300
      {{0.6, 0.6, 0.6}, 100.0F, 100.0},  // never reaches 1
      {{500.0}, 300.0F, -200.0},         // appended all the same
      {{-0.5, 10.9}, 100.0F, 90.0},      // -0.5 truncates to 0
  };
  for (const Case& k : cases) {
    Rig rig;
    rig.c().segmentLengths = {k.known, k.known};
    rig.beacon(kBeaconSegmentAppend, 0, k.value, 0);
    Lists expected = k.known;
    expected.push_back(k.appended);
    EXPECT_EQ(rig.c().segmentLengths[0], expected) << k.value;
    EXPECT_EQ(rig.c().segmentLengths[1], expected) << k.value;
  }
}

TEST(SectionData, MovingWithoutArmEnableOnlyRecordsSections) {
  // NaN is unequal to 0 and must count as moving, just like 30.
  for (float speed : {30.0F, std::numeric_limits<float>::quiet_NaN()}) {
    Rig rig;
    Controller& c = rig.c();
    c.segmentLengths = {Lists{100.0}, Lists{100.0}};
    c.authorityDistance = {200.0, 200.0};
    sectionFrame(rig, speed, 100);
    rig.beacon(kBeaconAuthority, 0, 0.0F, 900);
    rig.beacon(kBeaconSegmentRestart, 0, 50.0F, 1);
    rig.beacon(kBeaconSegmentAppend, 0, 400.0F, 1);
    EXPECT_EQ(c.authorityDistance, (ChannelDoubles{200.0, 200.0}));
    EXPECT_EQ(c.segmentLengths[0], (Lists{100.0}));
    EXPECT_EQ(c.segmentLengths[1], (Lists{100.0}));
    // Only the append records a section, starting at the known 100 m with length 400 - 100; the
    // restart has data word 1 too but leaves no {0, 50}.
    EXPECT_EQ(c.sections, (Sections{{100.0, 300.0}}));

    // With arm enable set the moving train takes the data.
    rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
    rig.beacon(kBeaconSegmentAppend, 0, 400.0F, 0);
    EXPECT_EQ(c.segmentLengths[1], (Lists{100.0, 300.0}));
  }
}

TEST(SectionData, AuthorityIsOnlyEverRaised) {
  struct Case {
    double before;
    std::int32_t value;
    double after;
  };
  // The larger of the two values wins, without a floor at 0: -20 replaces -50 but not 0.
  const Case cases[] = {
      {800.0, 500, 800.0}, {300.0, 500, 500.0}, {0.0, -20, 0.0}, {-50.0, -20, -20.0}};
  for (const Case& k : cases) {
    Rig rig;
    rig.c().authorityDistance = {k.before, k.before};
    rig.beacon(kBeaconAuthority, 0, 0.0F, k.value);
    EXPECT_EQ(rig.c().authorityDistance, (ChannelDoubles{k.after, k.after})) << k.before;
  }
}

// Entry i of channel k as (target, distance, length, margin).
std::vector<double> entry(const Controller& c, int k, std::size_t i) {
  return {c.entryTargetSpeed[k][i], c.entryDistance[k][i], c.entryLength[k][i],
          c.entryMargin[k][i]};
}

TEST(RestrictionEntry, BuiltInStepsAndCommittedWhileMoving) {
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {true, false};
  // The commit is accepted only if the last frame's speed was not 0, so this frame must come
  // before the restriction.
  rig.frame(40.0F);
  restriction(rig, 60, 300, 150);
  ASSERT_EQ(c.entryDistance[0].size(), 3U);
  const std::vector<double> got = entry(c, 0, 2);
  // The packed number is speed x 10^8 + distance x 10^4 + length, here 6003000150. The target is
  // that divided by 10^8 with the lower digits kept, hence 60.0300015 and not 60.
  EXPECT_NEAR(got[0], 60.0300015, 1e-9);
  EXPECT_EQ(got[1], 300.0);
  EXPECT_EQ(got[2], 150.0);
  EXPECT_EQ(got[3], 20.0);
  EXPECT_EQ(c.entryDistance[1].size(), 2U) << "channel 1 holds no section data";

  // The pending values stay: a second commit adds the same entry again.
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 0);
  ASSERT_EQ(c.entryDistance[0].size(), 4U);
  EXPECT_EQ(entry(c, 0, 3), got);

  // At a standstill the commit adds nothing; unknown sub-codes do nothing.
  rig.frame(0.0F);
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 0);
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 5);
  // A decoder that dropped the sign would read sub-code 1 and overwrite pending.speed; the checks
  // below would show it.
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, -11);
  EXPECT_EQ(c.entryDistance[0].size(), 4U);
  EXPECT_EQ(rig.boundary().pending.speed, 60);
  EXPECT_EQ(rig.boundary().pending.distance, 300);
  EXPECT_EQ(rig.boundary().pending.length, 150);
}

TEST(RestrictionEntry, UnpacksAndCapsAtTheLineMaximum) {
  struct Case {
    PendingEntry pending;
    double maxSpd;
    double target, distance, length;
  };
  // With a maximum of 60, the unpacked 60.0300015 is cut to 60. A distance of 10250 m packs to
  // 6102500000, so its ten thousands add 1 km/h and 250 m remain. The maximum of 1e12 keeps the
  // cap out of the last case.
  const Case cases[] = {
      {{60, 300, 150}, 100.0, 60.0300015, 300.0, 150.0},
      {{60, 300, 150}, 60.0, 60.0, 300.0, 150.0},
      // A distance of 10000 m or more spills into the speed.
      {{60, 10000 + 250, 0}, 100.0, 61.025, 250.0, 0.0},
      // The largest pending values: packing and unpacking stay exact in
      // 64 bits.
      {{kInt32Max, kInt32Max, kInt32Max}, 1e12, 214769841683953647.0 / 1e8, 8395.0, 3647.0},
  };
  for (const Case& k : cases) {
    Rig rig;
    Controller& c = rig.c();
    c.maxSpd = k.maxSpd;
    c.sectionDataValid = {true, true};
    // Called directly, so neither the beacon steps nor the standstill test take part; the new
    // entry lands at index 2, behind the two from the reset.
    c.addRestrictionEntry(packRestrictionEntry(k.pending));
    for (int ch = 0; ch < kChannels; ++ch) {
      ASSERT_EQ(c.entryDistance[ch].size(), 3U);
      // Near 2^31 neighbouring doubles lie about 4.8e-7 apart, so for the largest case this
      // tolerance demands the exact value.
      EXPECT_NEAR(c.entryTargetSpeed[ch][2], k.target, 1e-9) << k.pending.distance;
      EXPECT_EQ(c.entryDistance[ch][2], k.distance);
      EXPECT_EQ(c.entryLength[ch][2], k.length);
    }
  }
  EXPECT_EQ(packRestrictionEntry({kInt32Max, kInt32Max, kInt32Max}), 214769841683953647LL);
  // Negative parts are added with their sign: the sum is -99950003.
  EXPECT_EQ(packRestrictionEntry({-1, 5, -3}), -100000000LL + 50000 - 3);
}

TEST(SectionBeacons, TogglesAndSingleValues) {
  Rig rig;
  Controller& c = rig.c();
  rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  rig.beacon(kBeaconSectionTimerToggle, 0, 0.0F, 0);
  rig.beacon(kBeaconReverseRunToggle, 0, 0.0F, 0);
  EXPECT_TRUE(c.sectionArmEnable);
  EXPECT_TRUE(c.sectionTimerEnable);
  EXPECT_TRUE(c.reverseRunAllowed);
  rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  EXPECT_FALSE(c.sectionArmEnable);

  c.endTargetSpeed = {7, 7};
  rig.beacon(kBeaconEndTargetSpeed, 2, 0.0F, 45);
  // Aspect 2 leaves the 7s alone; the same beacon with aspect 0 sets both channels.
  EXPECT_EQ(c.endTargetSpeed, (ChannelInts{7, 7}));
  rig.beacon(kBeaconEndTargetSpeed, 0, 0.0F, 45);
  EXPECT_EQ(c.endTargetSpeed, (ChannelInts{45, 45}));

  rig.beacon(kBeaconCrossing, 0, 0.0F, 250);
  // One beacon enters its distance twice, as the list was empty before.
  EXPECT_EQ(c.crossingDistances, (Lists{250.0, 250.0}));
  rig.beacon(kBeaconLeadSpeed, 0, 0.0F, -5);
  EXPECT_EQ(c.leadSpeed, -5);

  // The reverser and the mode do not matter to section beacons.
  rig.driver(0, 0, -1);
  c.activeMode = kCodeMode;
  rig.beacon(kBeaconReverseRunToggle, 0, 0.0F, 0);
  EXPECT_FALSE(c.reverseRunAllowed);
}

}  // namespace
}  // namespace cabguard::test
