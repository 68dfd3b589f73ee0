// The host's frame loop: moves the train by the notches the plug-in returned,
// makes the driver act, passes beacons and signals, and calls Elapse.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "plugin_host.h"
#include "scenario.h"

namespace cabguard::sim {

// The host's panel and sound arrays, as long as a real host makes them.
inline constexpr std::size_t kPanelSize = 256;
inline constexpr std::size_t kSoundSize = 32;

// What one frame showed, as the trace writes it.
struct FrameRow {
  std::int64_t frame = 0;
  double time = 0.0;      // seconds since the start of the run
  double position = 0.0;  // metres
  float speed = 0.0f;     // km/h, as passed to the plug-in
  std::int32_t driverBrake = 0;
  std::int32_t driverPower = 0;
  std::int32_t brake = 0;  // returned by Elapse
  std::int32_t power = 0;
  std::int32_t reverser = 0;
  std::int32_t mode = 0;                 // panel 254
  std::int32_t approachLamp = 0;         // panel 3
  std::int32_t sectionSpeed = 0;         // panel 74
  std::array<std::int32_t, 5> digits{};  // panel 65 .. 69
  std::int32_t codeBell = 0;             // sound 4
  std::int32_t patternBell = 0;          // sound 5
  std::int32_t sectionBell = 0;          // sound 6
  // The whole panel and sound arrays after this frame's Elapse (kPanelSize
  // and kSoundSize elements); they are the host loop's and valid only while
  // the observers see this row.
  std::span<const std::int32_t> panel;
  std::span<const std::int32_t> sound;
};

inline bool intervenes(const FrameRow& row) {
  return row.brake != row.driverBrake || row.power != row.driverPower;
}

// A beacon or a signal aspect as it was handed to the plug-in.
struct RouteCall {
  double time = 0.0;
  double position = 0.0;
  bool isBeacon = true;
  BeaconData beacon{};
  std::int32_t aspect = 0;
};

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void onFrame(const FrameRow& row) = 0;
  virtual void onRouteCall(const RouteCall&) {}
};

struct RunResult {
  std::int64_t frames = 0;
  std::int32_t pluginVersion = 0;
};

// Runs the scenario to its end. progress, when set, is called now and then
// with the share of the time limit done.
RunResult runScenario(const Scenario& scenario, HostCalls& calls,
                      const std::vector<FrameObserver*>& observers,
                      const std::function<void(double)>& progress = {});

}  // namespace cabguard::sim
