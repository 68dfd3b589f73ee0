// A scenario: the vehicle, the route with its beacons and signals, the driver
// and when the run ends. Read from JSON by scenario_reader.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "expectations.h"
#include "inline_settings.h"

namespace cabguard::sim {

struct Vehicle {
  std::int32_t brakeNotches = 8;
  std::vector<double> brakeDecelerations;  // km/h/s for notch 1 .. brakeNotches
  double emergencyDeceleration = 0.0;      // km/h/s
  std::vector<double> powerAccelerations;  // km/h/s for power notch 1 .. n
  // Running resistance as a deceleration: a + b |v| + c v^2 km/h/s, v in km/h.
  double resistanceConstant = 0.0;
  double resistanceLinear = 0.0;
  double resistanceQuadratic = 0.0;
};

struct Beacon {
  double position = 0.0;  // metres along the route where the train passes it
  std::int32_t type = 0;
  // Not given: the aspect of the signal the beacon belongs to (the next one
  // beyond it) and the distance to that signal, as a host fills them in.
  std::optional<std::int32_t> aspect;
  std::optional<float> distance;
  std::int32_t data = 0;
  std::string pointer;  // where it stands in the file, for messages
};

struct AspectChange {
  double time = 0.0;  // seconds of simulated time
  std::int32_t aspect = 0;
};

struct Signal {
  double position = 0.0;
  std::vector<AspectChange> aspects;  // sorted by time; the first is at time 0
  std::string label;
  std::string pointer;  // where it stands in the file, for messages
};

struct Mark {
  double position = 0.0;
  std::string label;
  std::string pointer;
};

struct Route {
  double startPosition = 0.0;
  std::vector<Beacon> beacons;  // sorted by position, file order among equals
  std::vector<Signal> signals;  // sorted by position
  std::vector<Mark> marks;
};

struct ProfileStep {
  double from = 0.0;   // metres
  double speed = 0.0;  // km/h
};

// A scripted action, at a time or when the train reaches a position.
struct DriverEvent {
  std::optional<double> time;
  std::optional<double> position;
  std::optional<std::int32_t> brake;
  std::optional<std::int32_t> power;
  std::optional<std::int32_t> reverser;
  std::optional<std::int32_t> keyDown;
  std::optional<std::int32_t> keyUp;
  std::optional<std::int32_t> press;  // key down now, up after hold seconds
  double hold = 0.0;                  // 0: released before the next frame
  std::optional<bool> automatic;      // hand the notches back to (or take from) the model
  std::string pointer;
};

// From a position on, a driver who ignores the protection: the train is put at
// a speed there, the driver holds it with power until the protection first
// intervenes, then leaves the power off and the brake released for good, and
// presses no key (no scripted event fires any more). What the plug-in holds
// at that point is what the run up to it gave it.
struct IgnoringDriver {
  double from = 0.0;   // metres
  double speed = 0.0;  // km/h
};

struct Driver {
  std::int32_t reverser = 1;
  std::vector<ProfileStep> profile;  // sorted by position
  double comfortDeceleration = 2.0;  // km/h/s the driver plans reductions with
  double recovery = 3.0;             // seconds without power after an intervention
  bool automatic = true;             // the model drives until an event takes over
  std::int32_t initialBrake = 0;
  std::int32_t initialPower = 0;
  std::vector<DriverEvent> events;  // in file order
  std::optional<IgnoringDriver> ignoring;
};

struct EndCondition {
  double time = 0.0;                 // seconds; always ends the run
  std::optional<double> position;    // ends when the train reaches it
  std::optional<double> stoppedFor;  // ends when it has stood this long after moving
};

struct Scenario {
  std::filesystem::path file;
  std::string name;
  double framePeriod = 1.0 / 60.0;  // seconds
  double startTime = 0.0;           // host clock at the first frame, seconds
  Vehicle vehicle;
  Route route;
  Driver driver;
  EndCondition end;
  Expectations expect;
  std::vector<SettingsValue> settings;  // laid over the settings files
};

}  // namespace cabguard::sim
