// The built library called from eight threads at once: every export overlaps
// every other (frames, beacons that grow the track lists, Initialize that
// rebuilds them, keys, signals, handles). The calls must run one after the
// other, so no result leaves its range, nothing is torn (the sanitizer build
// reports any access to freed or overrun memory), and after the storm an
// Initialize leaves the library driving exactly as a fresh copy does.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/protocol.h"
#include "loaded_library.h"
#include "plugin/exports.h"
#include "rig.h"

namespace cabguard::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kBrakeNotches = 8;
constexpr std::int32_t kEmergencyNotch = kBrakeNotches + 1;
constexpr std::int32_t kTopPower = 5;

struct Api {
  host::SetVehicleSpecFn setVehicleSpec;
  host::InitializeFn initialize;
  host::ElapseFn elapse;
  host::SetIntFn setPower;
  host::SetIntFn setBrake;
  host::SetIntFn setReverser;
  host::SetIntFn keyDown;
  host::SetIntFn keyUp;
  host::SetIntFn hornBlow;
  host::DoorFn doorOpen;
  host::DoorFn doorClose;
  host::SetIntFn setSignal;
  host::SetBeaconDataFn setBeaconData;
  host::GetPluginVersionFn version;
};

Api resolve(const LoadedPlugin& lib) {
  return Api{lib.get<host::SetVehicleSpecFn>("SetVehicleSpec"),
             lib.get<host::InitializeFn>("Initialize"),
             lib.get<host::ElapseFn>("Elapse"),
             lib.get<host::SetIntFn>("SetPower"),
             lib.get<host::SetIntFn>("SetBrake"),
             lib.get<host::SetIntFn>("SetReverser"),
             lib.get<host::SetIntFn>("KeyDown"),
             lib.get<host::SetIntFn>("KeyUp"),
             lib.get<host::SetIntFn>("HornBlow"),
             lib.get<host::DoorFn>("DoorOpen"),
             lib.get<host::DoorFn>("DoorClose"),
             lib.get<host::SetIntFn>("SetSignal"),
             lib.get<host::SetBeaconDataFn>("SetBeaconData"),
             lib.get<host::GetPluginVersionFn>("GetPluginVersion")};
}

// The arm enable, section data, a cleared segment and an authority, so that
// key 7 takes the train into section mode; a restriction built in steps;
// pattern data on both channels.
void sectionBeacons(const Api& api) {
  api.setBeaconData(BeaconData{kBeaconSectionArmToggle, 0, 0.0F, 0});
  api.setBeaconData(BeaconData{kBeaconSegmentRestart, 0, 800.0F, 1});
  api.setBeaconData(BeaconData{kBeaconSegmentBoundary, 0, 800.0F, 0});
  api.setBeaconData(BeaconData{kBeaconAuthority, 0, 0.0F, 2000});
}
void restriction(const Api& api) {
  api.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 45 * 10 + kStepSpeed});
  api.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 300 * 10 + kStepDistance});
  api.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, 200 * 10 + kStepLength});
  api.setBeaconData(BeaconData{kBeaconRestrictionStep, 0, 0.0F, kStepCommit});
}
void patternBeacons(const Api& api) {
  api.setBeaconData(BeaconData{kBeaconRestriction1, 3, 900.0F, 600 * 1000 + 45});
  api.setBeaconData(BeaconData{kBeaconStopSignal, 3, 700.0F, 400 * 1000 + 25});
}

// Faults seen by the calling threads, reported after they are joined.
struct Faults {
  std::atomic<int> outOfRange{0};
  std::atomic<int> badVersion{0};
};

