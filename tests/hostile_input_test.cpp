// Any key, aspect, handle position, speed, clock value and beacon is taken
// without a crash or undefined behaviour, and the outputs stay within their
// ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "oracle/output_sets.h"
#include "rig.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Both ends of the distribution are included, hence N - 1; the array must not be empty.
template <typename T, std::size_t N>
T pick(std::mt19937& rng, const std::array<T, N>& values) {
  return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Drives one rig through 3000 frames, each with at most one random event, a clock step and a
// speed, and checks the outputs after every frame. The seed fixes the sequence, so a failure can
// be repeated with the seed and frame it reports.
void exercise(std::int32_t brakeNotches, unsigned seed) {
  Rig rig;
  Boundary& b = rig.boundary();
  b.setVehicleSpec(VehicleSpec{brakeNotches, 0, 0, 0, 0});
  rig.initialize();
  std::mt19937 rng(seed);
  const std::array<std::int32_t, 16> keys{kMin, -1, 0,  2,  3,  7,  8,    9,
                                          10,   12, 13, 14, 15, 16, kMax, 11};
  const std::array<std::int32_t, 12> aspects{kMin, -9, 0, 9, 10, 13, 23, 34, 100, 101, 199, kMax};
  const std::array<std::int32_t, 9> handles{kMin, -2, -1, 0, 1, 7, 9, brakeNotches, kMax};
  // Steps of zero, backwards and of extreme size, so the time between frames is often not a
  // plausible one.
  const std::array<std::int32_t, 8> clockSteps{0, 16, 1000, -1000, kMax, kMin, 100000, -7};
  const std::array<float, 10> speeds{0.0F,
                                     0.5F,
                                     -6.0F,
                                     30.0F,
                                     130.0F,
                                     -130.0F,
                                     3.0e38F,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};

  const std::array<std::int32_t, 12> beaconTypes{
      kBeaconSectionArmToggle, kBeaconSegmentBoundary, kBeaconReverseRunToggle,
      kBeaconEndTargetSpeed,   kBeaconRestrictionStep, kBeaconCrossing,
      kBeaconAuthority,        kBeaconSegmentRestart,  kBeaconSegmentAppend,
      kBeaconLeadSpeed,        kBeaconRestriction1,    kBeaconRestriction2};
  const std::array<float, 8> beaconDistances{0.0F,    150.0F, 420.5F, 999.0F,
                                             -300.0F, 1e9F,   -1e9F,  2000.0F};
  const std::array<std::int32_t, 10> beaconWords{0,    1,    601,   3002,       1503,
                                                 -400, 2000, 60045, 1000000000, kMin};

  std::int32_t clock = 0;
  std::array<bool, 4> visited{};
  bool shownInSection = false;
  for (int frame = 0; frame < 3000; ++frame) {
    // Six equally likely cases; the last changes no input, so some frames run on the state left by
    // earlier events.
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0:
        b.keyDown(pick(rng, keys));
        break;
      case 1:
        b.keyUp(pick(rng, keys));
        break;
      case 2:
        b.setSignal(pick(rng, aspects));
        break;
      case 3:
        b.setBrake(pick(rng, handles));
        b.setPower(pick(rng, handles));
        b.setReverser(pick(rng, handles));
        break;
      case 4: {
        // Section beacons with plausible and hostile words, so that the
        // section displays show distances ahead and past the target.
        const std::int32_t type = pick(rng, beaconTypes);
        const float distance = pick(rng, beaconDistances);
        b.setBeaconData(BeaconData{type, 0, distance, pick(rng, beaconWords)});
        break;
      }
      default:
        break;
    }
    // Added as unsigned because the sum may pass the 32-bit range, and signed overflow would be
    // undefined in the test itself. A clock at kMax stepped by 16 wraps to -2147483633.
    clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) +
                                      static_cast<std::uint32_t>(pick(rng, clockSteps)));
    VehicleState state{};
    state.speed = pick(rng, speeds);
    state.timeMs = clock;
    // Refilled before each frame, so that a value written in an earlier frame cannot pass for one
    // written in this one.
    rig.panel.fill(kUntouched);
    rig.sound.fill(kUntouched);
    const Handles out = b.elapse(state, rig.panel.data(), rig.sound.data());

    const std::int32_t mode = rig.panel[kPanelActiveMode];
    // Fatal, because the mode is used as an index into visited on the next line.
    ASSERT_TRUE(mode >= 0 && mode <= 3) << "frame " << frame;
    visited[static_cast<std::size_t>(mode)] = true;
    const std::int32_t driverBrake = b.driverHandles.brake;
    // Handles that differ from the driver's in brake or power mean the protection has stepped in;
    // equal ones need no further check here.
    const bool imposed = out.brake != driverBrake || out.power != b.driverHandles.power;
    if (imposed) {
      // One of the protection's notches, never past the emergency notch,
      // never below the driver's.
      EXPECT_EQ(out.power, 0) << "frame " << frame;
      EXPECT_GE(out.brake, driverBrake) << "frame " << frame;
      // Limits a notch to the emergency notch where there is one. With an emergency notch of 5,
      // the notches 7 and 6 both become 5; with one below 1 nothing is limited.
      auto capped = [&b](std::int32_t notch) {
        return b.emergencyNotch >= 1 && notch > b.emergencyNotch ? b.emergencyNotch : notch;
      };
      // The brake may equal the driver's own when only the power was cut, or when the driver
      // already brakes harder.
      bool known = out.brake == driverBrake;
      for (std::int32_t notch : {b.emergencyNotch, b.brakeNotchCount, 7, 6, 5, 4, 1})
        known = known || out.brake == capped(notch);
      EXPECT_TRUE(known) << "frame " << frame << " brake " << out.brake;
    }
    // A speed that is no number, or no train's, brakes at emergency.
    if (!(std::fabs(state.speed) <= kMaxUsableSpeed)) {
      // The condition is written as a negated comparison so that NaN, which compares false with
      // everything, ends up in this branch too.
      EXPECT_EQ(out.power, 0) << "frame " << frame;
      // The driver's handle may stand beyond the emergency notch, as with kMax, and is then kept.
      EXPECT_EQ(out.brake, std::max(b.emergencyNotch, driverBrake)) << "frame " << frame;
    }
    EXPECT_EQ(out.reverser, b.driverHandles.reverser);
    EXPECT_EQ(out.fourth, 0);
    // Checks all panel and sound elements against their permitted values; the first violation ends
    // the run.
    const oracle::Violation v = oracle::checkOutputs(rig.panel.data(), rig.sound.data(), {});
    ASSERT_FALSE(v.found) << "frame " << frame << (v.sound ? " sound " : " panel ") << v.index
                          << " = " << v.value << ": " << v.rule;
    // Remembers whether mode 3 ever showed a negative distance, the case the section beacons above
    // are there to produce.
    shownInSection = shownInSection || (mode == 3 && rig.panel[kPanelDistanceDigits] < 0);
  }
  // The run is only worth something if it went through every mode.
  for (int m = 0; m < 4; ++m)
    EXPECT_TRUE(visited[static_cast<std::size_t>(m)]) << "mode " << m << " seed " << seed;
  EXPECT_TRUE(shownInSection) << "no distance past the target, seed " << seed;
}

// Fixed seeds keep the runs repeatable. Each must reach all four modes, so a change to the value
// lists or to the order of the random draws may call for other seeds.
TEST(HostileInput, RandomExtremesInEveryModeStayDefined) {
  for (unsigned seed : {1U, 2U, 3U})
    exercise(8, seed);
}

// With the count at the top of the 32-bit range, a notch one above it cannot be represented, so
// arithmetic on the count is tried at its limit.
TEST(HostileInput, LargestNotchCountStaysDefined) {
  exercise(kMax, 4U);
}

}  // namespace
}  // namespace cabguard::test
