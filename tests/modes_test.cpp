// Operating modes: the transitions in their order of test, the exits, the
// commit's displays and sounds, and the lag of a mode change on the brake.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "rig.h"

namespace cabguard::test {
namespace {

// Puts both channels and the committed mode in `mode`, as a previous frame
// would have left them.
void place(Rig& rig, std::int32_t mode) {
  rig.c().channelMode = {mode, mode};
  rig.c().activeMode = mode;
}

struct TransitionRow {
  std::int32_t from;
  std::int32_t aspect;
  std::int32_t brake;
  std::vector<std::int32_t> keys;
  bool armTimeUp;  // sectionArmTime above 10000 ms
  bool armed;      // sectionArmed on both channels
  std::int32_t to;
};

std::string describe(const TransitionRow& r) {
  std::string s = "from " + std::to_string(r.from) + " aspect " + std::to_string(r.aspect) +
                  " brake " + std::to_string(r.brake) + " keys";
  for (std::int32_t k : r.keys)
    s += " " + std::to_string(k);
  if (r.armTimeUp) s += " armTime";
  if (r.armed) s += " armed";
  return s;
}

TEST(Modes, TransitionsInTheirOrderOfTest) {
  const TransitionRow rows[] = {
      // From pattern mode.
      {0, kAspectCode5, 0, {}, false, false, 1},
      {0, kAspectCode1, 0, {}, false, false, 0},
      {0, kAspectNone, 0, {kKeySelectCode}, false, false, 1},
      {0, kAspectNone, 1, {kKeySelectRestricted}, false, false, 2},
      {0, kAspectNone, 0, {kKeySelectRestricted}, false, false, 0},
      {0, kAspectCode5, 1, {kKeySelectRestricted}, false, false, 1},
      {0, kAspectNone, 0, {kKeySelectSection}, false, false, 3},
      {0, kAspectNone, 0, {}, true, false, 3},
      {0, kAspectCode5, 0, {kKeySelectSection}, false, false, 3},
      {0, kAspectNone, 1, {kKeySelectCode, kKeySelectRestricted}, false, false, 2},
      {0, kAspectNone, 0, {kKeySelectPattern}, false, false, 0},
      // From signal-code mode.
      {1, kAspectCode1, 0, {}, false, false, 0},
      {1, kAspectNone, 1, {kKeySelectPattern}, false, false, 0},
      {1, kAspectNone, 0, {kKeySelectPattern}, false, false, 1},
      {1, kAspectCode5, 1, {kKeySelectPattern}, false, false, 1},
      {1, kAspectNone, 1, {kKeySelectRestricted}, false, false, 2},
      {1, kAspectCode5, 1, {kKeySelectRestricted}, false, false, 1},
      {1, kAspectNone, 0, {kKeySelectSection}, false, false, 3},
      {1, kAspectCode5, 0, {}, true, false, 3},
      {1, kAspectCode1, 0, {kKeySelectSection}, false, false, 3},
      {1, kAspectNone, 1, {kKeySelectPattern, kKeySelectRestricted}, false, false, 2},
      // From restricted-speed mode.
      {2, kAspectNone, 1, {kKeySelectPattern}, false, false, 0},
      {2, kAspectNone, 0, {kKeySelectPattern}, false, false, 2},
      {2, kAspectCode5, 0, {}, false, false, 1},
      {2, kAspectCode1, 0, {}, false, false, 2},
      {2, kAspectNone, 0, {kKeySelectCode}, false, false, 1},
      {2, kAspectCode5, 1, {kKeySelectPattern}, false, false, 1},
      {2, kAspectNone, 0, {kKeySelectSection}, false, false, 3},
      {2, kAspectNone, 0, {}, true, false, 3},
      // From section mode.
      {3, kAspectNone, 0, {kKeySelectPattern}, false, false, 0},
      {3, kAspectNone, 0, {kKeySelectPattern}, false, true, 3},
      {3, kAspectNone, 1, {kKeySelectCode}, false, false, 1},
      {3, kAspectNone, 0, {kKeySelectCode}, false, false, 3},
      {3, kAspectNone, 1, {kKeySelectRestricted}, false, false, 2},
      {3, kAspectNone, 0, {kKeySelectRestricted}, false, false, 3},
      {3, kAspectNone, 1, {kKeySelectCode}, false, true, 3},
      {3, kAspectCode5, 0, {}, true, false, 3},
      {3, kAspectCode1, 0, {}, false, false, 3},
      {3, kAspectNone, 1, {kKeySelectPattern, kKeySelectRestricted}, false, false, 2},
      {3, kAspectNone, 1, {kKeySelectRestricted, kKeySelectCode}, false, false, 2},
  };
  for (const TransitionRow& r : rows) {
    Rig rig;
    rig.frame(0.0F);
    place(rig, r.from);
    rig.signal(r.aspect);
    rig.driver(r.brake, 0);
    for (std::int32_t k : r.keys)
      rig.key(k);
    if (r.armTimeUp) rig.c().timer(kSectionArmTime) = 10001;
    rig.c().sectionArmed = {r.armed, r.armed};
    rig.frame(0.0F);
    EXPECT_EQ(rig.c().channelMode[0], r.to) << describe(r);
    EXPECT_EQ(rig.c().channelMode[1], r.to) << describe(r);
    EXPECT_EQ(rig.panel[kPanelActiveMode], r.to) << describe(r);
  }
}

TEST(Modes, ArmTimeOfExactlyTenSecondsDoesNotSwitch) {
  Rig rig;
  rig.c().timer(kSectionArmTime) = 10000;
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 0);
}

// Each armed channel adds the frame time, only at a standstill of more than
// 3 s and with the timer enabled; mode 3 follows once 10 s have passed.
TEST(Modes, SharedArmTimerCountsTwiceWithBothChannelsArmed) {
  Rig rig;
  rig.c().sectionArmEnable = true;
  rig.c().sectionTimerEnable = true;
  rig.c().sectionDataValid = {true, true};
  rig.run(0.0F, 3000, 1000);
  EXPECT_TRUE(rig.c().sectionArmed[0] && rig.c().sectionArmed[1]);
  EXPECT_EQ(rig.c().timer(kSectionArmTime), 0);  // 3000 ms is no standstill yet
  rig.frame(0.0F, 1000);
  EXPECT_EQ(rig.c().timer(kSectionArmTime), 2000);
  rig.frame(3.0F, 1000);  // moving: no count
  EXPECT_EQ(rig.c().timer(kSectionArmTime), 2000);
  rig.run(0.0F, 8000, 1000);  // standstill again from the 4th frame on
  EXPECT_EQ(rig.c().timer(kSectionArmTime), 12000);
  EXPECT_EQ(rig.c().channelMode[0], 3);
}

TEST(Modes, ArmingNeedsEnableAndModesSwitchedIn) {
  struct Row {
    bool dataValid, inSection, armEnable, modesCutOut, armed;
  };
  const Row rows[] = {
      {true, false, true, false, true},   {false, true, true, false, true},
      {false, false, true, false, false}, {true, false, false, false, false},
      {true, false, true, true, false},
  };
  for (const Row& r : rows) {
    Controller c;
    c.reset();
    c.sectionDataValid = {r.dataValid, r.dataValid};
    c.channelMode = {r.inSection ? 3 : 0, r.inSection ? 3 : 0};
    c.sectionArmEnable = r.armEnable;
    c.modesOn = !r.modesCutOut;
    c.patternOn = false;  // keeps mode 0's own update out of the way
    c.stepChannel(0);
    // The mode-3 cut-out clears the arming again; only a channel that is
    // not in mode 3 keeps it.
    EXPECT_EQ(c.sectionArmed[0], r.armed) << r.dataValid << r.inSection << r.armEnable;
  }
}

// Once the arm time has passed, a channel that leaves mode 3 by key goes
// back in the next frame.
TEST(Modes, ArmTimePastTenSecondsReturnsToSectionMode) {
  Rig rig;
  place(rig, 3);
  rig.key(kKeyModesCutOut);  // modes cut-out keeps section mode's own update out
  rig.c().timer(kSectionArmTime) = 20000;
  rig.key(kKeySelectPattern);
  rig.frame(0.0F);
  EXPECT_EQ(rig.c().channelMode[0], 0);
  rig.keyUp(kKeySelectPattern);
  rig.frame(0.0F);
  EXPECT_EQ(rig.c().channelMode[0], 3);
}

TEST(Modes, LeavingPatternModeRestartsTheStartDelayAndClearsTheChannel) {
  Rig rig;
  rig.frame(0.0F);
  rig.c().trackDataReceived = {true, true};
  rig.c().timer(kOverrideTime) = 30000;
  rig.signal(kAspectCode5);
  rig.frame(0.0F);
  ASSERT_EQ(rig.c().channelMode[0], 1);
  EXPECT_EQ(rig.c().timer(kPatternStartDelay), 5000);
  EXPECT_EQ(rig.c().timer(kOverrideTime), 0);
  EXPECT_FALSE(rig.c().trackDataReceived[0] || rig.c().trackDataReceived[1]);
  EXPECT_TRUE(rig.c().patternServiceOk[0] && rig.c().patternServiceOk[1]);
  EXPECT_TRUE(rig.c().patternEmergencyOk[0] && rig.c().patternEmergencyOk[1]);
}

TEST(Modes, CodeOneReturnsToPatternModeWithTheFirstSlotFarAway) {
  Rig rig;
  place(rig, 1);
  rig.signal(kAspectCode1);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 0);
  EXPECT_EQ(rig.c().slotDistance[0][0], 4096.0);
  EXPECT_EQ(rig.c().slotDistance[1][0], 4096.0);
}

