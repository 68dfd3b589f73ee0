// Cost of the exports' lock per frame: the same frames through a Boundary of
// the benchmark's own, called once with and once without the guard that
// every exported function takes. Uncontended, as a host that calls from one
// thread; the difference between the two is what the lock adds to a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>

#include "plugin/boundary.h"
#include "plugin/export_lock.h"
#include "plugin/settings_file.h"
#include "scenarios.h"
#include "settings/profile_file.h"

namespace cabguard::bench {
namespace {

std::unique_ptr<Boundary> direct;
const FileProfileSource settings(platform::loadRegularFile);

struct NoGuard {};

// The calls a host makes, each on the benchmark's Boundary under the guard
// or not.
template <bool Locked>
struct DirectCalls {
  using Guard = std::conditional_t<Locked, platform::ExportGuard, NoGuard>;
  static void setVehicleSpec(VehicleSpec vehicle) {
    [[maybe_unused]] const Guard guard;
    direct->setVehicleSpec(vehicle);
  }
  static void initialize(std::int32_t /*brakeState*/) {
    [[maybe_unused]] const Guard guard;
    direct->initialize(settings);
  }
  static Handles elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
    [[maybe_unused]] const Guard guard;
    return direct->elapse(state, panel, sound);
  }
  static void setPower(std::int32_t notch) {
    [[maybe_unused]] const Guard guard;
    direct->setPower(notch);
  }
  static void setBrake(std::int32_t notch) {
    [[maybe_unused]] const Guard guard;
    direct->setBrake(notch);
  }
  static void setReverser(std::int32_t position) {
    [[maybe_unused]] const Guard guard;
    direct->setReverser(position);
  }
  static void keyDown(std::int32_t key) {
    [[maybe_unused]] const Guard guard;
    direct->keyDown(key);
  }
  static void keyUp(std::int32_t key) {
    [[maybe_unused]] const Guard guard;
    direct->keyUp(key);
  }
  static void setSignal(std::int32_t aspect) {
    [[maybe_unused]] const Guard guard;
    direct->setSignal(aspect);
  }
  static void setBeaconData(BeaconData beacon) {
    [[maybe_unused]] const Guard guard;
    direct->setBeaconData(beacon);
  }
  static constexpr host::PluginExports api{.setVehicleSpec = setVehicleSpec,
                                           .initialize = initialize,
                                           .elapse = elapse,
                                           .setPower = setPower,
                                           .setBrake = setBrake,
                                           .setReverser = setReverser,
                                           .keyDown = keyDown,
                                           .keyUp = keyUp,
                                           .setSignal = setSignal,
                                           .setBeaconData = setBeaconData};
};

// Frames in a mode (typical track data, fed again every kRefeedFrames outside
// the timed region). Arguments: mode, 1 with the lock, 0 without.
void BM_ExportLock(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const bool locked = state.range(1) != 0;
  direct = std::make_unique<Boundary>();
  Host host(locked ? DirectCalls<true>::api : DirectCalls<false>::api);
  host.start(mode, TrackData{});
  if (host.activeMode() != mode) {
    state.SkipWithError("mode not reached");
    return;
  }
  int n = 0;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(host.frame(kRunSpeed, kFrameMs));
    if (++n == kRefeedFrames) {
      state.PauseTiming();
      host.start(mode, TrackData{});
      n = 0;
      state.ResumeTiming();
    }
  }
  if (host.activeMode() != mode) state.SkipWithError("left the mode while measured");
}
BENCHMARK(BM_ExportLock)->ArgsProduct({{0, 3}, {0, 1}});

// The uncontended acquire and release alone.
void BM_ExportLockPair(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) {
    const platform::ExportGuard guard;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ExportLockPair);

}  // namespace
}  // namespace cabguard::bench
