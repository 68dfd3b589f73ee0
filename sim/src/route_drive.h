// The checks only a drive can answer: the scenario driven through the
// plug-in, as run drives it, with the plug-in's core beside it receiving the
// same calls, so that every beacon the plug-in ignored can be told with the
// reason the core gives, and the section data, the mode entries, the stops
// and the pattern targets are seen as the plug-in sees them.
#pragma once

#include <string>
#include <vector>

#include "json_fields.h"
#include "plugin_host.h"
#include "plugin_settings.h"
#include "scenario.h"

namespace cabguard::sim {

struct DriveFindings {
  std::vector<Problem> warnings;
  std::string error;  // set when the drive could not be made
  std::int64_t frames = 0;
  double endPosition = 0.0;
  // The loaded library returned other notches than the core in the frame
  // at this time (s): the reasons may then be off; negative when they agreed.
  double disagreedAt = -1.0;
  // The settings as the plug-in's core read them in the drive's folder
  // (the files and the scenario's inline settings, as run lays them).
  PluginSettings settings;
};

DriveFindings driveChecks(const Scenario& scenario, const PluginSetup& setup);

}  // namespace cabguard::sim
