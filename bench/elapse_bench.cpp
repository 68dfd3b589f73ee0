// Cost of one Elapse through the exported function, in every mode, with
// typical and with long track lists; cost of SetBeaconData; and the floor
// that any plug-in pays per frame. scripts/bench.sh gives each figure as a
// ratio to the floor of the same run.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "common/protocol.h"
#include "plugin_folder.h"
#include "scenarios.h"

namespace cabguard::bench {
namespace {

constexpr unsigned kFlushToZero = 0x8000;

// One plug-in instance per process, as in a host.
std::unique_ptr<host::PluginFolder> plugin;
std::unique_ptr<Host> host;
host::ElapseFn floorElapse = nullptr;

// Lays a settings file beside the plug-in, or removes it; read at the next
// Initialize. A benchmark on other settings than it says would mislead, so
// a failure ends the run.
void writeSettings(const std::string& name, const std::optional<std::string>& contents) {
  std::string error;
  if (!plugin->setFile(name, contents, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
}

// Frames at the running speed, fed again every kRefeedFrames outside the
// timed region; the run fails if the plug-in did not reach the mode.
void runFrames(benchmark::State& state, int mode, const TrackData& data) {
  host->start(mode, data);
  if (host->activeMode() != mode) {
    state.SkipWithError("mode not reached");
    return;
  }
  int n = 0;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(host->frame(kRunSpeed, kFrameMs));
    if (++n == kRefeedFrames) {
      state.PauseTiming();
      host->start(mode, data);
      n = 0;
      state.ResumeTiming();
    }
  }
  if (host->activeMode() != mode) state.SkipWithError("left the mode while measured");
}

void BM_Floor(benchmark::State& state) {
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  VehicleState vs{};
  vs.speed = kRunSpeed;
  for ([[maybe_unused]] auto _ : state) {
    vs.timeMs += kFrameMs;
    benchmark::DoNotOptimize(floorElapse(vs, panel.data(), sound.data()));
  }
}
BENCHMARK(BM_Floor);

// Typical track data: a few pattern slots, 5 restriction entries, 10
// sections, 4 crossing markers. Argument: the mode.
void BM_Elapse(benchmark::State& state) {
  runFrames(state, static_cast<int>(state.range(0)), TrackData{});
}
BENCHMARK(BM_Elapse)->DenseRange(0, 3);

// Growth: n restriction entries and n sections. Arguments: mode, n.
void BM_ElapseLists(benchmark::State& state) {
  TrackData data;
  data.sections = data.entries = static_cast<int>(state.range(1));
  runFrames(state, static_cast<int>(state.range(0)), data);
  state.counters["n"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_ElapseLists)->ArgsProduct({{0, 3}, {10, 100, 1000}});

// 1000 crossing markers: passed ones are dropped when they come, so the
// frame costs what it costs with four. Argument: the mode.
void BM_ElapseCrossings(benchmark::State& state) {
  TrackData data;
  data.crossings = 1000;
  runFrames(state, static_cast<int>(state.range(0)), data);
}
BENCHMARK(BM_ElapseCrossings)->Arg(0)->Arg(3);

// A run of segment beacons (5102, each appending one segment) behind n
// sections' worth of segments, in section mode; every 1000 beacons the track
// data is fed again outside the timed region. A beacon costs the same for
// any n. Argument: n.
void BM_SegmentRun(benchmark::State& state) {
  TrackData data;
  data.sections = static_cast<int>(state.range(0));
  const float end = 300.0F + 50.0F * static_cast<float>(data.sections);
  host->start(3, data);
  int i = 0;
  for ([[maybe_unused]] auto _ : state) {
    if (++i > 1000) {
      state.PauseTiming();
      host->start(3, data);
      i = 1;
      state.ResumeTiming();
    }
    host->beacon(kBeaconSegmentAppend, 0, end + 10.0F * static_cast<float>(i), 0);
  }
}
BENCHMARK(BM_SegmentRun)->Arg(10)->Arg(1000);

// A pattern beacon (type 6: one record, both channels' curves recomputed;
// type 3: two records) in pattern mode, and a section beacon (segment
// boundary, 5002) in section mode. The last frame had zero length, so the
// repeated updates do not move the slots.
void BM_Beacon(benchmark::State& state) {
  const auto type = static_cast<std::int32_t>(state.range(0));
  const int mode = type == kBeaconSegmentBoundary ? 3 : 0;
  host->start(mode, TrackData{});
  if (host->activeMode() != mode) {
    state.SkipWithError("mode not reached");
    return;
  }
  const std::int32_t data = type == kBeaconRestriction1 ? 600 * 1000 + 45 : 12;
  const float distance = type == kBeaconSegmentBoundary ? 300.0F : 900.0F;
  for ([[maybe_unused]] auto _ : state)
    host->beacon(type, 3, distance, data);
}
BENCHMARK(BM_Beacon)->Arg(kBeaconRestriction1)->Arg(kBeaconStopSignal)->Arg(kBeaconSegmentBoundary);

// Values passing through tiny numbers. Each frame takes the next speed of a
// decaying sequence of 23 halvings and starts over: kind 0 from 2^-20 km/h
// (all arithmetic normal), kind 1 from 2^-127 (float speeds below the
// smallest normal float); kinds 2 and 3 with reaction times of 1e-300 s,
// kind 2 from 2^-20 (the reaction distances are doubles below the smallest
// normal double) and kind 3, its control, from 2^0 (the same arithmetic on
// normal doubles). The first segment boundary lies 1e-40 m ahead in kinds 1
// to 3. Kind 4 is kind 2 with flush-to-zero set in the SSE control register
// while it runs: the cure a frame could apply around its own work (not
// denormals-are-zero, which would read a tiny host speed as 0 and so change
// what the plug-in does). Arguments: mode, kind.
void BM_Tiny(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  if (kind >= 2) {
    writeSettings("ZEMKA.ini",
                  "[SetSpec]\nRTimeB4=1e-300\nRTimeB5=1e-300\nRTimeB6=1e-300\n"
                  "RTimeB7=1e-300\nRTimeEB=1e-300\n");
    writeSettings("TOVRIK.ini", "[SetSpec]\nRTime=1e-300\n");
  }
  TrackData data;
  if (kind != 0) data.firstBoundary = 1e-40F;
  std::array<float, 23> speeds{};
  const int top = kind == 1 ? -127 : (kind == 3 ? 0 : -20);
  for (int i = 0; i < 23; ++i)
    speeds[static_cast<std::size_t>(i)] = std::ldexp(1.0F, top - i);
  host->start(mode, data);
  if (host->activeMode() != mode) {
    state.SkipWithError("mode not reached");
  } else {
    std::size_t i = 0;
    const unsigned csr = _mm_getcsr();
    if (kind == 4) _mm_setcsr(csr | kFlushToZero);
    for ([[maybe_unused]] auto _ : state) {
      benchmark::DoNotOptimize(host->frame(speeds[i], kFrameMs));
      i = i + 1 == speeds.size() ? 0 : i + 1;
    }
    _mm_setcsr(csr);
  }
  writeSettings("ZEMKA.ini", std::nullopt);
  writeSettings("TOVRIK.ini", std::nullopt);
}
BENCHMARK(BM_Tiny)->ArgsProduct({{0, 3}, {0, 1, 2, 3, 4}});

}  // namespace
}  // namespace cabguard::bench

int main(int argc, char** argv) {
  using namespace cabguard::bench;
  std::string error;
  plugin = loadPlugin(CABGUARD_SO_PATH, error);
  if (plugin != nullptr) floorElapse = loadFloor(CABGUARD_FLOOR_SO_PATH, error);
  if (plugin == nullptr || floorElapse == nullptr) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  host = std::make_unique<Host>(plugin->exports());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  host.reset();
  plugin.reset();
  return 0;
}
