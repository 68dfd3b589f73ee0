// A train that runs past a stop point with the pattern brake on (its brake
// too weak for the curve) stays braked until it stands, whatever pattern
// beacon it passes meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "fault_runs.h"

namespace cabguard::test {
namespace {

using Beacon = std::function<void(Rig&)>;

// A stop signal 100 m ahead at 40 km/h; the train holds 40 km/h past the
// stop point, then slows by 0.5 km/h a frame to a stand. In the run with the
// fault the beacon comes 2 s after the stop point.
Script overrun(const Beacon& beacon) {
  return [beacon](Drive& d) {
    d.rig.driver(0, 5);
    d.run(40.0F, 5);
    d.rig.beacon(kBeaconStopSignal, 0, 100.0F, 0);
    d.run(40.0F, 100);  // 111 m: the stop point lies 90 m ahead of the beacon
    if (d.faulty) beacon(d.rig);
    d.run(40.0F, 20);
    for (int i = 1; i <= 80; ++i)
      d.frame(40.0F - 0.5F * static_cast<float>(i));
    d.run(0.0F, 30);
  };
}

Beacon beacon(std::int32_t type, std::int32_t aspect, float distance, std::int32_t data) {
  return [=](Rig& rig) { rig.beacon(type, aspect, distance, data); };
}

TEST(StopOverrun, NoBeaconReleasesTheBrakeBeforeTheTrainStands) {
  struct Case {
    const char* name;
    Beacon beacon;
  };
  const Case cases[] = {
      {"line speed just beyond the signal", beacon(kBeaconLineSpeed, 0, 0.0F, 20 * 1000 + 80)},
      {"a restriction ahead", beacon(kBeaconRestriction1, 0, 0.0F, 400 * 1000 + 60)},
      {"release of slot 1", beacon(kBeaconRelease1, 0, 0.0F, 0)},
      {"next signal at proceed, with a release", beacon(kBeaconStopSignal, 3, 600.0F, 10)},
      {"next signal at stop, far ahead", beacon(kBeaconStopSignalNear, 0, 800.0F, 0)},
      {"the clear beacon", beacon(kBeaconPatternClear, 0, 0.0F, 0)},
      {"two in a row",
       [](Rig& rig) {
         rig.beacon(kBeaconRelease1, 0, 0.0F, 0);
         rig.beacon(kBeaconStopSignal, 2, 600.0F, 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectBrakesAtLeastAsMuch(overrun(c.beacon), 8);
  }
}

// Once the train stands, a beacon may release it again: a signal that clears
// lets the train that stopped short of it go.
TEST(StopOverrun, TheHoldEndsWhenTheTrainStands) {
  Drive d(false, {});
  overrun(nullptr)(d);
  ASSERT_EQ(d.out.back().brake, 8);
  d.rig.beacon(kBeaconStopSignal, 3, 600.0F, 10);
  d.frame(0.0F);
  EXPECT_EQ(d.frame(0.0F).brake, 0);
}

}  // namespace
}  // namespace cabguard::test
