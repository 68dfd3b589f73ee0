// The built plug-in loaded from a private folder, driven frame by frame at a
// speed the test chooses: for checking what the plug-in makes of a beacon.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "commands.h"
#include "plugin_host.h"

namespace cabguard::sim::test {

class LivePlugin {
 public:
  explicit LivePlugin(std::int32_t brakeNotches = 8) : folder_(createFolder()) {
    calls_ = std::make_unique<HostCalls>(folder_->exports(), nullptr);
    calls_->load();
    calls_->setVehicleSpec({brakeNotches, 4, 0, 0, 0});
    calls_->initialize(0);
    calls_->setReverser(1);
  }

  HostCalls& calls() { return *calls_; }

  static std::unique_ptr<PluginFolder> createFolder() {
    std::string error;
    auto folder = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
    if (folder == nullptr) throw std::runtime_error(error);
    return folder;
  }

  // One frame of 1/60 s at speed; the position advances as the host's would.
  Handles frame(float speed) {
    ++frames_;
    const double t = static_cast<double>(frames_) / 60.0;
    position += static_cast<double>(speed) / 3.6 / 60.0;
    VehicleState state{};
    state.location = position;
    state.speed = speed;
    state.timeMs = static_cast<std::int32_t>(std::llround(t * 1000.0));
    return calls_->elapse(state, panel.data(), sound.data());
  }

  // Frames at a constant speed until the returned brake notch is notch;
  // the position where that happened, or NaN after maxMetres.
  double runUntilBrake(float speed, std::int32_t notch, double maxMetres) {
    const double start = position;
    while (position - start < maxMetres) {
      if (frame(speed).brake == notch) return position;
    }
    return std::nan("");
  }

  double position = 0.0;
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};

 private:
  std::unique_ptr<PluginFolder> folder_;
  std::unique_ptr<HostCalls> calls_;
  long frames_ = 0;
};

}  // namespace cabguard::sim::test
