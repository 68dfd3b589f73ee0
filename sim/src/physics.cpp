/*
 * Computes one time step of the motion: traction changes the speed first, then brake and running
 * resistance take speed off down to zero, and the position follows from the old and new speeds.
 */
#include "physics.h"

#include <algorithm>
#include <cmath>

namespace cabguard::sim {

double brakeDeceleration(const Vehicle& vehicle, std::int32_t brake) {
  if (brake <= 0) return 0.0;
  if (brake > vehicle.brakeNotches) return vehicle.emergencyDeceleration;
  // Notch 1 is entry 0. With 5 service notches, 3 reads entry 2 and 6 has already returned the
  // emergency figure.
  return vehicle.brakeDecelerations[static_cast<std::size_t>(brake - 1)];
}

TrainState step(const Vehicle& vehicle, const TrainState& state, const Notches& notches,
                double dt) {
  double traction = 0.0;
  const auto powerNotches = static_cast<std::int32_t>(vehicle.powerAccelerations.size());
  if (notches.brake <= 0 && notches.power > 0 && notches.reverser != 0 && powerNotches > 0) {
    const std::int32_t p = std::min(notches.power, powerNotches);
    traction = vehicle.powerAccelerations[static_cast<std::size_t>(p - 1)] *
               (notches.reverser > 0 ? 1.0 : -1.0);
  }
  const double v = state.speed;
  const double av = std::fabs(v);
  const double opposing = brakeDeceleration(vehicle, notches.brake) + vehicle.resistanceConstant +
                          vehicle.resistanceLinear * av + vehicle.resistanceQuadratic * av * av;

  double next = v + traction * dt;
  // Opposing forces act against the direction of motion (or of the pull when
  // starting from rest) and stop at zero.
  if (next > 0.0) {
    // From rest with traction 2, opposing 3 and dt 0.1, next is 0.2 and then max(0, -0.1) = 0, so
    // the train stays put.
    next = std::max(0.0, next - opposing * dt);
  } else if (next < 0.0) {
    next = std::min(0.0, next + opposing * dt);
  }
  TrainState out;
  out.speed = next;
  // Dividing by 3.6 turns km/h into m/s: a steady 36 km/h over 0.1 s adds 1 m.
  out.position = state.position + (v + next) / 2.0 / 3.6 * dt;
  return out;
}

}  // namespace cabguard::sim
