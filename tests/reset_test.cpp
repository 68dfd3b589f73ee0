// The Controller before the first Initialize, and what the reset at every
// Initialize sets, rebuilds from the settings, and leaves alone.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rig.h"

namespace cabguard::test {
namespace {

// Sets and reads the Controller's members directly through Rig::c(), with the settings given as
// the text of two files in the rig's own folder. Rig's constructor already runs Initialize unless
// told not to, so the later rig.initialize() calls are what put the reset to work on leftover
// state. The first test stops before any Initialize; the others dirty members, initialize again
// and compare. The Controller object outlives Initialize, so a reference taken before it reads the
// new values.
TEST(Construction, SettingsHoldTheirOwnValuesBeforeTheFirstInitialize) {
  // Files are there, but nothing is read before Initialize.
  Rig rig({.zemka = "[SetSpec]\nMaxSpd=50\nRTimeB4=9\n[Disp]\nSpd5k=1\n",
           .tovrik = "[MaxSpd]\nSpeed=60\n",
           .initialize = false});
  const Controller& c = rig.c();
  // The files give RTimeB4 9, MaxSpd 50, Speed 60 and Spd5k 1, each unlike the value expected here
  // (4, 120, 120 and false), so a read that came too early would show.
  EXPECT_EQ(c.rTimeB4, 4.0);
  EXPECT_EQ(c.rTimeB5, 3.0);
  EXPECT_EQ(c.rTimeB6, 2.0);
  EXPECT_EQ(c.rTimeB7, 1.0);
  EXPECT_EQ(c.rTimeEB, 1.0);
  EXPECT_EQ(c.decelerationB7, 4.0);
  EXPECT_EQ(c.decelerationEB, 5.0);
  EXPECT_EQ(c.maxSpd, 120.0);
  EXPECT_EQ(c.patternSpeed, 120.0);
  EXPECT_EQ(c.patternDeceleration, 3.08);
  EXPECT_EQ(c.patternRTime, 2.0);
  EXPECT_EQ(c.secNum, 20);
  EXPECT_EQ(c.stpSecNum, 50);
  EXPECT_EQ(c.crssNum, 50);
  EXPECT_FALSE(rig.boundary().spd5k);
  // Every per-channel list exists for both channels, with its one entry.
  for (int k = 0; k < kChannels; ++k) {
    EXPECT_EQ(c.segmentLengths[k], std::vector<double>{0.0}) << "channel " << k;
    for (const auto* list :
         {&c.entryTargetSpeed, &c.entryDistance, &c.entryLength, &c.entryMargin}) {
      ASSERT_EQ((*list)[k].size(), 1U) << "channel " << k;
      EXPECT_EQ((*list)[k][0], 0.0);
    }
    for (int s = 0; s < kSlots; ++s) {
      // Zero only until Initialize: the reset fills the slots from patternSpeed, so 120 would give
      // targets of 120 and brake curves of 130.
      EXPECT_EQ(c.slotTargetSpeed[k][s], 0.0);
      EXPECT_EQ(c.slotBrakeCurve[k][s], 0.0);
    }
  }
  // The reset turns both of these on, so they too tell a constructed Controller from an
  // initialized one.
  EXPECT_FALSE(c.patternServicePermit);
  EXPECT_EQ(c.patternOnLamp, 0);
}

void expectEntries(const Controller& c, double maxSpd) {
  for (int k = 0; k < kChannels; ++k) {
    // The four lists are parallel: index 0 is the end of authority, target 0 with a 20 m margin,
    // and index 1 the line maximum without margin. Entries added later start at index 2.
    const std::vector<double> target{0.0, maxSpd}, zero{0.0, 0.0}, margin{20.0, 0.0};
    EXPECT_EQ(c.entryTargetSpeed[k], target) << "channel " << k;
    EXPECT_EQ(c.entryDistance[k], zero) << "channel " << k;
    EXPECT_EQ(c.entryLength[k], zero) << "channel " << k;
    EXPECT_EQ(c.entryMargin[k], margin) << "channel " << k;
    EXPECT_EQ(c.segmentLengths[k], std::vector<double>{0.0}) << "channel " << k;
  }
  EXPECT_TRUE(c.crossingDistances.empty());
  EXPECT_TRUE(c.sections.empty());
}

TEST(Reset, RebuildsTheEntryListsFromMaxSpd) {
  Rig rig(files("[SetSpec]\nMaxSpd=95.5\n"));
  expectEntries(rig.c(), 95.5);
  // A run leaves entries, segments, markers and sections behind.
  for (int k = 0; k < kChannels; ++k) {
    // Three entries where the reset makes two: overwriting only the first values, or appending,
    // would fail the comparison of whole vectors.
    for (auto* list : {&rig.c().entryTargetSpeed, &rig.c().entryDistance, &rig.c().entryLength,
                       &rig.c().entryMargin})
      (*list)[k].assign({7.0, 8.0, 9.0});
    rig.c().segmentLengths[k] = {7.0, 8.0, 9.0};
  }
  rig.c().crossingDistances.assign({100.0, 200.0});
  rig.c().sections.push_back({1.0, 2.0});
  // The file changes between the two calls, so 70 can only come from reading it again, not from a
  // kept 95.5.
  rig.dir().write("ZEMKA.ini", "[SetSpec]\nMaxSpd=70\n");
  rig.initialize();
  expectEntries(rig.c(), 70.0);
}

TEST(Reset, ClearsThePatternTablesToPatternSpeed) {
  // A speed of 0 still gets the bands, giving curves of 10 and 5; 87.5 gives 97.5 and 92.5.
  for (const double speed : {87.5, 0.0}) {
    Rig rig(files(std::nullopt, "[MaxSpd]\nSpeed=" + std::to_string(speed) + "\n"));
    rig.c().slotGradient[1][3] = 5.0;
    rig.c().slotDistance[0][7] = 5.0;
    rig.c().slotLength[1][0] = 5.0;
    rig.initialize();
    const Controller& c = rig.c();
    // Stops here when the setting did not arrive, before every slot reports the same failure.
    ASSERT_EQ(c.patternSpeed, speed);
    for (int k = 0; k < kChannels; ++k) {
      for (int s = 0; s < kSlots; ++s) {
        EXPECT_EQ(c.slotTargetSpeed[k][s], speed) << k << "/" << s;
        EXPECT_EQ(c.slotBrakeCurve[k][s], speed + 10.0) << k << "/" << s;
        EXPECT_EQ(c.slotWarningCurve[k][s], speed + 5.0) << k << "/" << s;
        EXPECT_EQ(c.slotGradient[k][s], 0.0);
        EXPECT_EQ(c.slotDistance[k][s], 0.0);
        EXPECT_EQ(c.slotLength[k][s], 0.0);
      }
      EXPECT_EQ(c.patternReleaseSpeed[k], speed);
    }
  }
}

TEST(Reset, SetsTheRunStartAndLeavesSixMembersAsThePreviousRunLeftThem) {
  Rig rig;
  Controller& c = rig.c();
  // What a run in section mode may leave behind.
  c.sectionB1Demand = {true, true};
  c.endTargetSpeed = {33, 44};
  c.activeMode = 3;
  c.sectionEmergencyPermit = true;
  c.sectionB7Permit = true;
  c.sectionB1Request = true;
  // From here on each value differs from what the reset sets, so a forgotten assignment in the
  // reset cannot pass unnoticed.
  c.channelMode = {3, 3};
  c.sectionB4Demand = {true, true};
  c.sectionB4Request = true;
  c.sectionB6Request = true;
  c.patternServicePermit = false;
  c.codeEmergencyPermit = false;
  c.sectionEmergencyOk = {false, false};
  c.patternOnLamp = 0;
  c.codeSpeedDisplay = 55;
  c.sectionSpeedDisplay = 55;
  c.sectionWarningLamp = 1;
  c.soundRequest.fill(1);
  c.soundOutput.fill(1);
  c.emergencyAlarmLoop = 0;
  c.selectSectionKey = true;
  c.signalSegmentCode = 4;
  c.sectionArmEnable = true;
  c.timersMs.fill(900);
  c.leadSpeed = 25;
  c.stopHeld = true;
  c.authorityDistance = {500.0, 600.0};
  c.signalCode = {5, 5};
  rig.initialize();

  // sectionB1Demand and sectionB1Request survive while their notch-4 counterparts below are
  // cleared, so a reset that treated all section members alike would fail here.
  EXPECT_EQ(c.sectionB1Demand, (ChannelPair{true, true}));
  EXPECT_EQ(c.endTargetSpeed, (ChannelInts{33, 44}));
  EXPECT_EQ(c.activeMode, 3);
  EXPECT_TRUE(c.sectionEmergencyPermit);
  EXPECT_TRUE(c.sectionB7Permit);
  EXPECT_TRUE(c.sectionB1Request);

  EXPECT_EQ(c.channelMode, (ChannelInts{0, 0}));
  EXPECT_EQ(c.sectionB4Demand, (ChannelPair{false, false}));
  EXPECT_FALSE(c.sectionB4Request);
  EXPECT_FALSE(c.sectionB6Request);
  EXPECT_TRUE(c.patternServicePermit);
  EXPECT_TRUE(c.codeEmergencyPermit);
  EXPECT_EQ(c.sectionEmergencyOk, (ChannelPair{true, true}));
  EXPECT_EQ(c.patternOnLamp, 1);
  EXPECT_EQ(c.codeSpeedDisplay, -10);
  EXPECT_EQ(c.sectionSpeedDisplay, -20);
  EXPECT_EQ(c.sectionWarningLamp, 0);
  for (const std::int32_t s : c.soundRequest)
    EXPECT_EQ(s, -10000);
  for (const std::int32_t s : c.soundOutput)
    EXPECT_EQ(s, -10000);
  EXPECT_EQ(c.emergencyAlarmLoop, -10000);
  EXPECT_FALSE(c.selectSectionKey);
  EXPECT_EQ(c.signalSegmentCode, 0);
  EXPECT_FALSE(c.sectionArmEnable);
  for (const std::int32_t t : c.timersMs)
    EXPECT_EQ(t, 0);
  EXPECT_EQ(c.leadSpeed, 0);
  EXPECT_FALSE(c.stopHeld);
  EXPECT_EQ(c.authorityDistance, (ChannelDoubles{0.0, 0.0}));
  EXPECT_EQ(c.signalCode, (ChannelInts{0, 0}));
}

}  // namespace
}  // namespace cabguard::test
