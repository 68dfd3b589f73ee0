#include "driver.h"

#include <algorithm>
#include <cmath>

namespace cabguard::sim {
namespace {

// Speed band around the target in which the driver coasts, km/h. Narrower
// for a low target, down to none for a stop: a train coasting at a little
// over 0 km/h where resistance is low would never stand, and one standing
// a little short of its stop would stay there.
constexpr double kBand = 1.5;
// Below this the train stands, km/h.
constexpr double kStanding = 0.01;

}  // namespace

double targetSpeed(const Driver& driver, double position) {
  const auto& steps = driver.profile;
  if (steps.empty()) return 0.0;
  // The step in force: the last one from the second on whose start the train
  // has reached (the profile's starts increase), else the first.
  const auto next =
      std::upper_bound(steps.begin() + 1, steps.end(), position,
                       [](double at, const ProfileStep& step) { return !(step.from <= at); });
  const auto current = static_cast<std::size_t>(next - steps.begin()) - 1;
  double target = steps[current].speed;
  // v^2 = u^2 + 2 a s, in km/h and metres: 2 a s = 7.2 a[km/h/s] s[m].
  const double factor = 7.2 * driver.comfortDeceleration;
  for (std::size_t i = current + 1; i < steps.size(); ++i) {
    const double ahead = std::max(0.0, steps[i].from - position);
    // A step whose distance alone allows the target cannot lower it, and
    // every later step lies further ahead: the rest of a long profile is
    // not read in every frame.
    if (std::sqrt(factor * ahead) >= target) break;
    if (steps[i].speed >= target) continue;
    target = std::min(target, std::sqrt(steps[i].speed * steps[i].speed + factor * ahead));
  }
  return target;
}

Notches DriverModel::decide(const TrainState& train, double time, bool intervening,
                            Notches current) {
  if (intervening) powerBlockedUntil_ = time + driver_.recovery;
  const bool standing = std::fabs(train.speed) < kStanding;
  if (!intervening) {
    braking_ = false;
  } else if (!standing) {
    braking_ = true;
  } else if (braking_) {
    held_ = true;
  }
  if (held_) return {vehicle_.brakeNotches, 0, current.reverser};
  const auto powerNotches = static_cast<std::int32_t>(vehicle_.powerAccelerations.size());
  const double target = targetSpeed(driver_, train.position);
  // The profile is for forward running; the driver's speed is in the
  // reverser's direction.
  const double v = current.reverser < 0 ? -train.speed : train.speed;
  const double error = target - v;
  const double band = std::min(kBand, target / 2.0);

  Notches n = current;
  if (target <= 0.0 && std::fabs(train.speed) < 0.5) {
    n.brake = vehicle_.brakeNotches;  // hold the train at the stop
    n.power = 0;
  } else if (error > band) {
    n.brake = 0;
    const double share = std::min(1.0, error / 8.0);
    n.power =
        std::clamp(static_cast<std::int32_t>(std::ceil(share * powerNotches)), 1, powerNotches);
    // A notch that cannot overcome the running resistance would leave the
    // train standing short of a stop: take the next one that can.
    const double av = std::fabs(train.speed);
    const double resistance = vehicle_.resistanceConstant + vehicle_.resistanceLinear * av +
                              vehicle_.resistanceQuadratic * av * av;
    while (n.power < powerNotches &&
           vehicle_.powerAccelerations[static_cast<std::size_t>(n.power - 1)] <= resistance)
      ++n.power;
  } else if (error < -band) {
    n.power = 0;
    const double share = std::min(1.0, -error / 10.0);
    n.brake = std::clamp(static_cast<std::int32_t>(std::ceil(share * vehicle_.brakeNotches)), 1,
                         vehicle_.brakeNotches);
    // At least the rate that brings the train back onto the curve it planned
    // at the comfortable rate (v^2 falls in proportion to the distance): a
    // weaker notch stays above the curve and runs past a stop.
    const double needed = target > 0.0 ? driver_.comfortDeceleration * (v / target) * (v / target)
                                       : vehicle_.emergencyDeceleration;
    while (n.brake < vehicle_.brakeNotches && brakeDeceleration(vehicle_, n.brake) < needed)
      ++n.brake;
  } else {
    n.brake = 0;
    n.power = 0;
  }
  if (time < powerBlockedUntil_) n.power = 0;
  return n;
}

}  // namespace cabguard::sim
