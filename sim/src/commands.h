// The commands of cabguard-sim: run (one scenario or a batch), sweep,
// validate, settings, report (a recorded drive), encode, decode. Output goes
// to the given streams so that tests can run them in-process.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plugin_folder.h"
#include "scenario.h"
#include "summary.h"
#include "verdict.h"

namespace cabguard::sim {

// The exit statuses, one meaning each for every command. A count of
// problems goes in the output, never in the status.
inline constexpr int kExitOk = 0;        // done: PASS, or nothing found
inline constexpr int kExitFailed = 1;    // the command could not finish
inline constexpr int kExitBadInput = 2;  // bad command line or input
inline constexpr int kExitFail = 3;      // FAIL, or validate and settings found problems

// The table above as --help shows it.
inline constexpr const char* kExitStatusHelp =
    "Exit status (every command):\n"
    "  0  success: PASS, or no problem found\n"
    "  1  could not finish (an output could not be written, the plug-in failed)\n"
    "  2  bad input or usage (command line, scenario, library, settings file, log)\n"
    "  3  FAIL: an expectation broke, or validate or settings found problems\n";

struct RunOptions {
  std::filesystem::path scenario;
  std::filesystem::path library;
  std::optional<std::filesystem::path> zemka;
  std::optional<std::filesystem::path> tovrik;
  std::optional<std::filesystem::path> settingsDir;
  std::optional<std::filesystem::path> trace;
  std::optional<std::filesystem::path> plot;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> report;  // the HTML report
  std::optional<std::filesystem::path>
      outputDir;  // trace, plot and report named after the scenario
  bool quiet = false;
  // Watch the run's frames as well (an audit's measurements); not owned.
  std::vector<FrameObserver*> observers;
};

// The settings files a command reads: --zemka and --tovrik, else the ones in
// --settings-dir, else those in a command's own default folder.
struct SettingsOptions {
  std::optional<std::filesystem::path> zemka;
  std::optional<std::filesystem::path> tovrik;
  std::optional<std::filesystem::path> settingsDir;
};

// What one run came to, for a batch or a sweep to report.
struct RunReport {
  std::optional<Summary> summary;  // set once the run has been made
  Verdict verdict;
  std::vector<Margin> margins;
};

struct SweepOptions {
  RunOptions run;                   // the scenario, library, settings and output folder
  std::vector<std::string> varies;  // POINTER=FROM:TO:STEP
  unsigned jobs = 1;
};

int runCommand(const RunOptions& options, std::ostream& out, std::ostream& err);
// One scenario already read; options.scenario names its file (for the
// settings beside it and the output names).
int runScenarioWith(const Scenario& scenario, const RunOptions& options, std::ostream& out,
                    std::ostream& err, RunReport& report);
int batchCommand(const std::vector<std::filesystem::path>& inputs, const RunOptions& options,
                 unsigned jobs, std::ostream& out, std::ostream& err);
int sweepCommand(const SweepOptions& options, std::ostream& out, std::ostream& err);
// Every approach to every signal and restriction of the scenario's route;
// varies may be empty, the output folder is optional.
int auditCommand(const SweepOptions& options, std::ostream& out, std::ostream& err);
// The route is checked with the settings beside the scenario unless others
// are given.
std::filesystem::path defaultLibrary();
// The drive goes through library, in a private folder with the settings as
// run lays them.
int validateCommand(const std::filesystem::path& scenario, const SettingsOptions& settings,
                    std::ostream& out, const std::filesystem::path& library = defaultLibrary());

// The scenario's inline settings laid over the files that setup would copy;
// false (with the reason on err) when a file cannot be read.
bool layInlineSettings(const Scenario& scenario, host::PluginSetup& setup, std::ostream& err);

// The settings files as the plug-in reads them: --zemka and --tovrik, else
// those in --settings-dir, else those in the current folder. Returns
// kExitFail when it finds problems.
int settingsCommand(const SettingsOptions& settings, std::ostream& out);

// What cabguard-sim report draws: a drive recorded as a call log, made again
// on the library with the settings files found as a run finds them, beside
// the log unless given.
struct DriveReportOptions {
  std::filesystem::path log;  // "-" reads standard input
  std::filesystem::path library;
  SettingsOptions settings;
  std::optional<std::filesystem::path> output;  // default: the log's name with .html
  bool quiet = false;
};

int reportCommand(const DriveReportOptions& options, std::ostream& out, std::ostream& err);

// What the tool is and the three commands to start with, for one who
// double-clicked it.
std::string introduction();

// The whole command line; argv[0] is the program name.
int cliMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The plug-in library beside the program, used when no --library is given.
std::filesystem::path defaultLibrary();

}  // namespace cabguard::sim
