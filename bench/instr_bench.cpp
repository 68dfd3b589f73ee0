// Instructions per call of the exported functions, counted by callgrind:
// the same frames and beacons as the timed benchmarks, but a figure that
// does not move with the machine's load. Run under
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=Elapse
//            --toggle-collect=SetBeaconData --toggle-collect=FloorElapse
// (bench/instructions.py does that and prints the table). Each case zeroes
// the counters once its set-up is done and dumps them, named after the case,
// when its calls are made; the dump's total divided by the calls made is the
// figure. Outside callgrind the client requests do nothing, so the program
// also runs on its own (as a smoke test of the cases).
#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/protocol.h"
#include "plugin_folder.h"
#include "scenarios.h"

namespace cabguard::bench {
namespace {

// Fewer frames than kRefeedFrames, so no list changes its size and no refeed
// is needed while counting.
constexpr int kFrames = 1000;
constexpr int kBeacons = 1000;

void report(const std::string& name, int calls) {
  // The dump carries the call count in its name; instructions.py divides.
  const std::string label = name + " " + std::to_string(calls);
  CALLGRIND_DUMP_STATS_AT(label.c_str());
}

bool frames(Host& host, const std::string& name, int mode, const TrackData& data) {
  host.start(mode, data);
  if (host.activeMode() != mode) {
    std::fprintf(stderr, "%s: mode %d not reached\n", name.c_str(), mode);
    return false;
  }
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kFrames; ++i)
    host.frame(kRunSpeed, kFrameMs);
  report(name, kFrames);
  if (host.activeMode() != mode) {
    std::fprintf(stderr, "%s: left mode %d while counted\n", name.c_str(), mode);
    return false;
  }
  return true;
}

// Beacons as the timed benchmark gives them: the same beacon again and again.
bool repeatedBeacon(Host& host, std::int32_t type) {
  const int mode = type == kBeaconSegmentBoundary ? 3 : 0;
  host.start(mode, TrackData{});
  const std::int32_t data = type == kBeaconRestriction1 ? 600 * 1000 + 45 : 12;
  const float distance = type == kBeaconSegmentBoundary ? 300.0F : 900.0F;
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kBeacons; ++i)
    host.beacon(type, 3, distance, data);
  report("beacon/" + std::to_string(type), kBeacons);
  return host.activeMode() == mode;
}

// A run of segment beacons (5102, each appending one segment) behind n
// sections' worth of segments: the cost of one must not grow with the list.
bool segmentRun(Host& host, int n) {
  TrackData data;
  data.sections = n;
  host.start(3, data);
  const float end = 300.0F + 50.0F * static_cast<float>(n);
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kBeacons; ++i)
    host.beacon(kBeaconSegmentAppend, 0, end + 10.0F * static_cast<float>(i + 1), 0);
  report("segmentRun/" + std::to_string(n), kBeacons);
  return true;
}

bool floorFrames(host::ElapseFn floorElapse) {
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  VehicleState vs{};
  vs.speed = kRunSpeed;
  CALLGRIND_ZERO_STATS;
  for (int i = 0; i < kFrames; ++i) {
    vs.timeMs += kFrameMs;
    floorElapse(vs, panel.data(), sound.data());
  }
  report("floor", kFrames);
  return true;
}

}  // namespace
}  // namespace cabguard::bench

int main() {
  using namespace cabguard::bench;
  std::string error;
  const std::unique_ptr<cabguard::host::PluginFolder> plugin = loadPlugin(CABGUARD_SO_PATH, error);
  cabguard::host::ElapseFn floorElapse = nullptr;
  if (plugin != nullptr) floorElapse = loadFloor(CABGUARD_FLOOR_SO_PATH, error);
  if (plugin == nullptr || floorElapse == nullptr) {
    std::fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
    return 1;
  }
  Host host(plugin->exports());
  bool ok = floorFrames(floorElapse);
  for (int mode = 0; mode < 4; ++mode)
    ok = frames(host, "elapse/" + std::to_string(mode), mode, TrackData{}) && ok;
  for (int mode : {0, 3}) {
    for (int n : {10, 100, 1000}) {
      TrackData data;
      data.sections = data.entries = n;
      ok =
          frames(host, "lists/" + std::to_string(mode) + "/" + std::to_string(n), mode, data) && ok;
    }
    TrackData crossings;
    crossings.crossings = 1000;
    ok = frames(host, "crossings/" + std::to_string(mode) + "/1000", mode, crossings) && ok;
  }
  for (std::int32_t type : {cabguard::kBeaconRestriction1, cabguard::kBeaconStopSignal,
                            cabguard::kBeaconSegmentBoundary})
    ok = repeatedBeacon(host, type) && ok;
  for (int n : {10, 1000})
    ok = segmentRun(host, n) && ok;
  return ok ? 0 : 1;
}
