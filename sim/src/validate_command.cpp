// cabguard-sim validate: every problem of a scenario, what each beacon's data
// word will tell the plug-in, and the route's warnings. Errors stop a run;
// warnings do not. Either found gives FAIL's status; a file the command was
// told to read that is not there is bad input.
#include <cstdio>
#include <sstream>
#include <system_error>

#include "beacon_codec.h"
#include "commands.h"
#include "plugin_settings.h"
#include "route_checks.h"
#include "route_drive.h"
#include "scenario_reader.h"
#include "scenario_schema.h"
#include "settings_report.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace {

std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int finish(std::ostream& out, std::size_t errors, std::size_t warnings, bool badInput) {
  const std::size_t total = errors + warnings;
  out << countText(total, "problem", "problems");
  if (total > 0) {
    out << " (" << countText(errors, "error", "errors") << ", "
        << countText(warnings, "warning", "warnings") << ")";
  }
  out << "\n";
  if (badInput) return kExitBadInput;
  return total > 0 ? kExitFail : kExitOk;
}

void settingsLine(std::ostream& out, const char* name,
                  const std::optional<std::filesystem::path>& f) {
  out << "  " << name << ": " << (f ? host::utf8Of(*f) : std::string("none, the defaults")) << "\n";
}

// The scenario through the plug-in, as run drives it: its summary line (or
// why it could not be made) on out, the number of errors, and the settings
// the drive used when it was made.
std::size_t drive(const Scenario& s, const std::optional<std::filesystem::path>& zemka,
                  const std::optional<std::filesystem::path>& tovrik,
                  const std::filesystem::path& library, std::ostream& out,
                  std::vector<Problem>& warnings, std::optional<PluginSettings>& used,
                  bool& badInput) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) {
    out << host::utf8Of(library) << ": no such plug-in library, so the route is not driven\n";
    badInput = true;
    return 1;
  }
  host::PluginSetup setup;
  setup.library = library;
  setup.zemka = zemka;
  setup.tovrik = tovrik;
  std::ostringstream err;
  if (!layInlineSettings(s, setup, err)) {
    out << err.str();
    return 1;
  }
  const DriveFindings found = driveChecks(s, setup);
  if (!found.error.empty()) {
    out << "cannot drive the route: " << found.error << "\n";
    return 1;
  }
  char line[160];
  std::snprintf(line, sizeof line, "  drive: %lld frames through the plug-in, to %.1f m\n",
                static_cast<long long>(found.frames), found.endPosition);
  out << line;
  if (found.disagreedAt >= 0.0) {
    std::snprintf(line, sizeof line,
                  "the plug-in returned other notches than this tool's own core from %.3f s on: "
                  "it is another version, so the reasons below may be off",
                  found.disagreedAt);
    warnings.push_back({host::utf8Of(library), line});
  }
  warnings.insert(warnings.end(), found.warnings.begin(), found.warnings.end());
  used = found.settings;
  return 0;
}

}  // namespace

int validateCommand(const std::filesystem::path& file, const SettingsOptions& options,
                    std::ostream& out, const std::filesystem::path& library) {
  std::error_code ec;
  bool badInput = !readsStandardInput(file) && !std::filesystem::is_regular_file(file, ec);
  ScenarioRead read = readScenario(file);
  if (read.scenario) {
    // The schema reads what the reader accepted a second time.
    read.problems = schemaProblems(read.document);
    if (!read.problems.empty()) read.scenario.reset();
  }
  std::size_t errors = read.problems.size();
  for (const Problem& p : read.problems)
    out << formatProblem(file, p) << "\n";
  std::vector<Problem> warnings = read.warnings;

  const auto zemka =
      findSettingsFile(options.zemka, options.settingsDir, file.parent_path(), "ZEMKA.ini");
  const auto tovrik =
      findSettingsFile(options.tovrik, options.settingsDir, file.parent_path(), "TOVRIK.ini");
  for (const auto& f : {zemka, tovrik}) {
    if (f && !std::filesystem::is_regular_file(*f, ec)) {
      out << host::utf8Of(*f) << ": no such settings file\n";
      ++errors;
      badInput = true;
    }
  }
  if (options.settingsDir && !std::filesystem::is_directory(*options.settingsDir, ec)) {
    out << host::utf8Of(*options.settingsDir) << ": no such folder\n";
    ++errors;
    badInput = true;
  }

  if (read.scenario) {
    const Scenario& s = *read.scenario;
    // The drive first: the checks then use the settings it read, the
    // scenario's inline settings included, as run would.
    std::ostringstream driven;
    std::vector<Problem> found;
    std::optional<PluginSettings> used;
    if (errors == 0) errors += drive(s, zemka, tovrik, library, driven, found, used, badInput);
    const PluginSettings settings = used ? *used : readPluginSettings(zemka, tovrik);
    out << displayName(file) << ": scenario " << s.name << ", " << s.route.beacons.size()
        << " beacons, " << s.route.signals.size() << " signals, frame period " << s.framePeriod
        << " s\n";
    settingsLine(out, "ZEMKA.ini", zemka);
    settingsLine(out, "TOVRIK.ini", tovrik);
    char curve[200];
    std::snprintf(curve, sizeof curve,
                  "  pattern curves: line speed %g km/h, deceleration %g km/h/s, reaction %g s\n",
                  settings.patternSpeed, settings.patternDeceleration, settings.patternRTime);
    out << curve;
    for (const Beacon& b : s.route.beacons) {
      // Aspect and distance as the host would fill them in at the start.
      const Signal* signal = nullptr;
      for (const Signal& sig : s.route.signals) {
        if (sig.position >= b.position) {
          signal = &sig;
          break;
        }
      }
      const std::int32_t aspect =
          b.aspect ? *b.aspect : (signal ? signal->aspects.front().aspect : 0);
      const float distance =
          b.distance ? *b.distance
                     : (signal ? static_cast<float>(signal->position - b.position) : 0.0f);
      char head[160];
      std::snprintf(head, sizeof head,
                    "  %9.1f m  type %5d  aspect %3d  distance %8.1f  data %11d  ", b.position,
                    b.type, aspect, static_cast<double>(distance), b.data);
      out << head << describeBeacon(b.type, aspect, distance, b.data) << "\n";
      for (const std::string& note : wordNotes(b.type, b.data))
        warnings.push_back({b.pointer, "data word " + std::to_string(b.data) + ": " + note});
    }
    out << driven.str();
    const std::vector<Problem> route = checkRoute(s, settings);
    warnings.insert(warnings.end(), route.begin(), route.end());
    warnings.insert(warnings.end(), found.begin(), found.end());
  }
  for (const Problem& w : warnings)
    out << formatProblem(file, {w.where, "warning: " + w.what}) << "\n";
  // The settings files' own problems, as cabguard-sim settings finds them.
  const SettingsReport settingsFound = inspectSettings(zemka, tovrik);
  for (const SettingsProblem& p : settingsFound.problems)
    out << settingsProblemLine(p, "warning: ") << "\n";
  return finish(out, errors, warnings.size() + settingsFound.problems.size(), badInput);
}

}  // namespace cabguard::sim