// Back in pattern mode, the start delay holds the full service brake until
// 5 s after the exit from mode 0 have run out.
TEST(Modes, ReturnToPatternModeHoldsTheServiceBrakeForTheStartDelay) {
  Rig rig;
  rig.frame(0.0F);
  rig.signal(kAspectCode5);
  rig.frame(0.0F);  // to mode 1: delay 5000
  rig.signal(kAspectCode1);
  rig.frame(0.0F);  // back to mode 0: delay 4900
  int braked = 0;
  for (int i = 0; i < 60; ++i) {
    if (rig.frame(0.0F).brake == 8) ++braked;
  }
  // Demanded while the delay is positive at the update (4800 down to 100),
  // applied one frame later.
  EXPECT_EQ(braked, 48);
  EXPECT_EQ(rig.out.brake, 0);
}

TEST(Modes, LeavingSectionModeKeepsOnlyTheFirstEntry) {
  Rig rig;
  place(rig, 3);
  rig.key(kKeyModesCutOut);  // cut-out: section mode's own update does not run
  Controller& c = rig.c();
  c.entryTargetSpeed[0] = {21.0, 22.0};
  c.entryDistance[0] = {31.0, 32.0};
  c.entryLength[0] = {41.0};
  c.entryMargin[0] = {};
  c.entryTargetSpeed[1] = {51.0, 52.0};
  c.sectionTimerEnable = true;
  rig.key(kKeySelectPattern);
  rig.frame(0.0F);
  ASSERT_EQ(c.channelMode[0], 0);
  EXPECT_EQ(c.entryTargetSpeed[0], std::vector<double>{21.0});
  EXPECT_EQ(c.entryDistance[0], std::vector<double>{31.0});
  EXPECT_EQ(c.entryLength[0], std::vector<double>{41.0});
  EXPECT_EQ(c.entryMargin[0], std::vector<double>{0.0});
  EXPECT_EQ(c.entryTargetSpeed[1], std::vector<double>{51.0});
  EXPECT_FALSE(c.sectionTimerEnable);
  EXPECT_FALSE(c.sectionDataValid[0] || c.sectionDataValid[1]);
}

