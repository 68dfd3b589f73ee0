// cabguard-sim validate: every problem of a scenario, what each beacon's data
// word will tell the plug-in, and the route's warnings. Errors stop a run;
// warnings do not, but both count in the exit status.
#include <cstdio>
#include <system_error>

#include "beacon_codec.h"
#include "commands.h"
#include "plugin_settings.h"
#include "route_checks.h"
#include "scenario_reader.h"
#include "scenario_schema.h"

namespace cabguard::sim {
namespace {

constexpr int kMaxStatus = 255;

std::string countText(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int finish(std::ostream& out, std::size_t errors, std::size_t warnings) {
  const std::size_t total = errors + warnings;
  out << countText(total, "problem", "problems");
  if (total > 0) {
    out << " (" << countText(errors, "error", "errors") << ", "
        << countText(warnings, "warning", "warnings") << ")";
  }
  out << "\n";
  return static_cast<int>(std::min<std::size_t>(total, kMaxStatus));
}

void settingsLine(std::ostream& out, const char* name,
                  const std::optional<std::filesystem::path>& f) {
  out << "  " << name << ": " << (f ? f->string() : std::string("none, the defaults")) << "\n";
}

}  // namespace

int validateCommand(const std::filesystem::path& file, const SettingsOptions& options,
                    std::ostream& out) {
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
  std::error_code ec;
  for (const auto& f : {zemka, tovrik}) {
    if (f && !std::filesystem::is_regular_file(*f, ec)) {
      out << f->string() << ": no such settings file\n";
      ++errors;
    }
  }
  if (options.settingsDir && !std::filesystem::is_directory(*options.settingsDir, ec)) {
    out << options.settingsDir->string() << ": no such folder\n";
    ++errors;
  }

  if (read.scenario) {
    const Scenario& s = *read.scenario;
    const PluginSettings settings = readPluginSettings(zemka, tovrik);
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
    const std::vector<Problem> route = checkRoute(s, settings);
    warnings.insert(warnings.end(), route.begin(), route.end());
  }
  for (const Problem& w : warnings)
    out << formatProblem(file, {w.where, "warning: " + w.what}) << "\n";
  return finish(out, errors, warnings.size());
}

}  // namespace cabguard::sim
