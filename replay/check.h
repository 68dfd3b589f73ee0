// cabguard-replay --check: replays a recorded call log and compares every
// frame's outputs with the results lines the recording host wrote.
#pragma once

#include <istream>

#include <string>

#include "plugin_library.h"
#include "settings_replay.h"

namespace cabguard::replay {

// Exit statuses of a check, as cabguard-sim's: all recorded results agree;
// the report could not be written; the log has no results lines or cannot
// be read; an output differs (the check's FAIL).
inline constexpr int kCheckAgrees = 0;
inline constexpr int kCheckUnfinished = 1;
inline constexpr int kCheckBadLog = 2;
inline constexpr int kCheckDiffers = 3;

// Makes the calls of the log on the plug-in, with the settings laid before
// each Initialize; on the first frame whose outputs differ prints its drive
// (the run from an Initialize) and frame and every element that differs, and
// stops. source names the log in the messages; version is the build of the
// plug-in replayed, compared with the one the log names.
int checkRecording(const host::PluginExports& exports, std::istream& in, const char* source,
                   host::SettingsReplay& settings, const std::string& version);

}  // namespace cabguard::replay
