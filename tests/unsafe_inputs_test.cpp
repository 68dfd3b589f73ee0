// Values a host or a route can send that once weakened or released a brake:
// a vehicle without service notches, a beacon distance that is no finite
// number, a reverser in neutral or at no known position, an aspect below 0,
// and power kept under a demand that the driver's notch covers. Each row
// drives one run with the value and one with the safe value it counts as,
// and the first must brake at least as much as the second, from the same
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "rig.h"
#include "section_fixture.h"

namespace cabguard::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// One run through the miniature host, every frame's handles kept.
struct Drive {
  explicit Drive(RigOptions options) : rig(std::move(options)) {}
  void frames(float speed, int count, std::int32_t dtMs = 100) {
    for (int i = 0; i < count; ++i)
      outs.push_back(rig.frame(speed, dtMs));
  }
  Rig rig;
  std::vector<Handles> outs;
};

// Never a lower notch than the clean run, and power cut in every frame in
// which the clean run cuts it. The clean run must reach cleanBrake, or the
// comparison would prove nothing.
void expectBrakesAtLeastAsMuch(const Drive& faulty, const Drive& clean, std::int32_t cleanBrake) {
  ASSERT_EQ(faulty.outs.size(), clean.outs.size());
  std::int32_t highest = 0;
  for (std::size_t i = 0; i < clean.outs.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const Handles& f = faulty.outs[i];
    const Handles& c = clean.outs[i];
    EXPECT_GE(f.brake, c.brake);
    EXPECT_LE(f.power, c.power);
    highest = std::max(highest, c.brake);
  }
  EXPECT_GE(highest, cleanBrake) << "the clean run must brake";
}

struct Row {
  const char* name;
  // The run; faulty says which of the two it is.
  std::function<void(Drive&, bool faulty)> script;
  std::int32_t cleanBrake;
  RigOptions faultyOptions = {};
  RigOptions cleanOptions = {};
};

void compare(const Row& row) {
  SCOPED_TRACE(row.name);
  Drive faulty(row.faultyOptions);
  Drive clean(row.cleanOptions);
  row.script(faulty, true);
  row.script(clean, false);
  expectBrakesAtLeastAsMuch(faulty, clean, row.cleanBrake);
}

// 80 km/h with power 5 and the reverser at the given position; after two
// seconds a beacon, then four more seconds.
std::function<void(Drive&, bool)> passBeacon(std::function<void(Drive&, bool)> beacon,
                                             std::int32_t reverser = 1) {
  return [beacon = std::move(beacon), reverser](Drive& r, bool faulty) {
    r.rig.driver(0, 5, reverser);
    r.frames(80.0F, 20);
    beacon(r, faulty);
    r.frames(80.0F, 40);
  };
}

std::function<void(Drive&, bool)> beaconAt(std::int32_t type, std::int32_t aspect, float bad,
                                           float safe, std::int32_t data) {
  return [=](Drive& r, bool faulty) { r.rig.beacon(type, aspect, faulty ? bad : safe, data); };
}

// Section mode at 80 km/h towards a restriction to 45 km/h at distance.
std::function<void(Drive&, bool)> sectionRestriction(std::int32_t distance) {
  return [distance](Drive& r, bool) {
    r.rig.driver(0, 2, 1);
    enterSectionMode(r.rig, 80.0F);
    restriction(r.rig, 45, distance, 100);
    r.frames(80.0F, 3, 0);
    r.frames(80.0F, 10);
  };
}

RigOptions vehicle(std::int32_t notches) {
  RigOptions options;
  options.brakeNotches = notches;
  return options;
}

RigOptions noVehicle() {
  RigOptions options;
  options.vehicleSpec = false;
  return options;
}

TEST(UnsafeInputs, AVehicleWithoutServiceNotchesCountsEight) {
  const auto stop = passBeacon(beaconAt(kBeaconStopSignal, 0, 300.0F, 300.0F, 0));
  const auto lostSpeed = [](Drive& r, bool) {
    r.frames(0.0F, 2);
    r.frames(kNaN, 1);
  };
  const Row rows[] = {
      {"no SetVehicleSpec, pattern stop", stop, 8, noVehicle(), vehicle(8)},
      {"0 notches, pattern stop", stop, 8, vehicle(0), vehicle(8)},
      {"-3 notches, section emergency", sectionRestriction(240), 9, vehicle(-3), vehicle(8)},
      {"INT32_MIN notches, section notch 7", sectionRestriction(280), 7, vehicle(kMin), vehicle(8)},
      {"no SetVehicleSpec, speed lost", lostSpeed, 9, noVehicle(), vehicle(8)},
  };
  for (const Row& row : rows)
    compare(row);
}

