// A simple driver: follows the target speed of the profile, brakes ahead of
// reductions at a comfortable rate, holds the train at a stop, and leaves the
// power off while the protection intervenes and for a while after. A train
// that the protection has braked to a stand stays held until resume().
#pragma once

#include <cstdint>

#include "physics.h"
#include "scenario.h"

namespace cabguard::sim {

// The profile's target at a position, lowered where a later, lower step must
// be reached at the comfortable deceleration.
double targetSpeed(const Driver& driver, double position);

class DriverModel {
 public:
  DriverModel(const Driver& driver, const Vehicle& vehicle) : driver_(driver), vehicle_(vehicle) {}

  // The brake and power notches for this frame. intervening says whether the
  // last frame's returned notches overrode the driver's.
  Notches decide(const TrainState& train, double time, bool intervening, Notches current);
  void resume() { held_ = false; }
  bool held() const { return held_; }

 private:
  const Driver& driver_;
  const Vehicle& vehicle_;
  double powerBlockedUntil_ = -1.0;
  bool braking_ = false;  // the protection has braked the moving train
  bool held_ = false;
};

}  // namespace cabguard::sim