TEST(Modes, SectionCutOutShowsTheCutOutDisplayAndDisarms) {
  Rig rig;
  place(rig, 3);
  rig.c().sectionArmed = {true, true};
  rig.c().sectionDataValid = {true, true};
  rig.key(kKeyModesCutOut);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 3);
  EXPECT_EQ(rig.panel[kPanelSectionModeDisplay], 1);
  EXPECT_EQ(rig.panel[kPanelSectionSpeed], -20);
  EXPECT_FALSE(rig.c().sectionArmed[0] || rig.c().sectionArmed[1]);
  EXPECT_FALSE(rig.c().sectionDataValid[0] || rig.c().sectionDataValid[1]);
}

struct EntryRow {
  std::int32_t to;
  std::int32_t aspect;
  std::int32_t brake;
  std::vector<std::int32_t> keys;
  int entrySound;
  int bell;
};

// A mode entry rings its bell and entry sound once; the other entry sounds
// stay at "no command".
TEST(Modes, EnteringAModeStartsItsEntrySoundAndBellOnce) {
  const EntryRow rows[] = {
      {1, kAspectCode5, 0, {}, kSoundCodeEntry, kSoundCodeBell},
      {2, kAspectNone, 1, {kKeySelectRestricted}, kSoundRestrictedEntry, kSoundCodeBell},
      {3, kAspectNone, 0, {kKeySelectSection}, kSoundSectionEntry, kSoundSectionBell},
  };
  for (const EntryRow& r : rows) {
    Rig rig;
    rig.frame(0.0F);
    rig.frame(0.0F);
    rig.signal(r.aspect);
    rig.driver(r.brake, 0);
    for (std::int32_t k : r.keys)
      rig.key(k);
    rig.frame(0.0F);
    ASSERT_EQ(rig.panel[kPanelActiveMode], r.to);
    EXPECT_EQ(rig.sound[r.entrySound], 1) << "mode " << r.to;
    EXPECT_EQ(rig.sound[r.bell], 1) << "mode " << r.to;
    for (int s : {kSoundPatternEntry, kSoundRestrictedEntry, kSoundCodeEntry}) {
      if (s != r.entrySound) {
        EXPECT_EQ(rig.sound[s], 2) << "mode " << r.to << " sound " << s;
      }
    }
    EXPECT_EQ(rig.sound[kSoundPatternBell], -10000) << "mode " << r.to;  // pattern bell silenced
    for (std::int32_t k : r.keys)
      rig.keyUp(k);
    rig.frame(0.0F);
    EXPECT_EQ(rig.sound[r.entrySound], 2) << "mode " << r.to;
  }
}

