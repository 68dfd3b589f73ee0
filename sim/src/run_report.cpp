/*
 * Turns a finished run, simulated or recorded, into the descriptive part of a ReportData.
 * describeRun and describeDrive both set the title, the text summary and the permitted speed, and
 * share two helpers for the settings and the interventions. A scenario supplies its route
 * directly; a recorded drive has its beacons rebuilt from report.routeCalls, so those calls must
 * be collected before describeDrive runs. The remark on the replay goes both into the remarks and
 * into the summary text.
 */
#include "run_report.h"
#include "utf8_path.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>

namespace cabguard::sim {
namespace {

// Each settings file as the plug-in reads it, key by key: the same reading
// as cabguard-sim settings gives.
void describeSettings(ReportData& report, const PluginSetup& setup) {
  const SettingsReport read = inspectSettings(setup.zemka, setup.tovrik);
  // Emptied first, so describing the same report twice does not list the files twice.
  report.settings.clear();
  for (const SettingsFileState& f : read.files) {
    ReportSettingsFile shown{f.name, f.path ? host::utf8Of(*f.path) : "", f.read, {}};
    // The rows of the files come in one flat list and are dealt out by file name, in the order
    // they were read. A file without rows still gets its entry, with an empty list.
    for (const SettingRow& r : read.rows) {
      if (r.file == f.name) shown.settings.push_back({r.section, r.key, r.text, r.value, r.line});
    }
    report.settings.push_back(std::move(shown));
  }
  report.scales = displayScales(read);
}

void describeInterventions(ReportData& report, const Summary& summary) {
  report.interventions.clear();
  for (const Intervention& i : summary.interventions) {
    std::vector<std::int32_t> notches;
    // Both ends count and imposed() leaves out the gaps: with lowest 3, highest 6 and nothing
    // imposed at 5, the list is 3, 4, 6.
    for (std::int32_t n = i.lowestNotch; n <= i.highestNotch; ++n) {
      if (i.imposed(n)) notches.push_back(n);
    }
    // The page lists the notches itself; the cause goes in front of them.
    const std::string cause =
        i.cause.kind == CauseKind::SectionNotch ? "section curves" : causeText(i.cause);
    report.interventions.push_back(
        {i.time, i.endTime, i.position, i.endPosition, i.speed, notches, cause});
  }
}

}  // namespace

void describeRun(ReportData& report, const Scenario& scenario, const std::string& source,
                 const PluginSetup& setup, const Summary& summary) {
  report.title = scenario.name;
  report.source = source;
  report.framePeriod = scenario.framePeriod;
  report.brakeNotches = scenario.vehicle.brakeNotches;
  std::ostringstream text;
  printSummary(text, scenario, summary);
  report.summary = text.str();
  describeSettings(report, setup);
  report.signals = scenario.route.signals;
  report.marks = scenario.route.marks;
  // The furthest of the train's end, the signals, the marks and the beacons sets the length: a
  // train that ends at 1200 m with the furthest signal at 1500 m, and nothing beyond it, gets
  // limits up to 1520 m.
  double routeEnd = summary.endPosition;
  for (const Signal& sig : scenario.route.signals)
    routeEnd = std::max(routeEnd, sig.position);
  for (const Mark& m : scenario.route.marks)
    routeEnd = std::max(routeEnd, m.position);
  for (const Beacon& b : scenario.route.beacons)
    routeEnd = std::max(routeEnd, b.position);
  // The page shows 20 m beyond the last signal, so a stop there is seen.
  report.permitted = permittedSpeed(announcedLimits(scenario), routeEnd + 20.0);
  describeInterventions(report, summary);
}

std::string replayRemark(const DriveReplay& replay, const std::string& source) {
  // Leaves before the note on frames without results is added, since this sentence already covers
  // them.
  if (replay.checked == 0) {
    return "the log records no results, so the notches, lamps and sounds shown are this "
           "build's replay";
  }
  std::string text;
  if (replay.differing == 0) {
    text = "the replay on this build agrees with what the simulator got in all " +
           std::to_string(replay.checked) + " recorded frames";
  } else {
    // Formatted by hand for two decimals, as std::to_string would give six.
    char when[32];
    std::snprintf(when, sizeof when, "%.2f s", replay.firstTime);
    text = "shown is what the simulator got; the replay on this build differs in " +
           std::to_string(replay.differing) + " of " + std::to_string(replay.checked) +
           " recorded frames, first at " + when + " (" + source + ":" +
           std::to_string(replay.firstLine) + "): " + replay.firstDifference;
  }
  // Follows either sentence above: with 1000 frames of which 990 were checked, it names the 10
  // that come from the replay.
  if (replay.checked < replay.frames) {
    text += " (" + std::to_string(replay.frames - replay.checked) +
            " frames without results are the replay's)";
  }
  return text;
}

void describeDrive(ReportData& report, const DriveLog& log, const DriveReplay& replay,
                   const std::string& source, const PluginSetup& setup, const Summary& summary) {
  const std::string name = host::utf8Of(host::pathFromUtf8(source).filename());
  report.title = "recorded drive " + name;
  report.source = source;
  report.recorded = true;
  report.framePeriod = log.framePeriod;
  report.brakeNotches = log.brakeNotches;
  std::ostringstream text;
  // The title set above is printed here in place of a scenario's name, so it has to be filled
  // first.
  printSummary(text, report.title, log.brakeNotches, log.framePeriod, summary);
  report.remarks = {replayRemark(replay, source)};
  text << "  " << report.remarks.front() << "\n";
  report.summary = text.str();
  describeSettings(report, setup);
  report.signals.clear();
  report.marks.clear();
  // The beacons in the order the train passed them, each where the train
  // was when the plug-in received it.
  Scenario passed;
  double routeEnd = summary.endPosition;
  for (const ReportRouteCall& c : report.routeCalls) {
    if (!c.call.isBeacon) continue;
    Beacon b;
    // aspect and distance are both set from the call, so neither is left to be worked out from a
    // signal, of which this rebuilt route has none.
    b.position = c.call.position;
    b.type = c.call.beacon.type;
    b.aspect = c.call.beacon.aspect;
    b.distance = c.call.beacon.distance;
    b.data = c.call.beacon.data;
    passed.route.beacons.push_back(std::move(b));
    routeEnd = std::max(routeEnd, c.call.position);
  }
  report.permitted = permittedSpeed(announcedLimits(passed), routeEnd + 20.0);
  describeInterventions(report, summary);
}

}  // namespace cabguard::sim
