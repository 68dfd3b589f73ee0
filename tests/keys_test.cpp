// Driver keys: which flag each key sets, clears or toggles.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "rig.h"

namespace cabguard::test {
namespace {

using KeyFlag = bool Controller::*;

// expectFlags looks only at the flags listed here, so a new key flag must be added or a key that
// wrongly sets it goes unnoticed. The list is built at the first call and lives to the end of the
// program, so the reference stays valid.
const std::vector<KeyFlag>& allKeyFlags() {
  static const std::vector<KeyFlag> flags{
      &Controller::patternCutOutKey, &Controller::overrideKey,   &Controller::selectPatternKey,
      &Controller::releaseKeyA,      &Controller::releaseKeyB,   &Controller::modesCutOutKey,
      &Controller::lowSpeedKey,      &Controller::selectCodeKey, &Controller::selectRestrictedKey,
      &Controller::selectSectionKey};
  return flags;
}

struct KeyRow {
  std::int32_t key;
  std::vector<KeyFlag> flags;  // flags the key drives; empty for an ignored key
  bool toggles;                // a switch: each press flips, release does nothing
};

// Nine keys that drive flags, then thirteen whose press must do nothing, among them the gaps
// between the used numbers and both ends of int32. The ignored rows carry toggles as false, which
// has no effect because they drive no flag.
std::vector<KeyRow> keyTable() {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::vector<KeyRow> rows{
      {kKeyPatternRelease, {&Controller::releaseKeyA, &Controller::releaseKeyB}, false},
      {kKeySelectSection, {&Controller::selectSectionKey}, false},
      {kKeySelectCode, {&Controller::selectCodeKey}, false},
      {kKeySelectPattern, {&Controller::selectPatternKey}, false},
      {kKeySelectRestricted, {&Controller::selectRestrictedKey}, false},
      {kKeyLowSpeed, {&Controller::lowSpeedKey}, true},
      {kKeyModesCutOut, {&Controller::modesCutOutKey}, true},
      {kKeyOverride, {&Controller::overrideKey}, false},
      {kKeyPatternCutOut, {&Controller::patternCutOutKey}, true},
  };
  for (std::int32_t k : {kMin, -1, 0, 1, 2, 4, 5, 6, 11, 16, 17, 255, kMax})
    rows.push_back({k, {}, false});
  return rows;
}

// False for every flag of an ignored key, since its list is empty.
bool drives(const KeyRow& row, KeyFlag f) {
  for (KeyFlag g : row.flags)
    if (g == f) return true;
  return false;
}

// Flags the key does not drive are expected false whatever drivenValue is, so the controller must
// start with all of them clear. For the pattern release key and true, two flags must be set and
// the other eight clear.
void expectFlags(const Controller& c, const KeyRow& row, bool drivenValue, const char* when) {
  for (KeyFlag f : allKeyFlags())
    EXPECT_EQ(c.*f, drives(row, f) && drivenValue) << "key " << row.key << " " << when;
}

// Each row gets a fresh controller. Over press, press, press, release a switch reads 1, 0, 1, 1
// and a push-button 1, 1, 1, 0, so the expected value after the release is toggles itself.
TEST(Keys, PressHoldReleaseAndToggleFollowTheTable) {
  for (const KeyRow& row : keyTable()) {
    Controller c;
    c.reset();
    c.keyDown(row.key);
    expectFlags(c, row, true, "after one press");
    c.keyDown(row.key);
    // A second press flips a switch back; a push-button stays held.
    expectFlags(c, row, !row.toggles, "after two presses");
    // The third press turns a switch on again before the release. From off, a release that wrongly
    // cleared the flag would not show.
    c.keyDown(row.key);
    c.keyUp(row.key);
    // Releasing a push-button drops it; releasing a switch changes nothing.
    expectFlags(c, row, row.toggles, "after press and release");
  }
}

// Starts with every flag set, so that a release that clears or flips one is seen; the table test,
// which releases an ignored key with all flags clear, could not show a clearing. The three
// switches are in the list because their release has no effect either.
TEST(Keys, ReleaseOfAnUnlistedKeyChangesNoFlag) {
  for (std::int32_t key :
       {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 4, 6, 11, kKeyLowSpeed, kKeyModesCutOut,
        kKeyPatternCutOut, 16, std::numeric_limits<std::int32_t>::max()}) {
    Controller c;
    for (KeyFlag f : allKeyFlags())
      c.*f = true;
    c.keyUp(key);
    for (KeyFlag f : allKeyFlags())
      EXPECT_TRUE(c.*f) << "key " << key;
  }
}

// Six push-buttons are held, which sets seven flags; releasing the other key must drop the
// override and leave the remaining six.
TEST(Keys, KeyTwoReleasesOnlyTheOverride) {
  Controller c;
  c.reset();
  for (std::int32_t k : {kKeyPatternRelease, kKeySelectSection, kKeySelectCode, kKeySelectPattern,
                         kKeySelectRestricted, kKeyOverride})
    c.keyDown(k);
  c.keyUp(kKeyOverrideRelease);
  EXPECT_FALSE(c.overrideKey);
  EXPECT_TRUE(c.releaseKeyA && c.releaseKeyB && c.selectSectionKey && c.selectCodeKey &&
              c.selectPatternKey && c.selectRestrictedKey);
}

// A press sets both flags together, so the lone one is set by hand. A release that flipped the
// flags instead of clearing them would leave releaseKeyA set.
TEST(Keys, ReleaseButtonClearsBothFlagsWhenOnlyOneWasSet) {
  Controller c;
  c.reset();
  c.releaseKeyB = true;
  c.keyUp(kKeyPatternRelease);
  EXPECT_FALSE(c.releaseKeyA);
  EXPECT_FALSE(c.releaseKeyB);
}

// Holds push-buttons and switches alike with no release in between. The key flags must be clear
// straight after initialize; the states they feed are read after one frame.
TEST(Keys, InitializeSwitchesEverythingInAndClearsHeldKeys) {
  Rig rig;
  for (std::int32_t k : {kKeyPatternRelease, kKeySelectSection, kKeyLowSpeed, kKeyModesCutOut,
                         kKeyOverride, kKeyPatternCutOut})
    rig.key(k);
  rig.initialize();
  for (KeyFlag f : allKeyFlags())
    EXPECT_FALSE(rig.c().*f);
  rig.frame(0.0F);
  EXPECT_TRUE(rig.c().patternOn);
  EXPECT_TRUE(rig.c().modesOn);
  EXPECT_FALSE(rig.c().lowSpeedSelected);
}

// The pattern cut-out switch reaches the panel at the next frame, with the
// pattern bell on each change of the pattern-on lamp.
TEST(Keys, PatternCutOutSwitchesThePatternLampWithABell) {
  Rig rig;
  // This frame lights the lamp first, so that the cut-out below is a change from 1 to 0.
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelPatternOn], 1);
  rig.key(kKeyPatternCutOut);
  // The release must not flip the switch back: the lamp is expected dark in the next two frames.
  rig.keyUp(kKeyPatternCutOut);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelPatternOn], 0);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 1);
  // No change in this frame, so the bell goes from 1, its value in the frame of a change, to 2.
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelPatternOn], 0);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 2);
  rig.key(kKeyPatternCutOut);
  rig.frame(0.0F);
  EXPECT_EQ(rig.panel[kPanelPatternOn], 1);
  EXPECT_EQ(rig.sound[kSoundPatternBell], 1);
}

}  // namespace
}  // namespace cabguard::test
