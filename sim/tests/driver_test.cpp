#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace cabguard::sim {
namespace {

// The driver's target by its definition: the step in force, lowered by every
// later, lower step reached at the comfortable deceleration, each step read.
double targetByDefinition(const Driver& driver, double position) {
  const auto& steps = driver.profile;
  if (steps.empty()) return 0.0;
  std::size_t current = 0;
  while (current + 1 < steps.size() && steps[current + 1].from <= position)
    ++current;
  double target = steps[current].speed;
  const double factor = 7.2 * driver.comfortDeceleration;
  for (std::size_t i = current + 1; i < steps.size(); ++i) {
    if (steps[i].speed >= target) continue;
    const double ahead = std::max(0.0, steps[i].from - position);
    target = std::min(target, std::sqrt(steps[i].speed * steps[i].speed + factor * ahead));
  }
  return target;
}

TEST(DriverTarget, ReductionAheadLowersTheTargetAtTheComfortableRate) {
  Driver d;
  d.comfortDeceleration = 2.0;  // 14.4 km^2/h^2 per metre
  d.profile = {{0.0, 90.0}, {1000.0, 40.0}, {2000.0, 0.0}, {2500.0, 120.0}};
  struct Case {
    double position;
    double target;
  };
  const Case cases[] = {
      {-50.0, 90.0},                                   // before the first step: the first
      {0.0, 90.0},                                     // far from the reduction
      {900.0, std::sqrt(40.0 * 40.0 + 14.4 * 100.0)},  // braking towards 40
      {1000.0, 40.0},                                  // at the step
      {1950.0, std::sqrt(14.4 * 50.0)},                // towards the stop
      {2000.0, 0.0},
      {2600.0, 120.0},  // past the last step
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(targetSpeed(d, c.position), c.target) << c.position;
  EXPECT_EQ(targetSpeed(Driver{}, 10.0), 0.0) << "no profile";
}

// Long profiles of random steps (stops, repeated speeds, steps metres
// apart), every kind of position and a range of comfortable rates: the same
// bits as the definition, which reads every step.
TEST(DriverTarget, LeavingOutFarStepsGivesTheSameBits) {
  std::mt19937 rng(20261218);
  std::uniform_real_distribution<double> gap(0.001, 3000.0);
  std::uniform_int_distribution<int> speed(0, 16);
  std::uniform_real_distribution<double> rate(0.05, 10.0);
  for (int profile = 0; profile < 200; ++profile) {
    Driver d;
    d.comfortDeceleration = profile % 10 == 0 ? 10.0 : rate(rng);
    double from = -1000.0;
    const int steps = 1 + profile % 150;
    for (int i = 0; i < steps; ++i) {
      from += gap(rng);
      d.profile.push_back({from, speed(rng) * 10.0 + (i % 3 == 0 ? 0.25 : 0.0)});
    }
    std::uniform_real_distribution<double> where(-2000.0, from + 2000.0);
    for (int k = 0; k < 500; ++k) {
      const double at = k < 3 * steps
                            ? d.profile[static_cast<std::size_t>(k / 3)].from + (k % 3 - 1) * 1e-9
                            : where(rng);
      const double expected = targetByDefinition(d, at);
      const double got = targetSpeed(d, at);
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
          << "profile " << profile << " at " << at << ": " << got << " instead of " << expected;
    }
  }
}

// A stop in the profile is reached and held within a few metres, whatever
// the running resistance (none at all included) and however gently the
// driver plans the reduction.
TEST(DriverModel, StopsAtAZeroTargetWhateverTheResistance) {
  struct Case {
    double constant, quadratic, comfort;
  };
  const Case cases[] = {
      {0.0, 0.0, 2.0},    {0.0, 0.0, 0.05}, {0.03, 0.000015, 2.0},
      {0.8, 0.0005, 0.2}, {1.0, 0.0, 0.05},
  };
  for (const Case& c : cases) {
    Vehicle vehicle;
    vehicle.brakeNotches = 8;
    for (int i = 1; i <= 8; ++i)
      vehicle.brakeDecelerations.push_back(0.4 * i);
    vehicle.emergencyDeceleration = 4.5;
    vehicle.powerAccelerations = {0.5, 1.0, 1.5, 2.0};
    vehicle.resistanceConstant = c.constant;
    vehicle.resistanceQuadratic = c.quadratic;
    Driver driver;
    driver.comfortDeceleration = c.comfort;
    driver.profile = {{0.0, 40.0}, {800.0, 0.0}};
    DriverModel model(driver, vehicle);
    TrainState train;
    Notches notches{0, 0, 1};
    const double dt = 1.0 / 60.0;
    double stoodFor = 0.0;
    for (double t = 0.0; t < 3600.0 && stoodFor < 30.0; t += dt) {
      notches = model.decide(train, t, false, notches);
      train = step(vehicle, train, notches, dt);
      stoodFor = train.speed == 0.0 ? stoodFor + dt : 0.0;
    }
    EXPECT_GE(stoodFor, 30.0) << "resistance " << c.constant << ", comfort " << c.comfort
                              << ": still moving at " << train.speed << " km/h at "
                              << train.position << " m";
    EXPECT_NEAR(train.position, 800.0, 3.0)
        << "resistance " << c.constant << ", comfort " << c.comfort;
  }
}

}  // namespace
}  // namespace cabguard::sim
