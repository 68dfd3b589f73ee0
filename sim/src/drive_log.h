// A drive recorded as a call log (by the recorder in the simulator, or by
// cabguard-sim run --record), made again on the plug-in and seen frame by
// frame as the emulator's own runs are seen, so that the summary, the causes
// and the report read a real drive as they read a scenario run.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "call_log.h"
#include "plugin_library.h"
#include "results_line.h"
#include "settings_record.h"
#include "settings_replay.h"
#include "simulation.h"

namespace cabguard::sim {

// What the recording host says one Elapse gave it, from the log's results
// lines: its own changes to the arrays before the call, and the handles and
// the changes after it.
struct RecordedFrame {
  bool recorded = false;     // false: no results line after this Elapse
  host::ResultsLine before;  // "#<", possibly empty
  host::ResultsLine after;   // "#= E"
};

// A run from an Initialize (the first drive also holds the calls before
// it), with the settings files the log recorded for that Initialize.
struct DriveStart {
  std::size_t call = 0;  // the drive's first call
  long line = 0;         // the line of its Initialize; 0 for a log without one
  std::vector<host::SettingsFileRecord> settings;  // empty: none recorded
};

struct DriveLog {
  std::vector<host::Call> calls;
  // At least one; a new one at every Initialize after the first.
  std::vector<DriveStart> drives;
  bool settingsRecorded = false;
  std::optional<std::string> pluginVersion;  // the recorded plug-in's build
  std::vector<long> elapseLines;             // the line of each Elapse, for messages
  // One per Elapse when the log carries results lines; empty otherwise.
  std::vector<RecordedFrame> recorded;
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

// Reads the whole log, results lines included; source names it in the
// problem. A log without an Elapse has no drive in it and is refused, as is a
// malformed results line or one that follows no call of its kind.
DriveLogRead readDriveLog(std::istream& in, const std::string& source);

// How the replay of one drive compared with what the recording host got.
struct DriveReplay {
  std::int64_t frames = 0;
  std::int64_t checked = 0;    // frames with a results line
  std::int64_t differing = 0;  // of those, the ones the replay does not give
  // The first of them: its time, the line of its Elapse, and what differs
  // ("brake recorded 4, replayed 0; panel[74] recorded 90, replayed 100").
  double firstTime = 0.0;
  long firstLine = 0;
  std::string firstDifference;
};

// Makes the log's calls on the plug-in and hands each frame and each beacon
// or aspect to the observers. A frame's time is the host's clock since the
// first Elapse, its position the location the host passed; a beacon or an
// aspect is placed at the frame that follows it, where the plug-in first
// acts on it. Where the log records what the host got, that is what the
// frame shows, and the replay is compared with it on the handles and on the
// panel and sound elements the plug-in writes.
// Each drive is replayed in turn, with its own observers (observersOf(k)
// for drive k), its time counted from its own first frame, and, when
// settings is set, the files recorded for its Initialize laid first.
// Returns one comparison per drive; error is set when the settings could not
// be laid.
std::vector<DriveReplay> replayDrives(
    const DriveLog& log, const host::PluginExports& exports,
    const std::function<std::vector<FrameObserver*>(std::size_t)>& observersOf,
    host::SettingsReplay* settings, std::string& error);

}  // namespace cabguard::sim
