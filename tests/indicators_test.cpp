// Lamps, bells, timers, the signal-code display and standstill detection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rig.h"

namespace cabguard::test {
namespace {

TEST(Indicators, OverrideHeldOneFrameLightsItsLampForSixtySeconds) {
  Rig rig;
  rig.key(kKeyOverride);
  rig.frame(0.0F);
  rig.keyUp(kKeyOverride);
  EXPECT_EQ(rig.panel[kPanelOverride], 1);
  // The lamp is taken before the count-down: 60000 ms last 600 frames.
  for (int n = 2; n <= 600; ++n) {
    rig.frame(0.0F);
    ASSERT_EQ(rig.panel[kPanelOverride], 1) << "frame " << n;
  }
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelOverride], 0);
}

struct StandstillRow {
  float speed;
  bool counts;
};

TEST(Indicators, StandstillCountsBelowPointNineInSinglePrecision) {
  const StandstillRow rows[] = {
      {0.0F, true},
      {0.89F, true},
      {-0.5F, true},
      {0.9F, false},
      {-0.9F, false},
      {5.0F, false},
      // stands for the last finite speed, none since Initialize: 0
      {std::numeric_limits<float>::quiet_NaN(), true},
  };
  for (const StandstillRow& r : rows) {
    Rig rig;
    rig.c().timer(kStandstillTime) = 2500;
    rig.frame(r.speed, 500);
    EXPECT_EQ(rig.c().timer(kStandstillTime), r.counts ? 3000 : 0) << "v " << r.speed;
    EXPECT_FALSE(rig.c().standstill3s) << "v " << r.speed;  // 3000 is not more than 3000
    rig.frame(r.speed, 1);
    EXPECT_EQ(rig.c().standstill3s, r.counts) << "v " << r.speed;
  }
}

// stopHeld is released by the emergency notch only after the train has
// stood for more than 3 s in an earlier frame.
TEST(Indicators, EmergencyNotchAfterThreeSecondsStandstillReleasesTheStop) {
  Rig rig;
  rig.c().stopHeld = true;
  rig.driver(9, 0);
  rig.run(0.0F, 4000, 1000);  // standstill3s from the 4th frame on
  EXPECT_TRUE(rig.c().stopHeld);
  rig.frame(0.0F, 1000);
  EXPECT_FALSE(rig.c().stopHeld);

  Rig service;
  service.c().stopHeld = true;
  service.driver(8, 0);
  service.run(0.0F, 6000, 1000);
  EXPECT_TRUE(service.c().stopHeld);
}

TEST(Indicators, TimersCountWithTheFrameTimeAndSaturate) {
  Controller c;
  c.reset();
  std::int32_t dt = 300;
  VehicleState state{};
  Handles handles{};
  c.bind(dt, state, handles);
  c.timer(kPatternStartDelay) = 100;
  c.timer(kOverrideTime) = 60000;
  c.countDownTimers();
  EXPECT_EQ(c.timer(kPatternStartDelay), -200);  // counts below zero
  EXPECT_EQ(c.timer(kOverrideTime), 59700);
  dt = -500;  // NOLINT(clang-analyzer-deadcode.DeadStores): read through the controller
  // A clock that runs back counts the other way.
  c.countDownTimers();
  EXPECT_EQ(c.timer(kPatternStartDelay), 300);
  dt = std::numeric_limits<std::int32_t>::max();  // NOLINT(clang-analyzer-deadcode.DeadStores)
  c.countDownTimers();
  c.countDownTimers();
  EXPECT_EQ(c.timer(kPatternStartDelay), std::numeric_limits<std::int32_t>::min());
  c.timer(kStandstillTime) = std::numeric_limits<std::int32_t>::max() - 5;
  c.updateStandstill();
  EXPECT_EQ(c.timer(kStandstillTime), std::numeric_limits<std::int32_t>::max());
}

struct CodeDisplayRow {
  std::int32_t code0, code1;
  int lamp;  // element of codeLamps lit, -1 for none
  std::int32_t display;
};