TEST(Modes, ReturnToPatternModeStartsItsEntrySound) {
  Rig rig;
  place(rig, 2);
  rig.driver(1, 0);
  rig.key(kKeySelectPattern);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 0);
  EXPECT_EQ(rig.sound[kSoundPatternEntry], 1);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 1);
  EXPECT_EQ(rig.sound[kSoundCodeBell], -10000);
}

// The sounds that no step has written since Initialize read -10000 in the
// first frame, 2 from then on.
TEST(Modes, FirstFrameAfterInitializeReadsSilenceInUnwrittenSounds) {
  Rig rig;
  rig.frame(0.0F);
  for (int s : {kSoundPatternEntry, kSoundRestrictedEntry, kSoundCodeEntry, kSoundDisagreement})
    EXPECT_EQ(rig.sound[s], -10000) << "sound " << s;
  EXPECT_EQ(rig.sound[kSoundPatternBell], -10000);
  EXPECT_EQ(rig.sound[kSoundEmergencyAlarm], -10000);
  rig.frame(0.0F);
  for (int s : {kSoundPatternBell, kSoundPatternEntry, kSoundRestrictedEntry, kSoundCodeEntry,
                kSoundDisagreement})
    EXPECT_EQ(rig.sound[s], 2) << "sound " << s;
  // Out of their modes the code and section sounds stay silenced.
  for (int s : {kSoundCodeBell, kSoundSectionBell, kSoundSectionEntry, kSoundEmergencyAlarm})
    EXPECT_EQ(rig.sound[s], -10000) << "sound " << s;
}

// The committed mode survives Initialize: the first frame still combines
// under section mode, with the notch-1 demand the previous run left.
TEST(Modes, FirstFrameAfterInitializeFollowsThePreviousRunsMode) {
  Rig rig;
  rig.c().activeMode = 3;
  rig.c().sectionB1Demand = {false, true};
  rig.initialize();
  EXPECT_EQ(rig.frame(0.0F).brake, 1);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 0);
  EXPECT_EQ(rig.sound[kSoundPatternEntry], 1);  // pattern mode entered at the commit
  EXPECT_EQ(rig.frame(0.0F).brake, 0);
}

