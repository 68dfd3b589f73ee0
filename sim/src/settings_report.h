// What the plug-in makes of a pair of settings files, key by key, and every
// slip an author would want to hear about, each with its file and line. The
// values come from the plug-in's own settings code; this only explains them.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cabguard::sim {

enum class SettingOrigin {
  File,      // the value written in the file
  Missing,   // the default: no file, section or key
  Empty,     // the default: an integer key with an empty value
  Replaced,  // the default: the fail-safe rule refused the value read
};

struct SettingRow {
  std::string file;  // "ZEMKA.ini" or "TOVRIK.ini"
  std::string section;
  std::string key;
  std::string text;   // as the plug-in reads it: cut to its buffer, the default when missing
  std::string value;  // the value it uses, as text
  double number = 0.0;
  std::string defaultValue;
  SettingOrigin origin = SettingOrigin::Missing;
  int line = 0;  // where the key stands, 0 when it does not
  std::string note;
};

struct SettingsFileState {
  std::string name;                           // "ZEMKA.ini" or "TOVRIK.ini"
  std::optional<std::filesystem::path> path;  // where it was looked for
  bool read = false;                          // the plug-in reads it
};

struct SettingsProblem {
  std::filesystem::path file;
  int line = 0;  // 0: the file as a whole
  std::string what;
};

struct SettingsReport {
  std::array<SettingsFileState, 2> files;
  std::vector<SettingRow> rows;  // ZEMKA.ini's keys, then TOVRIK.ini's, in the table's order
  std::vector<SettingsProblem> problems;
};

// Either path may be absent (no such file to read: every key its default).
SettingsReport inspectSettings(const std::optional<std::filesystem::path>& zemka,
                               const std::optional<std::filesystem::path>& tovrik);

// The full report of cabguard-sim settings, ending with the problem count.
void printSettingsReport(std::ostream& out, const SettingsReport& report);

// One problem as cabguard-sim settings prints it: "FILE:LINE: what", with
// marker (such as "warning: ") after the place.
std::string settingsProblemLine(const SettingsProblem& p, const std::string& marker = "");

// The command line of cabguard-sim settings that shows these files in full.
std::string settingsCommandFor(const SettingsReport& report);

// The settings problems a run found, in its summary: one line each, the
// first few of many, and where to see them all.
void printSettingsProblems(std::ostream& out, const SettingsReport& report);

// The few lines of a run's summary: the files found and each value that is
// not the default, or that the fail-safe rule replaced. where says how each
// file was found ("beside the scenario", or the path as given), so that the
// summary reads the same wherever the scenario lies.
void printSettingsInUse(std::ostream& out, const SettingsReport& report,
                        const std::array<std::string, 2>& where);

}  // namespace cabguard::sim
