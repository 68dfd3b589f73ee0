// A push-button whose KeyUp never comes (the window lost the focus while the
// driver held it) counts as held for at most 60 s of frames after its
// KeyDown; then the plug-in acts as if the KeyUp had come.
#include <gtest/gtest.h>

#include <cstdint>

#include "fault_runs.h"

namespace cabguard::test {
namespace {

// 80 km/h under a 60 km/h line speed with the override pressed at once: in
// the run without the fault the override button is let go after 60 s of
// frames (frames of dtMs), then the run goes on for 90 s.
Script override(std::int32_t dtMs, bool pressAgainHalfway) {
  return [dtMs, pressAgainHalfway](Drive& d) {
    d.rig.driver(0, 5);
    d.frame(80.0F, dtMs);
    d.rig.beacon(kBeaconLineSpeed, 0, 0.0F, 60);
    d.rig.key(kKeyOverride);
    const int minute = 60000 / dtMs;
    for (int i = 0; i < minute; ++i) {
      if (pressAgainHalfway && i == minute / 2) d.rig.key(kKeyOverride);
      d.frame(80.0F, dtMs);
    }
    if (!d.faulty) d.rig.keyUp(kKeyOverride);
    d.run(80.0F, 90000 / dtMs, dtMs);
  };
}

// The release button held from the start; 70 s later a stop signal is passed
// at 50 m, which must give the emergency brake.
Script releaseHeld() {
  return [](Drive& d) {
    d.rig.driver(0, 5);
    d.frame(40.0F);
    d.rig.key(kKeyPatternRelease);
    d.run(40.0F, 600);
    if (!d.faulty) d.rig.keyUp(kKeyPatternRelease);
    d.run(40.0F, 100);
    d.rig.beacon(kBeaconStopSignalNear, 0, 50.0F, 0);
    d.run(40.0F, 50);
  };
}

TEST(HeldKeys, AButtonWithoutKeyUpIsLetGoAfterAMinute) {
  struct Case {
    const char* name;
    Script script;
    std::int32_t cleanBrakes;
  };
  const Case cases[] = {
      {"override, frames of 100 ms", override(100, false), 8},
      {"override, frames of 1000 ms", override(1000, false), 8},
      {"override, frames of 16 ms", override(16, false), 8},
      {"override pressed again halfway", override(100, true), 8},
      {"release button, then a stop passed too close", releaseHeld(), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectBrakesAtLeastAsMuch(c.script, c.cleanBrakes);
  }
}

// The switches are not held: a press sets them and the release does nothing,
// so the pattern cut-out stays as pressed however long no KeyUp comes.
TEST(HeldKeys, SwitchesKeepTheirState) {
  Rig rig;
  rig.key(kKeyPatternCutOut);
  rig.key(kKeyModesCutOut);
  rig.run(0.0F, 120000);
  EXPECT_EQ(rig.panel[kPanelPatternOn], 0);
  EXPECT_TRUE(rig.c().modesCutOutKey);
}

}  // namespace
}  // namespace cabguard::test
