// Host-side driving of the loaded plug-in for the benchmarks: a clock, the
// panel and sound arrays, and the beacon sequences that put the plug-in into
// a mode with a given amount of track data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/protocol.h"
#include "plugin_folder.h"
#include "plugin_library.h"

namespace cabguard::bench {

// Running speed and frame time of the measured frames: 50 frames a second at
// 30 km/h, so the train runs 1/6 m per frame.
inline constexpr float kRunSpeed = 30.0F;
inline constexpr std::int32_t kFrameMs = 20;
// Frames after which a scenario is fed again (outside the timed region). In
// that many frames the train runs about 170 m, less than the distance to the
// nearest list element, so no list changes its size in between.
inline constexpr int kRefeedFrames = 1024;

struct TrackData {
  int sections = 10;  // sections of 20 m, 30 m apart, from 300 m on
  int entries = 5;    // restriction entries, from 400 m on
  int crossings = 4;  // crossing markers (beacons append them in pairs)
  // Distance of the first segment boundary; a tiny value puts a list distance
  // next to 0 for the denormal cases.
  float firstBoundary = 300.0F;
};

class Host {
 public:
  explicit Host(const host::PluginExports& api) : api_(api) {}

  // Initialize, feed the track data at a standstill, then bring channel 0
  // into the given mode (0 to 3). Ends with a frame of zero length at the
  // running speed, so that the next frame starts from a moving train.
  void start(int mode, const TrackData& data);

  Handles frame(float speed, std::int32_t dtMs) {
    timeMs_ += dtMs;
    VehicleState state{};
    state.speed = speed;
    state.timeMs = timeMs_;
    return api_.elapse(state, panel.data(), sound.data());
  }
  void beacon(std::int32_t type, std::int32_t aspect, float distance, std::int32_t data) {
    api_.setBeaconData(BeaconData{type, aspect, distance, data});
  }
  // The mode that the last frame reported on the panel.
  std::int32_t activeMode() const { return panel[kPanelActiveMode]; }

  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};

 private:
  void feedSections(const TrackData& data);
  void feedEntries(const TrackData& data);
  const host::PluginExports& api_;
  std::int32_t timeMs_ = 0;
};

// The plug-in in a private folder of its own, so that the benchmark decides
// what settings files lie beside it. Null (with error) when it cannot load.
std::unique_ptr<host::PluginFolder> loadPlugin(const std::string& soPath, std::string& error);
// FloorElapse from the floor library, which stays loaded for the life of the
// process. Null (with error) when it cannot load.
host::ElapseFn loadFloor(const std::string& soPath, std::string& error);

}  // namespace cabguard::bench
