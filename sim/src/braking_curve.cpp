/*
 * Runs a second Boundary on the same vehicle states and records one value per elapse call: the
 * lowest brake curve among the slots in force, or NaN when pattern mode is not active or ready.
 * Its handles are compared with the returned ones; from the first difference on only NaN is
 * recorded, as the shadow no longer follows the run. Call initialize before elapse.
 */
#include "braking_curve.h"

#include <algorithm>

#include "settings_source.h"

namespace cabguard::sim {

BrakingCurveMirror::BrakingCurveMirror(const std::filesystem::path& pluginFolder)
    : shadow_(std::make_unique<Boundary>()) {
  // Joining an empty path adds the trailing separator, so the directory string ends in one.
  const std::string dir = (pluginFolder / "").string();
  shadow_->setLibraryDirectory(dir.c_str());
}

void BrakingCurveMirror::initialize(std::int32_t) {
  shadow_->initialize(pluginSettingsSource());
}

void BrakingCurveMirror::elapse(const VehicleState& state, const Handles& returned) {
  const Handles h = shadow_->elapse(state, panel_.data(), sound_.data());
  // Keeps the first difference only. The size before push_back is the index of the current sample.
  if (disagreedAt_ < 0 &&
      (h.brake != returned.brake || h.power != returned.power || h.reverser != returned.reverser)) {
    disagreedAt_ = static_cast<std::int64_t>(curve_.size());
  }
  float value = std::numeric_limits<float>::quiet_NaN();
  const Controller& c = shadow_->controller;
  if (disagreedAt_ < 0 && c.activeMode == kPatternMode && c.patternReady[0]) {
    double lowest = std::numeric_limits<double>::infinity();
    // The slots pattern mode looks at: the line speed always, the others
    // while their restriction lasts.
    for (int s = 0; s < kSlots; ++s) {
      if (s != kLineSpeedSlot && c.slotLength[0][s] < 0.0) continue;
      lowest = std::min(lowest, c.slotBrakeCurve[0][s]);
    }
    if (lowest < std::numeric_limits<double>::infinity()) value = static_cast<float>(lowest);
  }
  curve_.push_back(value);
}

}  // namespace cabguard::sim