TEST(Indicators, CodeLampsAndSpeedShowTheLowerChannelsCode) {
  const CodeDisplayRow rows[] = {
      {7, 4, 2, 15},     {2, 2, 0, -10},
      {0, 5, 0, -10},    {1, 9, -1, -10},
      {3, 3, 1, -10},    {5, 5, 3, 25},
      {6, 6, 4, 45},     {8, 7, 5, 55},
      {8, 8, 6, 65},     {9, 9, 7, 75},
      {10, 10, 8, 90},   {11, 12, 9, 100},
      {12, 12, 10, 110}, {13, 13, -1, -10},
      {-5, 8, -1, -10},  {std::numeric_limits<std::int32_t>::max(), 12, 10, 110},
  };
  for (const CodeDisplayRow& r : rows) {
    Rig rig;
    rig.c().channelMode = {1, 1};
    rig.c().activeMode = 1;
    rig.c().signalCode = {r.code0, r.code1};
    rig.c().signalCodeValid = {true, true};
    rig.frame(0.0F);
    std::array<std::int32_t, 11> lamps{};
    if (r.lamp >= 0) lamps[static_cast<std::size_t>(r.lamp)] = 1;
    EXPECT_EQ(rig.c().codeLamps, lamps) << r.code0 << "," << r.code1;
    EXPECT_EQ(rig.panel[kPanelCodeLamps], lamps[0]) << r.code0 << "," << r.code1;
    EXPECT_EQ(rig.panel[kPanelCodeLamps + 1], lamps[1]) << r.code0 << "," << r.code1;
    EXPECT_EQ(rig.panel[kPanelCodeSpeed], r.display) << r.code0 << "," << r.code1;
  }
}

TEST(Indicators, CodeBellRingsOnAChangeOfTheLowestCodeInModeOneOnly) {
  Rig rig;
  rig.frame(0.0F);
  rig.signal(kAspectCode9);  // code 9
  rig.frame(0.0F);           // entry to mode 1 rings anyway
  rig.frame(0.0F);           // and so does the mode lamp lighting
  EXPECT_EQ(rig.panel[kPanelCodeModeLamp], 1);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 1);
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 2);
  rig.signal(kAspectCode10);  // code 10
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 1);
  EXPECT_EQ(rig.panel[kPanelCodeSpeed], 90);
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 2);

  // In mode 2 the code is followed silently and nothing is shown.
  Rig restricted;
  restricted.c().channelMode = {2, 2};
  restricted.c().activeMode = 2;
  restricted.c().signalCode = {9, 9};
  restricted.frame(0.0F);
  restricted.frame(0.0F);
  restricted.c().signalCode = {10, 10};
  restricted.frame(0.0F);
  EXPECT_EQ(restricted.c().lowestCode, 10);
  EXPECT_EQ(restricted.sound[kSoundCodeBell], 2);
  EXPECT_EQ(restricted.panel[kPanelCodeSpeed], -10);
}

// The brake lamps of modes 1 and 2 ring the code bell when they light and
// when they go out.
TEST(Indicators, CodeBrakeLampsRingOnBothEdges) {
  Rig rig;
  rig.frame(0.0F);
  rig.signal(kAspectCode4);  // code 4, limit 15
  rig.frame(0.0F);
  rig.frame(0.0F);
  rig.frame(20.0F);  // the check demands notch 7
  EXPECT_EQ(rig.panel[kPanelCodeService], 0);
  rig.frame(20.0F);
  EXPECT_EQ(rig.panel[kPanelCodeService], 1);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 1);
  rig.frame(20.0F);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 2);
  rig.frame(10.0F);
  rig.frame(10.0F);
  EXPECT_EQ(rig.panel[kPanelCodeService], 0);
  EXPECT_EQ(rig.sound[kSoundCodeBell], 1);
  EXPECT_EQ(rig.panel[kPanelCodeModeLamp], 1);
}

struct PatternLampRow {
  const char* name;
  bool watch0, watch1;
  bool serviceOkAll, emergencyOkAll;
  std::int32_t brakeLamp, emergencyLamp;
};

TEST(Indicators, PatternBrakeLampsFollowTheWatchOfTheirChannel) {
  const PatternLampRow rows[] = {
      {"service demand, channel 0 watched", true, false, false, true, 1, 0},
      {"service demand, channel 0 not watched", false, true, false, true, 0, 0},
      {"emergency, channel 1 not watched", true, false, true, false, 1, 0},
      {"emergency, both watched", true, true, true, false, 1, 1},
      {"emergency, only channel 1 watched", false, true, true, false, 0, 1},
      {"no demand", true, true, true, true, 0, 0},
  };
  for (const PatternLampRow& r : rows) {
    Controller c;
    c.reset();
    c.soundRequest.fill(kSoundNoCommand);
    c.patternBrakeWatch = {r.watch0, r.watch1};
    c.patternServiceOkAll = r.serviceOkAll;
    c.patternEmergencyOkAll = r.emergencyOkAll;
    c.updatePatternLamps();
    EXPECT_EQ(c.patternBrakeLamp, r.brakeLamp) << r.name;
    EXPECT_EQ(c.patternEmergencyLamp, r.emergencyLamp) << r.name;
    const bool changed = r.brakeLamp != 0 || r.emergencyLamp != 0;
    EXPECT_EQ(c.soundRequest[kPatternBell], changed ? kSoundStart : kSoundNoCommand) << r.name;
    // With the pattern cut out neither lamp lights.
    c.patternOn = false;
    c.updatePatternLamps();
    EXPECT_EQ(c.patternBrakeLamp, 0) << r.name;
    EXPECT_EQ(c.patternEmergencyLamp, 0) << r.name;
  }
}

