// What cabguard-sim needs from the operating system besides its temporary
// files (temporary.h): a terminal test and running gnuplot.
// platform_posix.cpp for Linux, platform_win32.cpp for Windows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cabguard::sim::platform {

bool stderrIsTerminal();

// This process's id, and whether a process of that id still runs (true
// when that cannot be told, so that nothing of a living run is touched).
unsigned long currentProcessId();
bool processRunning(unsigned long id);

// A real folder (no link, no junction) that the user running this owns.
bool ownFolder(const std::filesystem::path& folder);

// Started by double-click: the console window is this program's own and
// closes as it ends.
bool consoleIsOwn();
// Waits until a key is pressed at the console.
void waitForKey();

// The program of that name found in a folder of PATH (never the current
// folder); empty when there is none. On Windows the name gets ".exe".
std::filesystem::path findOnPath(const std::string& name);

// Runs program with args, with no input and both outputs going to log,
// tracked as the run's child process while it runs. Returns its exit
// status, or -1 when it could not be started or was lost.
int runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& log);

}  // namespace cabguard::sim::platform
