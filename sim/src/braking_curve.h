// The pattern braking curve the plug-in supervises the train against, frame
// by frame: the speed at which it would start braking, from the targets it
// holds. A tool cannot ask the loaded plug-in for it, so a copy of the core
// gets the same calls and is read out; its notches are checked against the
// plug-in's in every frame, and from the first frame they differ it gives
// no curve, since it no longer shows what the plug-in holds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "plugin/boundary.h"
#include "plugin_host.h"

namespace cabguard::sim {

class BrakingCurveMirror final : public CallMirror {
 public:
  // pluginFolder: the run's plug-in folder, whose settings the copy reads.
  explicit BrakingCurveMirror(const std::filesystem::path& pluginFolder);

  void setVehicleSpec(const VehicleSpec& vehicle) override { shadow_->setVehicleSpec(vehicle); }
  void initialize(std::int32_t) override;
  void elapse(const VehicleState& state, const Handles& returned) override;
  void setPower(std::int32_t notch) override { shadow_->setPower(notch); }
  void setBrake(std::int32_t notch) override { shadow_->setBrake(notch); }
  void setReverser(std::int32_t position) override { shadow_->setReverser(position); }
  void keyDown(std::int32_t key) override { shadow_->keyDown(key); }
  void keyUp(std::int32_t key) override { shadow_->keyUp(key); }
  void setSignal(std::int32_t aspect) override { shadow_->setSignal(aspect); }
  void setBeaconData(const BeaconData& beacon) override { shadow_->setBeaconData(beacon); }

  // One value per Elapse, km/h: the lowest brake curve of the first
  // channel's slots in use while pattern mode supervises the train; NaN in
  // other frames and from the first frame the copy disagreed.
  const std::vector<float>& curve() const { return curve_; }
  // The first Elapse (0-based) whose notches differed; -1 when none did.
  std::int64_t disagreedAt() const { return disagreedAt_; }

 private:
  std::unique_ptr<Boundary> shadow_;
  std::array<std::int32_t, 256> panel_{};
  std::array<std::int32_t, 32> sound_{};
  std::vector<float> curve_;
  std::int64_t disagreedAt_ = -1;
};

}  // namespace cabguard::sim