TEST(Indicators, TrackDataAndNotReadyLamps) {
  Rig rig;
  rig.frame(0.0F);  // pattern ready from the first update on
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelPatternNotReady], 0);
  rig.c().trackDataReceived = {false, true};
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelTrackData], 1);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 1);
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 2);

  Rig fresh;
  fresh.c().patternReady = {false, false};
  fresh.frame(0.0F);
  EXPECT_EQ(fresh.panel[kPanelPatternNotReady], 1);  // not ready yet at the first frame's lamps
}

// Entering mode 3 rings its bell; out of mode 3 its sounds stay silenced.
TEST(Indicators, SectionBellAndEntrySound) {
  Rig rig;
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundSectionBell], -10000);
  EXPECT_EQ(rig.sound[kSoundSectionEntry], -10000);
  rig.key(kKeyModesCutOut);  // keeps section mode's own update out of this test
  rig.key(kKeySelectSection);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 3);
  EXPECT_EQ(rig.panel[kPanelSectionModeOn], 1);
  EXPECT_EQ(rig.sound[kSoundSectionBell], 1);
  EXPECT_EQ(rig.sound[kSoundSectionEntry], 1);
}

// With modes switched in, the combined brake state and emergency permit of
// mode 3 are watched from the first frame after entry.
TEST(Indicators, SectionBellWatchesTheCombinedStates) {
  Controller c;
  c.reset();
  c.soundRequest.fill(kSoundNoCommand);
  c.activeMode = 3;
  c.sectionB7Ok = {true, true};
  c.sectionEmergencyOk = {true, true};
  c.combineSectionFlags();
  EXPECT_EQ(c.sectionBrakeLampState, 1);
  EXPECT_EQ(c.sectionEmergencyState, 1);
  EXPECT_EQ(c.soundRequest[kSectionBell], kSoundStart);
  c.soundRequest.fill(kSoundNoCommand);
  c.combineSectionFlags();
  EXPECT_EQ(c.soundRequest[kSectionBell], kSoundNoCommand);
  c.sectionEmergencyOk = {true, false};
  c.combineSectionFlags();
  EXPECT_EQ(c.sectionEmergencyState, 0);
  EXPECT_EQ(c.soundRequest[kSectionBell], kSoundStart);
  // Any one request lights the brake state, even with notch 7 not permitted.
  c.sectionB7Ok = {false, false};
  for (ChannelPair Controller::*request :
       {&Controller::sectionB4Demand, &Controller::sectionB5Demand, &Controller::sectionB6Demand}) {
    c.sectionB4Demand = c.sectionB5Demand = c.sectionB6Demand = {false, false};
    (c.*request)[1] = true;
    c.combineSectionFlags();
    EXPECT_EQ(c.sectionBrakeLampState, 1);
  }
  c.sectionB6Demand = {false, false};
  c.combineSectionFlags();
  EXPECT_EQ(c.sectionBrakeLampState, 0);
}

TEST(Indicators, CodeDisplayRoundsUpToFiveWhenTheVehicleShowsFiveKmhSteps) {
  const struct {
    std::int32_t value;
    bool spd5k;
    std::int32_t shown;
  } rows[] = {{47, true, 50}, {45, true, 45},  {-10, true, -10}, {-7, true, -7},
              {1, true, 5},   {47, false, 47}, {0, true, 0}};
  for (const auto& r : rows) {
    Controller c;
    c.reset();
    c.codeSpeedDisplay = r.value;
    std::array<std::int32_t, 256> panel{};
    c.writePanel(panel.data(), r.spd5k);
    EXPECT_EQ(panel[kPanelCodeSpeed], r.shown) << r.value << " " << r.spd5k;
  }
}

TEST(Indicators, FiveKmhSettingReachesThePanel) {
  RigOptions options;
  options.zemka = "[Disp]\nSpd5k=1\n";
  Rig rig(options);
  rig.frame(0.0F);
  rig.signal(kAspectCode4);
  rig.frame(0.0F);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelCodeSpeed], 15);
  rig.c().codeSpeedDisplay = 12;
  rig.c().activeMode = 1;
  rig.c().writePanel(rig.panel.data(), rig.boundary().spd5k);
  EXPECT_EQ(rig.panel[kPanelCodeSpeed], 15);
}

}  // namespace
}  // namespace cabguard::test