TEST(UnsafeInputs, ABeaconDistanceThatIsNoFiniteNumberCountsAsZero) {
  // Section mode on a segment boundary the beacon moves to distance x.
  const auto boundary = [](std::int32_t type, float bad) {
    return [type, bad](Drive& r, bool faulty) {
      r.rig.driver(0, 2, 1);
      enterSectionMode(r.rig, 60.0F);
      r.frames(60.0F, 5);
      const float x = faulty ? bad : 0.0F;
      r.rig.beacon(type, 0, x, type == kBeaconSegmentBoundary ? 0 : 1);
      r.frames(60.0F, 20);
    };
  };
  const Row rows[] = {
      {"type 4 at NaN: under 100 m, the emergency",
       passBeacon(beaconAt(kBeaconStopSignalNear, 0, kNaN, 0.0F, 0)), 9},
      {"type 5 at +inf", passBeacon(beaconAt(kBeaconStopSignalNearB, 0, kInf, 0.0F, 0)), 9},
      {"type 3 at +inf: the stop point at the beacon",
       passBeacon(beaconAt(kBeaconStopSignal, 0, kInf, 0.0F, 0)), 8},
      {"type 3 at -inf", passBeacon(beaconAt(kBeaconStopSignal, 0, -kInf, 0.0F, 0)), 8},
      {"type 5002 at NaN", boundary(kBeaconSegmentBoundary, kNaN), 7},
      {"type 5101 at +inf", boundary(kBeaconSegmentRestart, kInf), 7},
  };
  for (const Row& row : rows)
    compare(row);
}

TEST(UnsafeInputs, AReverserInNeutralOrAtNoKnownPositionIsNoBackward) {
  // The same stop beacon with the reverser at the given position, or in
  // forward.
  const auto stopWith = [](std::int32_t reverser) {
    return [reverser](Drive& r, bool faulty) {
      passBeacon(beaconAt(kBeaconStopSignal, 0, 300.0F, 300.0F, 0), faulty ? reverser : 1)(r,
                                                                                           faulty);
    };
  };
  const auto restrictionWith = [](std::int32_t reverser) {
    return [reverser](Drive& r, bool faulty) {
      passBeacon(beaconAt(kBeaconRestriction1, 0, 0.0F, 0.0F, 150 * 1000 + 45),
                 faulty ? reverser : 1)(r, faulty);
    };
  };
  // Rolling back at 10 km/h in signal-code mode, and in section mode.
  const auto codeRollBack = [](Drive& r, bool faulty) {
    r.frames(0.0F, 1);
    r.rig.signal(kAspectCode8);
    r.frames(0.0F, 2);
    r.rig.driver(0, 0, faulty ? 0 : 1);
    r.frames(-10.0F, 10);
  };
  const auto sectionRollBack = [](Drive& r, bool faulty) {
    enterSectionMode(r.rig, 0.0F);
    r.rig.driver(0, 0, faulty ? 0 : 1);
    r.frames(-6.0F, 10);
  };
  const Row rows[] = {
      {"neutral, coasting forward past a stop beacon", stopWith(0), 8},
      {"neutral, coasting past a restriction", restrictionWith(0), 8},
      {"reverser 2 past a stop beacon", stopWith(2), 8},
      {"reverser -7 past a restriction", restrictionWith(-7), 8},
      {"neutral, rolling back in signal-code mode", codeRollBack, 9},
      {"neutral, rolling back in section mode", sectionRollBack, 9},
  };
  for (const Row& row : rows)
    compare(row);
}

TEST(UnsafeInputs, AnAspectBelowZeroIsAStop) {
  const auto codeAspect = [](Drive& r, bool faulty) {
    r.rig.driver(0, 3, 1);
    r.frames(0.0F, 1);
    r.rig.signal(kAspectCode8);
    r.frames(30.0F, 2);
    r.rig.signal(faulty ? -9 : 0);
    r.frames(30.0F, 10);
  };
  const Row rows[] = {
      {"type 3 at aspect -1", passBeacon(beaconAt(kBeaconStopSignal, -1, 300.0F, 300.0F, 0)), 8},
      {"type 4 at aspect INT32_MIN", passBeacon([](Drive& r, bool faulty) {
         r.rig.beacon(kBeaconStopSignalNear, faulty ? kMin : 0, 50.0F, 12);
       }),
       9},
      {"type 5 at aspect -1, with the release digit", passBeacon([](Drive& r, bool faulty) {
         r.rig.beacon(kBeaconStopSignalNearB, faulty ? -1 : 0, 400.0F, 12);
       }),
       8},
      {"signal at -9 in signal-code mode", codeAspect, 9},
  };
  for (const Row& row : rows)
    compare(row);
}

TEST(UnsafeInputs, PowerIsCutUnderADemandTheDriversNotchCovers) {
  // The driver at brake notch `covering` with power 3, or at notch 0.
  const auto codeStop = [](Drive& r, bool faulty) {
    r.rig.driver(faulty ? 7 : 0, 3, 1);
    r.frames(0.0F, 1);
    r.rig.signal(kAspectCode3);  // limit 0: notch 7 even at a standstill
    r.frames(0.0F, 5);
  };
  const auto patternAtEmergency = [](Drive& r, bool faulty) {
    passBeacon([faulty](Drive& run, bool) {
      run.rig.driver(faulty ? 9 : 0, 5, 1);
      run.rig.beacon(kBeaconStopSignal, 0, 300.0F, 0);
    })(r, faulty);
  };
  const auto sectionNotch6 = [](Drive& r, bool faulty) {
    r.rig.driver(faulty ? 6 : 0, 2, 1);
    enterSectionMode(r.rig, 80.0F);
    restriction(r.rig, 45, 314, 100);
    r.frames(80.0F, 3, 0);
  };
  const Row rows[] = {
      {"code notch 7, driver at 7", codeStop, 7},
      {"pattern service, driver at the emergency notch", patternAtEmergency, 8},
      {"section notch 6, driver at 6", sectionNotch6, 6},
  };
  for (const Row& row : rows)
    compare(row);
}

}  // namespace
}  // namespace cabguard::test