// One thread of the storm: a random mix of every call until the deadline
// and at least kMinRounds rounds, each Elapse with a time from the shared
// clock.
constexpr int kMinRounds = 200;
void storm(const Api& api, unsigned seed, std::chrono::steady_clock::time_point until,
           std::atomic<std::int32_t>& clock, Faults& faults) {
  std::mt19937 rng(seed);
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_int_distribution<int> notch(0, kTopPower);
  for (int round = 0; round < kMinRounds || std::chrono::steady_clock::now() < until; ++round) {
    for (int n = 0; n < 64; ++n) {
      switch (pick(rng)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          VehicleState state{};
          state.speed = static_cast<float>(notch(rng) * 12);
          state.timeMs = clock.fetch_add(20);
          const Handles out = api.elapse(state, panel.data(), sound.data());
          if (out.brake < 0 || out.brake > kEmergencyNotch || out.power < 0 ||
              out.power > kTopPower || out.reverser < -1 || out.reverser > 1 || out.fourth != 0)
            ++faults.outOfRange;
          break;
        }
        case 4:
          sectionBeacons(api);
          break;
        case 5:
          restriction(api);
          break;
        case 6:
          patternBeacons(api);
          break;
        case 7:
          api.keyDown(kKeySelectSection);
          api.keyUp(kKeySelectSection);
          break;
        case 8:
          api.keyDown(notch(rng));
          api.keyUp(notch(rng));
          break;
        case 9:
          api.setSignal(n % 2 == 0 ? kAspectSegmentBase + 1 : kAspectNone);
          break;
        case 10:
          api.setPower(notch(rng));
          api.setBrake(notch(rng));
          api.setReverser(1);
          break;
        case 11:
          api.initialize(0);
          break;
        case 12:
          api.setVehicleSpec(VehicleSpec{kBrakeNotches, kTopPower, 0, 0, 0});
          break;
        case 13:
          api.hornBlow(1);
          api.doorOpen();
          api.doorClose();
          break;
        default:
          if (api.version() != kPluginInterfaceVersion) ++faults.badVersion;
          break;
      }
    }
  }
}

struct Frame {
  Handles out;
  std::array<std::int32_t, 256> panel;
  std::array<std::int32_t, 32> sound;
};

// The same start and drive on an instance: into section mode, then 30 s at
// 60 km/h with power 3 towards a 45 km/h restriction, braked in steps from
// notch 5 to the emergency notch.
std::vector<Frame> drive(const Api& api) {
  api.setVehicleSpec(VehicleSpec{kBrakeNotches, kTopPower, 0, 0, 0});
  for (int key = 0; key < 16; ++key)
    api.keyUp(key);
  api.setReverser(1);
  api.setBrake(0);
  api.setPower(3);
  api.initialize(0);
  std::vector<Frame> frames;
  Frame f{};
  VehicleState state{};
  const auto frame = [&](float speed, std::int32_t dtMs) {
    state.speed = speed;
    state.timeMs += dtMs;
    f.panel.fill(kUntouched);
    f.sound.fill(kUntouched);
    f.out = api.elapse(state, f.panel.data(), f.sound.data());
    frames.push_back(f);
  };
  // Initialize keeps the mode last shown and the speed and frame time that
  // beacons are read with: a first frame at standstill brings both instances
  // to the same ones, and a second Initialize clears what it announced.
  frame(0.0F, 0);
  api.initialize(0);
  frames.clear();
  frame(0.0F, 0);
  sectionBeacons(api);
  api.setSignal(kAspectSegmentBase + 1);
  api.keyDown(kKeySelectSection);
  frame(60.0F, 0);
  api.keyUp(kKeySelectSection);
  frame(60.0F, 0);
  restriction(api);
  for (int i = 0; i < 300; ++i)
    frame(60.0F, 100);
  return frames;
}

TEST(ConcurrentCalls, AreSerializedSoEightThreadsCannotTearTheState) {
  TempDir root;
  fs::create_directories(root.path() / "stormed");
  fs::create_directories(root.path() / "fresh");
  fs::copy_file(CABGUARD_SO_PATH, root.path() / "stormed" / "libcabguard.so");
  fs::copy_file(CABGUARD_SO_PATH, root.path() / "fresh" / "libcabguard.so");
  const LoadedPlugin stormed((root.path() / "stormed" / "libcabguard.so").string());
  const LoadedPlugin fresh((root.path() / "fresh" / "libcabguard.so").string());
  ASSERT_TRUE(stormed.loaded() && fresh.loaded()) << dlerror();
  const Api api = resolve(stormed);

  api.setVehicleSpec(VehicleSpec{kBrakeNotches, kTopPower, 0, 0, 0});
  api.initialize(0);
  std::atomic<std::int32_t> clock{0};
  Faults faults;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t)
    threads.emplace_back(storm, std::cref(api), t + 1, until, std::ref(clock), std::ref(faults));
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(faults.outOfRange.load(), 0) << "results outside the notch ranges";
  EXPECT_EQ(faults.badVersion.load(), 0);

  const std::vector<Frame> after = drive(api);
  const std::vector<Frame> expected = drive(resolve(fresh));
  ASSERT_EQ(after.size(), expected.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_EQ(after[i].out.brake, expected[i].out.brake);
    ASSERT_EQ(after[i].out.power, expected[i].out.power);
    ASSERT_EQ(after[i].out.reverser, expected[i].out.reverser);
    ASSERT_EQ(after[i].panel, expected[i].panel);
    ASSERT_EQ(after[i].sound, expected[i].sound);
  }
}

}  // namespace
}  // namespace cabguard::test