TEST(Modes, ChannelsInDifferentModesSoundTheDisagreementEveryFrame) {
  Rig rig;
  rig.frame(0.0F);
  rig.c().channelMode = {1, 0};
  for (int i = 0; i < 3; ++i) {
    rig.frame(0.0F);
    EXPECT_EQ(rig.panel[kPanelActiveMode], 1);
    EXPECT_EQ(rig.sound[kSoundDisagreement], 1);
  }
  rig.c().channelMode = {1, 1};
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundDisagreement], 2);
}

// A mode change acts on the brake one frame late, and the check of the new
// mode one frame after that.
TEST(Modes, ModeChangeActsOnTheBrakeOneFrameLater) {
  Rig rig;
  rig.frame(0.0F);
  rig.signal(kAspectCode3);             // limit 0: notch 7 even at a standstill
  EXPECT_EQ(rig.frame(0.0F).brake, 0);  // mode 0 -> 1 in this frame
  EXPECT_EQ(rig.frame(0.0F).brake, 0);  // mode 1's check runs after the decision
  const Handles h = rig.frame(0.0F);
  EXPECT_EQ(h.brake, 7);
  EXPECT_EQ(h.power, 0);
}

TEST(Modes, PanelShowsTheCodeModesAndMasksThemWhileCutOut) {
  Rig rig;
  rig.frame(0.0F);
  rig.key(kKeyLowSpeed);  // 25 km/h selection
  rig.signal(kAspectCode5);
  rig.frame(0.0F);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelCodeModes], 1);
  EXPECT_EQ(rig.panel[kPanelCodeModeActive], 1);
  EXPECT_EQ(rig.panel[kPanelRestrictedModeActive], 0);
  EXPECT_EQ(rig.panel[kPanelLowSpeed], 1);
  EXPECT_EQ(rig.panel[kPanelModesCutOut], 0);
  rig.key(kKeyModesCutOut);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelCodeModeActive], 0);
  EXPECT_EQ(rig.panel[kPanelLowSpeed], 0);
  EXPECT_EQ(rig.panel[kPanelModesCutOut], 1);
  EXPECT_EQ(rig.panel[kPanelCodeSpeed], -10);  // cut-out blanks the code display
  EXPECT_EQ(rig.c().codeModeActive, 1);
  // Transitions still run while cut out.
  rig.signal(kAspectCode1);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 0);
  EXPECT_EQ(rig.panel[kPanelModesCutOut], 0);
}

TEST(Modes, CodeModeLampStaysLitFromModeOneIntoModeTwoOnly) {
  Rig rig;
  place(rig, 1);
  rig.driver(1, 0);
  rig.frame(0.0F);
  rig.key(kKeySelectRestricted);  // code not valid, brake applied: to mode 2
  rig.frame(0.0F);
  ASSERT_EQ(rig.panel[kPanelActiveMode], 2);
  EXPECT_EQ(rig.panel[kPanelCodeModeActive], 1);
  EXPECT_EQ(rig.panel[kPanelRestrictedModeActive], 1);

  Rig direct;
  direct.driver(1, 0);
  direct.key(kKeySelectRestricted);
  direct.frame(0.0F);
  ASSERT_EQ(direct.panel[kPanelActiveMode], 2);
  EXPECT_EQ(direct.panel[kPanelCodeModeActive], 0);
  EXPECT_EQ(direct.panel[kPanelRestrictedModeActive], 1);
}

TEST(Modes, EmergencyAlarmLoopsOnlyInPatternModeWithThePatternOn) {
  Rig rig;
  rig.frame(0.0F);
  rig.c().patternReady = {true, true};
  rig.c().patternEmergencyOk = {true, false};
  for (int i = 0; i < 3; ++i) {
    const Handles h = rig.frame(0.0F);
    EXPECT_EQ(rig.sound[kSoundEmergencyAlarm], 0);
    EXPECT_EQ(h.brake, 9);
  }
  rig.key(kKeyPatternCutOut);  // pattern cut-out
  rig.frame(0.0F);
  EXPECT_EQ(rig.sound[kSoundEmergencyAlarm], -10000);

  Rig code;
  place(code, 1);
  code.c().patternEmergencyOk = {false, false};
  code.frame(0.0F);
  EXPECT_EQ(code.sound[kSoundEmergencyAlarm], -10000);
}

}  // namespace
}  // namespace cabguard::test
