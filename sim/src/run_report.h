// The header of a report: the scenario or the recorded drive, the settings
// laid beside the plug-in, what the summary says, the interventions.
#pragma once

#include <string>

#include "drive_log.h"
#include "plugin_host.h"
#include "report_data.h"
#include "scenario.h"
#include "summary.h"

namespace cabguard::sim {

// Fills everything but the frames and route calls, which a ReportRecorder
// collects during the run. source names the scenario as the user gave it.
void describeRun(ReportData& report, const Scenario& scenario, const std::string& source,
                 const PluginSetup& setup, const Summary& summary);

// The same for a drive recorded in the simulator, once its frames and route
// calls are collected: there is no scenario, so no signals or marks, no
// expectations and no verdict; the permitted speed is what the beacons the
// plug-in received announce, from where the train passed them; the remarks
// say how the replay compared with what the simulator got.
void describeDrive(ReportData& report, const DriveLog& log, const DriveReplay& replay,
                   const std::string& source, const PluginSetup& setup, const Summary& summary);

// The remark on the replay, in one line.
std::string replayRemark(const DriveReplay& replay, const std::string& source);

}  // namespace cabguard::sim
