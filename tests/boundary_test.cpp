// What the entry points keep beside the controller: the frame clock, the
// vehicle's notches, the driver's positions and the values Initialize sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rig.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

VehicleState at(std::int32_t timeMs, float speed = 0.0F) {
  VehicleState s{};
  s.speed = speed;
  s.timeMs = timeMs;
  return s;
}

TEST(FrameClock, FrameTimeIsTheDifferenceOfTheHostsClock) {
  struct Case {
    const char* name;
    std::int32_t previous, now, frameTime;
    bool initialize = true;
  };
  const Case cases[] = {
      {"first frame after Initialize: at most a second of the clock value", 0, 123456, 1000},
      {"a first frame early in the clock", 0, 40, 40},
      {"a steady frame", 1000, 1016, 16},
      {"a jump of a second counts whole", 5000, 6000, 1000},
      {"a jump of more than a second counts one", 5000, 6001, 1000},
      {"a clock below 0 on the first frame", 0, -5000, 0},
      {"the clock going back passes no time", 5000, 4000, 0},
      {"the host's clock wrapping", kMax, kMin, 1},
      {"a jump across the whole range is a step back", kMin, kMax, 0},
      {"a jump forward across half the range", kMin, -1, 1000},
      {"a frame before any Initialize", 0, 16, 16, false},
  };
  for (const Case& c : cases) {
    RigOptions options;
    options.initialize = c.initialize;
    Rig rig(options);
    Boundary& b = rig.boundary();
    if (c.previous != 0) b.elapse(at(c.previous), rig.panel.data(), rig.sound.data());
    ASSERT_EQ(b.previousTimeMs, c.previous) << c.name;
    b.elapse(at(c.now, 12.5F), rig.panel.data(), rig.sound.data());
    EXPECT_EQ(b.frameTimeMs, c.frameTime) << c.name;
    EXPECT_EQ(b.previousTimeMs, c.now) << c.name;
    EXPECT_EQ(b.currentSpeed, 12.5F) << c.name;
    EXPECT_EQ(rig.c().frameTime(), c.frameTime) << c.name;
  }
}

TEST(FrameClock, InitializeRestartsTheClockAndThePendingRestriction) {
  Rig rig;
  Boundary& b = rig.boundary();
  b.elapse(at(90000), rig.panel.data(), rig.sound.data());
  b.pending = PendingEntry{60, 300, 150};
  rig.initialize();
  EXPECT_EQ(b.previousTimeMs, 0);
  EXPECT_EQ(b.pending.speed, 120);
  EXPECT_EQ(b.pending.distance, 0);
  EXPECT_EQ(b.pending.length, 0);
  b.elapse(at(90016), rig.panel.data(), rig.sound.data());
  EXPECT_EQ(b.frameTimeMs, 1000);
  b.elapse(at(90032), rig.panel.data(), rig.sound.data());
  EXPECT_EQ(b.frameTimeMs, 16);
}

TEST(VehicleNotches, EmergencyIsOnePastTheServiceNotches) {
  Rig rig;
  Boundary& b = rig.boundary();
  b.setVehicleSpec(VehicleSpec{8, 11, 12, 13, 14});
  EXPECT_EQ(b.brakeNotchCount, 8);
  EXPECT_EQ(b.emergencyNotch, 9);
  EXPECT_EQ(rig.c().vehicleSpec.field4, 14);
  // A count at the top of the range cannot overflow.
  b.setVehicleSpec(VehicleSpec{kMax, 0, 0, 0, 0});
  EXPECT_EQ(b.emergencyNotch, kMax);
}

// No vehicle named, or one without a service notch: 8 notches and 9, in the
// boundary's counts and in the cycle's, so the first frames brake too.
TEST(VehicleNotches, FewerThanOneServiceNotchCountsAsEight) {
  RigOptions none;
  none.vehicleSpec = false;
  Rig unnamed(none);
  EXPECT_EQ(unnamed.boundary().brakeNotchCount, 8);
  EXPECT_EQ(unnamed.boundary().emergencyNotch, 9);
  EXPECT_EQ(unnamed.c().emergencyNotch(), 9);
  for (std::int32_t notches : {0, -1, kMin}) {
    Rig rig;
    Boundary& b = rig.boundary();
    b.setVehicleSpec(VehicleSpec{notches, 0, 0, 0, 0});
    EXPECT_EQ(b.brakeNotchCount, 8) << notches;
    EXPECT_EQ(b.emergencyNotch, 9) << notches;
    EXPECT_EQ(rig.c().emergencyNotch(), 9) << notches;
    EXPECT_EQ(rig.c().vehicleSpec.brakeNotches, notches) << "the host's record is kept as given";
    b.setVehicleSpec(VehicleSpec{1, 0, 0, 0, 0});
    EXPECT_EQ(b.brakeNotchCount, 1);
    EXPECT_EQ(b.emergencyNotch, 2);
  }
}

TEST(DriverPositions, TakeEffectAtTheNextFrameOnly) {
  Rig rig;
  rig.driver(2, 3, 1);
  const Handles first = rig.frame(0.0F);
  rig.driver(4, 0, -1);
  // The frame already computed keeps what it returned.
  EXPECT_EQ(first.brake, 2);
  EXPECT_EQ(first.power, 3);
  EXPECT_EQ(first.reverser, 1);
  EXPECT_EQ(first.fourth, 0);
  const Handles second = rig.frame(0.0F);
  EXPECT_EQ(second.brake, 4);
  EXPECT_EQ(second.power, 0);
  EXPECT_EQ(second.reverser, -1);
  EXPECT_EQ(second.fourth, 0);
}

TEST(LibraryDirectory, SettingsPathsFollowTheDirectoryAndEmptyWhenTooLong) {
  Boundary b;
  b.setLibraryDirectory("/sim/plugins/");
  EXPECT_STREQ(b.mainSettingsPath.data(), "/sim/plugins/ZEMKA.ini");
  EXPECT_STREQ(b.patternSettingsPath.data(), "/sim/plugins/TOVRIK.ini");
  // TOVRIK.ini is the longer name: a directory that leaves room for
  // ZEMKA.ini but not for it gives both paths empty, never one of them.
  const std::string dir(kPathUnits - 10, 'd');
  b.setLibraryDirectory(dir.c_str());
  EXPECT_STREQ(b.mainSettingsPath.data(), "");
  EXPECT_STREQ(b.patternSettingsPath.data(), "");
}

// Windows counts its path limit in UTF-16 units of the UTF-8 path.
TEST(LibraryDirectory, Utf16UnitsOfUtf8Text) {
  const struct {
    const char* text;
    std::size_t units;
  } cases[] = {
      {"", 0},
      {"C:\\sim\\", 7},
      {"Lok \u0142 \u0416", 7},  // two-byte characters
      {"\u8eca\u4e21", 2},       // three bytes, one unit each
      {"\U00010348", 2},         // four bytes: a surrogate pair
      {"a\U00010348\u039b\\", 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf16Units(c.text), c.units) << c.text;
}

}  // namespace
}  // namespace cabguard::test
