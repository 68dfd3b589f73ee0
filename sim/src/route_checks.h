// Checks of a route against what the plug-in will make of it: beacons placed
// too late for the braking curves, things the train never reaches or the
// plug-in ignores, section mode without what it needs, and slips in the file
// itself (duplicate keys are found by the reader). Every finding is a warning: the run still works,
// but the author probably meant something else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"
#include "plugin_settings.h"
#include "scenario.h"

namespace cabguard::sim {

// What a pattern beacon sets up: a target speed at a distance ahead of the
// beacon, with the gradient that lowers the curve's deceleration.
struct PatternTarget {
  double speed = 0.0;      // km/h the slot allows from its target point on
  double distance = 0.0;   // metres from the beacon to the target point
  double gradient = 0.0;   // as the slot holds it
  bool emergency = false;  // a stop within 100 m: the emergency brake at once
};

// The target a pattern beacon announces with these fields, as the plug-in
// decodes them; none for a beacon that sets no supervised target (a release,
// a proceed aspect, a section beacon).
std::optional<PatternTarget> patternTarget(std::int32_t type, std::int32_t aspect, float distance,
                                           std::int32_t data, double patternSpeed);

// How far before the target point a train running at speed first reaches the
// pattern brake curve, in metres; 0 when it never needs to brake for it, NaN
// when the curve is no number (the gradient leaves no deceleration).
double patternBrakingDistance(double speed, const PatternTarget& target,
                              const PluginSettings& settings);

// The fastest a train is expected to pass a position: the highest speed the
// driver's profile asks for from the start up to there, and never above the
// pattern line speed, where the protection brakes anyway.
double approachSpeed(const Scenario& scenario, double position, double lineSpeed);

// Every warning about the scenario's route, vehicle and driver.
std::vector<Problem> checkRoute(const Scenario& scenario, const PluginSettings& settings);

}  // namespace cabguard::sim
