// What a scenario expects of its run: the verdict's inputs. All optional;
// a signal passed while it shows aspect 0 fails the run unless allowed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json_fields.h"

namespace cabguard::sim {

struct Route;

struct StopBefore {
  double position = 0.0;  // the train's front must not pass it
  std::string label;
};

struct ExpectedLimit {
  double from = 0.0;  // metres
  double to = 0.0;
  double speed = 0.0;      // km/h
  double tolerance = 0.0;  // km/h above speed still kept to
};

struct StandRange {
  double from = 0.0;
  double to = 0.0;
};

struct Expectations {
  std::vector<std::string> passAtStop;  // labels of signals the train may pass at aspect 0
  std::vector<StopBefore> stopBefore;
  std::vector<ExpectedLimit> limits;
  std::optional<int> interventionsAtLeast;
  std::optional<int> interventionsAtMost;
  std::optional<StandRange> stands;
};

// Reads the "expect" object; labels in pass_at_stop must name signals of route.
void readExpectations(const Json& json, const std::string& pointer, const Route& route,
                      Expectations& expect, std::vector<Problem>& problems);

}  // namespace cabguard::sim
