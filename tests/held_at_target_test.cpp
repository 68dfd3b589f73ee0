// A pattern target whose curve has no deceleration to work with (a gradient
// that takes all of it, or a deceleration so large or so small that the curve
// cannot be formed) permits only its target speed, at every distance, from
// the beacon on: it brakes at least as early as the same target with the
// gentlest usable deceleration.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fault_runs.h"

namespace cabguard::test {
namespace {

RigOptions deceleration(const std::string& value) {
  return files(std::nullopt, "[SetSpec]\nDeceleration=" + value + "\n");
}

// Packed restriction: limit 40 km/h at 600 m (or `at`) for 200 m, with a
// gradient.
std::int32_t restriction(std::int32_t gradient, std::uint32_t at = 600) {
  const auto field = static_cast<std::uint32_t>(gradient / 5) << 23U;
  return static_cast<std::int32_t>(field | (8U << 18U) | (50U << 10U) | (at / 4U));
}

// The train accelerates from 30 to 70 km/h after the beacon and holds 70
// until it is well past the target point.
Script approach(std::int32_t type, std::int32_t data) {
  return [type, data](Drive& d) {
    d.rig.driver(0, 5);
    d.run(30.0F, 5);
    d.rig.beacon(type, 0, 300.0F, data);
    for (int v = 30; v <= 70; ++v)
      d.frame(static_cast<float>(v));
    d.run(70.0F, 500);
  };
}

TEST(HeldAtTarget, BrakesAtLeastAsEarlyAsTheGentlestUsableCurve) {
  const std::string gentle = "0.001";
  struct Case {
    const char* name;
    Script faulty;
    Script clean;
    std::string decelerationSetting;
  };
  const Case cases[] = {
      {"restriction, gradient +500 takes all of 3.08", approach(kBeaconPacked1, restriction(500)),
       approach(kBeaconPacked1, restriction(0)), "3.08"},
      // Far from the point such a curve is no number; nearer, under the target.
      {"restriction 2 km ahead, gradient +100 leaves -0.25",
       approach(kBeaconPacked1, restriction(100, 2000)),
       approach(kBeaconPacked1, restriction(0, 2000)), "3.083333"},
      // 1.5 - 45 / 30 is 0 exactly.
      {"stop, gradient 45 leaves exactly 0", approach(kBeaconStopSignal, 9),
       approach(kBeaconStopSignal, 0), "1.5"},
      {"stop, gradient 45 leaves -0.5", approach(kBeaconStopSignal, 9),
       approach(kBeaconStopSignal, 0), "1.0"},
      {"restriction, a factor that overflows", approach(kBeaconPacked1, restriction(0)),
       approach(kBeaconPacked1, restriction(0)), "1e308"},
      {"restriction, a target share that overflows", approach(kBeaconPacked1, restriction(0)),
       approach(kBeaconPacked1, restriction(0)), "1e-308"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One script per run: the faulty one with its setting, the clean one with
    // the gentle deceleration.
    expectBrakesAtLeastAsMuch([&c](Drive& d) { (d.faulty ? c.faulty : c.clean)(d); }, 8,
                              deceleration(c.decelerationSetting), deceleration(gentle));
  }
}

// The target's speed is what such a slot permits: 10 km/h above it, as at the
// target point, and no less before the point is reached.
TEST(HeldAtTarget, PermitsTheTargetsCurveSpeedFromTheBeacon) {
  Rig rig(deceleration("3.08"));
  rig.driver(0, 5);
  rig.run(49.0F, 500);
  rig.beacon(kBeaconPacked1, 0, 0.0F, restriction(500));
  EXPECT_EQ(rig.frame(49.0F).brake, 0);
  EXPECT_EQ(rig.frame(50.0F).brake, 0);  // the demand acts from the next frame
  EXPECT_EQ(rig.frame(50.0F).brake, 8);
}

}  // namespace
}  // namespace cabguard::test
