// The header of a scenario run's report: the scenario, the settings laid
// beside the plug-in, what the summary says, the interventions.
#pragma once

#include <string>

#include "plugin_host.h"
#include "report_data.h"
#include "scenario.h"
#include "summary.h"

namespace cabguard::sim {

// Fills everything but the frames and route calls, which a ReportRecorder
// collects during the run. source names the scenario as the user gave it.
void describeRun(ReportData& report, const Scenario& scenario, const std::string& source,
                 const PluginSetup& setup, const Summary& summary);

}  // namespace cabguard::sim
