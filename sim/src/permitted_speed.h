// The permitted speed along the route as far as the scenario tells it: the
// restrictions its beacons announce, from their start to the end the
// scenario gives (a length, a release, a later beacon for the same slot),
// and the signals that stay at stop. It is what an author expects the
// protection to enforce, drawn beside what it did.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "scenario.h"

namespace cabguard::sim {

struct SpeedLimit {
  double from = 0.0;  // metres
  double to = std::numeric_limits<double>::infinity();
  double speed = 0.0;  // km/h
  // Where the beacon that announces it lies; none for a signal at stop.
  std::optional<double> announcedAt;
};

// Every limit the scenario announces, in route order of their beacons.
std::vector<SpeedLimit> announcedLimits(const Scenario& scenario);

// The lowest limit in force over each stretch, stretches in route order;
// where no limit is in force there is no stretch. Limits without an end are
// cut at routeEnd.
std::vector<SpeedLimit> permittedSpeed(const std::vector<SpeedLimit>& limits, double routeEnd);

}  // namespace cabguard::sim
