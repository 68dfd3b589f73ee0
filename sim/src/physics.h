// The train's motion from the notches the plug-in returned, one frame at a
// time. Deterministic: the same notches give the same motion, bit for bit.
#pragma once

#include <cstdint>

#include "scenario.h"

namespace cabguard::sim {

struct TrainState {
  double position = 0.0;  // metres
  double speed = 0.0;     // km/h, negative when running backwards
};

struct Notches {
  std::int32_t brake = 0;
  std::int32_t power = 0;
  std::int32_t reverser = 0;
};

// The deceleration of a brake notch: 0 when released, the emergency figure
// for the emergency notch and anything above the service range.
double brakeDeceleration(const Vehicle& vehicle, std::int32_t brake);

// Advances the train by dt seconds. Traction (power with the brake released)
// pulls in the reverser's direction; the brake and the running resistance
// oppose the motion and never reverse it. Speed changes by the acceleration
// times dt, the position by the mean of the two speeds times dt.
TrainState step(const Vehicle& vehicle, const TrainState& state, const Notches& notches, double dt);

}  // namespace cabguard::sim
