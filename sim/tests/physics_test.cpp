/*
 * Checks the train's motion update, step(), against closed-form kinematics. The tests take the
 * small vehicle from testVehicle, some adding resistance, and compare speed and position after one
 * step or after the many equal frames of runFrames. Single steps last 1 s, so the change of speed
 * in km/h equals the acceleration in km/h/s.
 */
#include "physics.h"

#include <gtest/gtest.h>
#include <cmath>

namespace cabguard::sim {
namespace {

// Four service notches make brake notch 5 the emergency one. Resistance stays at its default, and
// the distances expected below hold only if that adds none.
Vehicle testVehicle() {
  Vehicle v;
  v.brakeNotches = 4;
  v.brakeDecelerations = {1.0, 2.0, 3.0, 3.6};
  v.emergencyDeceleration = 4.5;
  v.powerAccelerations = {1.0, 2.0};
  return v;
}

// Runs frames of dt until the train stands or maxSeconds pass.
TrainState runFrames(const Vehicle& v, TrainState s, Notches n, double dt, double seconds) {
  // Rounded, since a quotient such as 19 / (1/60) may fall just below 1140 and truncation would
  // lose a frame.
  const long frames = std::lround(seconds / dt);
  for (long i = 0; i < frames; ++i)
    s = step(v, s, n, dt);
  return s;
}

TEST(Physics, ConstantBrakingStopsAtTheKinematicDistance) {
  // 72 km/h at 3.6 km/h/s: 20 s and v^2 / (7.2 a) = 200 m.
  const Vehicle v = testVehicle();
  const double dt = 1.0 / 60.0;
  TrainState s{0.0, 72.0};
  const TrainState after19 = runFrames(v, s, {4, 0, 1}, dt, 19.0);
  EXPECT_NEAR(after19.speed, 3.6, 1e-9);
  // Runs 5 s past the stop, so the brake must also hold the train at exactly 0.
  s = runFrames(v, s, {4, 0, 1}, dt, 25.0);
  EXPECT_EQ(s.speed, 0.0);
  // Moving each frame at its first or last speed would miss by half a frame at 20 m/s, about 0.17
  // m, which this tolerance rejects.
  EXPECT_NEAR(s.position, 200.0, 0.05);
}

TEST(Physics, TractionFollowsThePowerNotchAndTheReverser) {
  const Vehicle v = testVehicle();
  const double dt = 0.01;
  // 2 km/h/s for 10 s: 20 km/h, and 1/2 a t^2 = 0.5 * 2/3.6 * 100 m.
  TrainState s = runFrames(v, {}, {0, 2, 1}, dt, 10.0);
  EXPECT_NEAR(s.speed, 20.0, 1e-9);
  EXPECT_NEAR(s.position, 100.0 / 3.6, 1e-9);
  // A power notch above the vehicle's range pulls as the highest one.
  EXPECT_EQ(step(v, {}, {0, 9, 1}, 1.0).speed, 2.0);
  // Backwards with the reverser at -1, nothing in neutral.
  s = runFrames(v, {}, {0, 1, -1}, dt, 5.0);
  EXPECT_NEAR(s.speed, -5.0, 1e-9);
  EXPECT_LT(s.position, 0.0);
  EXPECT_EQ(step(v, {}, {0, 2, 0}, 1.0).speed, 0.0);
}

TEST(Physics, BrakeAndResistanceOpposeMotionAndNeverReverseIt) {
  Vehicle v = testVehicle();
  v.resistanceConstant = 0.1;
  struct Case {
    const char* what;
    TrainState from;
    Notches notches;
    double dt;
    double speed;
  };
  // Resistance adds to the brake: notch 1 takes 1.0 + 0.1 = 1.1 and emergency 4.5 + 0.1 = 4.6,
  // while power notch 1 is left with 1.0 - 0.1 = 0.9. Full brake could take 3.7 from a speed of 1,
  // so there the result must end at 0 and not change sign.
  const Case cases[] = {
      {"standing, braked", {0.0, 0.0}, {4, 0, 1}, 1.0, 0.0},
      {"standing, coasting", {0.0, 0.0}, {0, 0, 1}, 1.0, 0.0},
      {"forward, brake larger than the speed", {0.0, 1.0}, {4, 0, 1}, 1.0, 0.0},
      {"backward, brake larger than the speed", {0.0, -1.0}, {4, 0, 1}, 1.0, 0.0},
      {"backward, braked", {0.0, -10.0}, {1, 0, 1}, 1.0, -10.0 + 1.1},
      {"power with the brake on: no traction", {0.0, 10.0}, {1, 2, 1}, 1.0, 10.0 - 1.1},
      {"emergency notch", {0.0, 50.0}, {5, 0, 1}, 1.0, 50.0 - 4.6},
      {"notch above the service range brakes as emergency",
       {0.0, 50.0},
       {7, 0, 1},
       1.0,
       50.0 - 4.6},
      {"traction against resistance", {0.0, 0.0}, {0, 1, 1}, 1.0, 0.9},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(step(v, c.from, c.notches, c.dt).speed, c.speed, 1e-12) << c.what;
  }
}

TEST(Physics, QuadraticResistanceSlowsAFastTrainMore) {
  Vehicle v = testVehicle();
  v.resistanceQuadratic = 0.0001;  // 1 km/h/s at 100 km/h
  EXPECT_NEAR(step(v, {0.0, 100.0}, {0, 0, 1}, 1.0).speed, 99.0, 1e-12);
  EXPECT_NEAR(step(v, {0.0, 50.0}, {0, 0, 1}, 1.0).speed, 49.75, 1e-12);
  // The square loses the sign of the speed, so running backwards shows that the resistance still
  // acts against the motion.
  EXPECT_NEAR(step(v, {0.0, -100.0}, {0, 0, 1}, 1.0).speed, -99.0, 1e-12);
}

}  // namespace
}  // namespace cabguard::sim
