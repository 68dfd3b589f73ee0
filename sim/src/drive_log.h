// A drive recorded as a call log (by the recorder in the simulator, or by
// cabguard-sim run --record), made again on the plug-in and seen frame by
// frame as the emulator's own runs are seen, so that the summary, the causes
// and the report read a real drive as they read a scenario run.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "call_log.h"
#include "plugin_library.h"
#include "simulation.h"

namespace cabguard::sim {

struct DriveLog {
  std::vector<host::Call> calls;
  std::int64_t elapses = 0;
  // The first SetVehicleSpec's count; what the report assumes without one.
  std::int32_t brakeNotches = 8;
  // The mean time between frames the host's clock shows, seconds.
  double framePeriod = 1.0 / 60.0;
};

struct DriveLogRead {
  std::optional<DriveLog> log;
  std::string problem;  // "drive.log:12: unknown call 'Elaps'", when no log
};

// Reads the whole log; source names it in the problem. A log without an
// Elapse has no drive in it and is refused.
DriveLogRead readDriveLog(std::istream& in, const std::string& source);

// Makes the log's calls on the plug-in and hands each frame and each beacon
// or aspect to the observers. A frame's time is the host's clock since the
// first Elapse, its position the location the host passed; a beacon or an
// aspect is placed at the frame that follows it, where the plug-in first
// acts on it. Returns the number of frames.
std::int64_t replayDrive(const DriveLog& log, const host::PluginExports& exports,
                         const std::vector<FrameObserver*>& observers);

}  // namespace cabguard::sim
