// cabguard-sim audit: builds every approach of the route (each target, each
// speed, each combination of varied values, and the scenario's own driver),
// runs them all in parallel, each on its own freshly loaded plug-in, and
// reports each target's worst approach, a CSV of every approach, the page
// of margins and the worst approaches' full reports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>

#include "audit.h"
#include "audit_report.h"
#include "commands.h"
#include "inline_settings.h"
#include "output_file.h"
#include "parallel.h"
#include "plugin_settings.h"
#include "scenario_reader.h"
#include "sweep.h"
#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// The first entry of the speed list, and so also the offset that turns a speed back into its index
// in held and reached.
constexpr double kLowestApproachSpeed = 10.0;  // km/h

std::string format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The settings as the runs will have them: the files, with the scenario's
// inline values laid over them.
bool settingsFor(const Scenario& s, const std::optional<fs::path>& zemka,
                 const std::optional<fs::path>& tovrik, PluginSettings& settings,
                 std::string& why) {
  if (s.settings.empty()) {
    settings = readPluginSettings(zemka, tovrik);
    return true;
  }
  // readPluginSettings takes files, so the merged values are written to a temporary folder and
  // read back from there.
  fs::path work;
  if (!createTemporaryFolder("cabguard-audit-", work, why)) return false;
  std::optional<fs::path> laid[2] = {zemka, tovrik};
  const char* names[2] = {"ZEMKA.ini", "TOVRIK.ini"};
  // A settings file that wasn't found counts as empty text, so the inline values alone make up the
  // merged file.
  for (int i = 0; i < 2; ++i) {
    std::string base;
    if (laid[i]) {
      std::ifstream in(*laid[i], std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      base = text.str();
    }
    const fs::path file = work / names[i];
    trackTemporary(file);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(file, std::ios::binary) << overlaySettings(base, s.settings, names[i]);
    laid[i] = file;
  }
  // Both paths now point into the work folder, so the settings must be read before it is removed.
  settings = readPluginSettings(laid[0], laid[1]);
  removeTemporary(work);
  return true;
}

// One combination of varied values with all that follows from it. Approaches refer to it by its
// index in the list of cases, so that list must keep its order once they are built.
struct Case {
  std::vector<Json> values;  // of the varied pointers
  Scenario scenario;
  std::vector<AuditTarget> targets;
  double top = 0.0;  // km/h
};

// One run to make and what came of it. The indices pick the case and the target within it;
// runApproach fills in the status, messages and result.
struct Approach {
  std::size_t combination = 0;
  std::size_t target = 0;
  std::optional<double> speed;  // none: the scenario's own driver
  int status = kExitOk;
  std::string messages;
  ApproachResult result;
};

void runApproach(const Case& c, Approach& a, const RunOptions& base, std::int32_t brakeNotches,
                 const std::optional<fs::path>& report) {
  // This runs on several threads at once: it reads the shared case and options and writes only to
  // its own approach.
  const AuditTarget& target = c.targets[a.target];
  const Scenario scenario = approachScenario(c.scenario, target, a.speed);
  ApproachWatch watch(target);
  RunOptions one = base;
  one.quiet = true;
  // Outputs asked for on the command line are dropped, since every parallel run would otherwise be
  // given the same paths. Only the report passed in is kept.
  one.outputDir.reset();
  one.trace.reset();
  one.plot.reset();
  one.record.reset();
  one.report = report;
  one.observers = {&watch};
  std::ostringstream ignored, messages;
  RunReport run;
  a.status = runScenarioWith(scenario, one, ignored, messages, run);
  a.messages = messages.str();
  // Without a summary there is nothing to judge: the result stays at its default of NotReached,
  // and the caller goes by the status.
  if (!run.summary) return;
  const Summary& s = *run.summary;
  // A standing position is passed on only if the train is at rest at the end; otherwise a failed
  // stop reads "still running".
  a.result = watch.result(s.standing() ? std::optional<double>(s.endPosition) : std::nullopt);
  if (!watch.started()) return;
  for (const Intervention& i : s.interventions) {
    // An intervention that ended before the approach began has no part in it. One that began
    // earlier but lasted into the approach is kept as a cause.
    if (i.endFrame < watch.startFrame()) continue;
    a.result.causes.push_back(describe(i, brakeNotches) +
                              format(" from %.1f m at %.1f km/h", i.position, i.speed));
  }
}

std::string speedText(const Approach& a) {
  return a.speed ? format("%.0f km/h", *a.speed) : std::string("the scenario's driver");
}

// Pairs pointers and values by index, so values must hold one entry for each varied pointer, in
// the same order.
std::string combinationText(const std::vector<Vary>& varies, const std::vector<Json>& values) {
  std::string text;
  for (std::size_t i = 0; i < varies.size(); ++i)
    text += (i ? " " : "") + varies[i].pointer + "=" + valueText(values[i]);
  return text;
}

// "10-63, 70-160 km/h": the approach speeds held with every combination.
std::string heldRanges(const std::vector<double>& speeds, const std::vector<bool>& held) {
  // i marks the first and j the last speed of an unbroken held stretch. Speeds 10, 11, 12, 13 with
  // only 12 not held give "10-11, 13 km/h".
  std::string text;
  for (std::size_t i = 0; i < speeds.size();) {
    if (!held[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j + 1 < speeds.size() && held[j + 1])
      ++j;
    text += (text.empty() ? "" : ", ") +
            (i == j ? format("%.0f", speeds[i]) : format("%.0f-%.0f", speeds[i], speeds[j]));
    i = j + 1;
  }
  return text.empty() ? std::string("none") : text + " km/h";
}

std::string marginText(const AuditTarget& t, const ApproachResult& r) {
  // NaN has to be caught first: it fails every comparison below and would otherwise be printed as
  // an overrun or an excess.
  if (std::isnan(r.margin)) return "never reached it";
  if (isStopTarget(t.kind)) {
    return r.margin >= 0.0 ? format("%.1f m short", r.margin)
                           : format("passed by %.1f m", -r.margin);
  }
  return r.margin >= 0.0 ? format("%.1f km/h below the allowed %.1f", r.margin, r.allowed)
                         : format("%.1f km/h over the allowed %.1f", -r.margin, r.allowed);
}

// Text with a comma, quote or line break is put in quotes and its own quotes are doubled: a"b
// becomes "a""b". Other text goes out unchanged.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

const char* kindName(TargetKind kind) {
  switch (kind) {
    case TargetKind::StopSignal:
      return "stop signal";
    case TargetKind::AuthorityEnd:
      return "end of authority";
    case TargetKind::Restriction:
      return "restriction";
    case TargetKind::CodeLimit:
      return "code limit";
  }
  return "";
}

const char* verdictName(ApproachVerdict v) {
  switch (v) {
    case ApproachVerdict::Pass:
      return "PASS";
    case ApproachVerdict::Fail:
      return "FAIL";
    case ApproachVerdict::NotReached:
      return "NOT REACHED";
  }
  return "";
}

void writeCsv(std::FILE* f, const std::vector<Vary>& varies, const std::vector<Case>& cases,
              const std::vector<Approach>& approaches) {
  std::string line;
  // The varied pointers form the leading columns; each row below must write its case's values in
  // this same order to stay under them.
  for (const Vary& v : varies)
    line += csvField(v.pointer) + ",";
  line +=
      "target,kind,driver,approach_speed_kmh,approach_from_m,verdict,margin,margin_unit,"
      "limit_kmh,allowed_kmh,top_speed_kmh,stand_position_m,furthest_m,failure,interventions";
  std::fprintf(f, "%s\n", line.c_str());
  for (const Approach& a : approaches) {
    const Case& c = cases[a.combination];
    const AuditTarget& t = c.targets[a.target];
    const ApproachResult& r = a.result;
    line.clear();
    for (const Json& v : c.values)
      line += valueText(v) + ",";
    // Stop targets are measured in metres and limits in km/h, so the unit has its own column and
    // the speed columns stay blank for stops.
    const bool stop = isStopTarget(t.kind);
    std::string causes;
    for (const std::string& cause : r.causes)
      causes += (causes.empty() ? "" : "; ") + cause;
    // A blank cell means there is no figure. An allowed speed of 0 is the default left when no
    // frame fell within the limit's stretch, so it is blank too.
    line +=
        csvField(t.name) + "," + kindName(t.kind) + "," + (a.speed ? "ignores" : "profile") + "," +
        (a.speed ? format("%.0f", *a.speed) : "") + "," + format("%.1f", t.approachFrom) + "," +
        verdictName(r.verdict) + "," + (std::isnan(r.margin) ? "" : format("%.2f", r.margin)) +
        "," + (stop ? "m" : "km/h") + "," + (stop ? "" : format("%.0f", t.limit)) + "," +
        (stop || r.allowed == 0.0 ? "" : format("%.1f", r.allowed)) + "," +
        (stop ? "" : format("%.2f", r.topSpeed)) + "," + (r.stand ? format("%.2f", *r.stand) : "") +
        "," + format("%.2f", r.furthest) + "," + csvField(r.failure) + "," + csvField(causes);
    std::fprintf(f, "%s\n", line.c_str());
  }
}

}  // namespace

// Checks all input and output paths before the first run, then drives every approach, sums up by
// target and repeats the worst ones for their reports. Bad input gives kExitBadInput, an audit
// that can't be carried through kExitFailed, and a finished one kExitOk or kExitFail by its
// verdicts.
int auditCommand(const SweepOptions& options, std::ostream& out, std::ostream& err) {
  const RunOptions& base = options.run;
  std::vector<Vary> varies;
  for (const std::string& text : options.varies) {
    Vary v;
    std::string why;
    if (!parseVary(text, v, why)) {
      err << "cabguard-sim audit: --vary " << text << ": " << why << "\n";
      return kExitBadInput;
    }
    varies.push_back(std::move(v));
  }
  std::error_code ec;
  if (std::string why; base.outputDir && !outputFolder(*base.outputDir, why)) {
    err << "cabguard-sim audit: " << why << "\n";
    return kExitBadInput;
  }
  // The scenario is read twice below, once as a scenario and once as raw JSON, which a stream that
  // can be read only once wouldn't allow.
  if (readsStandardInput(base.scenario)) {
    err << "cabguard-sim audit: give the scenario as a file, not on standard input\n";
    return kExitBadInput;
  }
  if (!fs::is_regular_file(base.library, ec)) {
    err << host::utf8Of(base.library) << ": no such plug-in library\n";
    return kExitBadInput;
  }
  if (base.settingsDir && !fs::is_directory(*base.settingsDir, ec)) {
    err << host::utf8Of(*base.settingsDir) << ": no such folder\n";
    return kExitBadInput;
  }
  // Reads the file as it stands, so that its own faults are reported before any value is varied.
  // The name and brake notches used later also come from this reading.
  const ScenarioRead plain = readScenario(base.scenario);
  if (!plain.scenario) {
    err << formatProblem(base.scenario, plain.problems.front()) << "\n";
    return kExitBadInput;
  }
  const fs::path beside = base.scenario.parent_path();
  const auto zemka = findSettingsFile(base.zemka, base.settingsDir, beside, "ZEMKA.ini");
  const auto tovrik = findSettingsFile(base.tovrik, base.settingsDir, beside, "TOVRIK.ini");
  // A settings file may be absent, but one that was settled on has to exist.
  for (const auto& file : {zemka, tovrik}) {
    if (file && !fs::is_regular_file(*file, ec)) {
      err << host::utf8Of(*file) << ": no such settings file\n";
      return kExitBadInput;
    }
  }

  // Every combination of the varied values, each with its own targets.
  std::vector<Case> cases;
  {
    // Values are set by pointer in the JSON itself, so the raw document is needed beside the
    // scenario already read. Parsing is told not to throw.
    Json json;
    std::ifstream in(base.scenario, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    json = Json::parse(text.str(), nullptr, false);
    // Without --vary there is one empty combination, so the rest of the code always has at least
    // one case.
    const auto combos = varies.empty() ? std::vector<std::vector<Json>>{{}} : combinations(varies);
    for (const auto& combo : combos) {
      // Each combination starts from a fresh copy, so no value set for an earlier one carries
      // over.
      Json varied = json;
      for (std::size_t k = 0; k < varies.size(); ++k) {
        std::string why;
        if (!setAt(varied, varies[k].pointer, combo[k], why)) {
          err << host::utf8Of(base.scenario) << ": " << why << "\n";
          return kExitBadInput;
        }
      }
      // The changed document goes through the scenario parser again, so a varied value meets the
      // same checks as one written in the file.
      ScenarioRead read = parseScenario(varied.dump(), base.scenario);
      if (!read.scenario) {
        err << formatProblem(base.scenario, read.problems.front())
            << (varies.empty() ? "" : " (with " + combinationText(varies, combo) + ")") << "\n";
        return kExitBadInput;
      }
      Case c;
      c.values = combo;
      c.scenario = std::move(*read.scenario);
      PluginSettings settings;
      std::string why;
      if (!settingsFor(c.scenario, zemka, tovrik, settings, why)) {
        err << "cabguard-sim: " << why << "\n";
        return kExitFailed;
      }
      // Targets and top speed are worked out for each combination, since both depend on its
      // scenario and its settings.
      c.targets = auditTargets(c.scenario, settings);
      c.top = highestApproachSpeed(c.scenario, settings);
      cases.push_back(std::move(c));
    }
  }
  const std::vector<AuditTarget>& targets = cases.front().targets;
  for (const Case& c : cases) {
    // Targets are matched across combinations by index alone, and summaries has one entry for each
    // index, so every case must have the same number.
    if (c.targets.size() != targets.size()) {
      err << "cabguard-sim audit: the varied values change what the route has to check ("
          << targets.size() << " targets as the file stands, " << c.targets.size() << " with "
          << combinationText(varies, c.values) << "); vary figures, not the route's make-up\n";
      return kExitBadInput;
    }
  }
  const std::string stem = scenarioStem(base.scenario);
  // A route without targets is no failure: the audit ends here with kExitOk, before any output
  // file is opened.
  if (targets.empty()) {
    out << "audit " << stem
        << ": nothing to check: no signal at a stop aspect, no restriction and no end of "
           "authority\n";
    return kExitOk;
  }

  // Every approach speed any combination allows, the same list for all.
  double top = 0.0;
  for (const Case& c : cases)
    top = std::max(top, c.top);
  std::vector<double> speeds;
  // The small allowance keeps a top speed that lies a hair below a whole number. A top of 120
  // gives 111 speeds, 10 to 120; a top below 10 gives none and leaves only the scenario's own
  // driver.
  for (double v = kLowestApproachSpeed; v <= top + 1e-9; v += 1.0)
    speeds.push_back(v);

  // Ordered by combination, then target, then rising speed, with the scenario's own driver last. 2
  // combinations of 3 targets with 111 speeds each make 2 * 3 * 112 = 672 approaches. The tie
  // rules further down rest on this order.
  std::vector<Approach> approaches;
  for (std::size_t ci = 0; ci < cases.size(); ++ci) {
    for (std::size_t ti = 0; ti < targets.size(); ++ti) {
      for (double v : speeds) {
        // The speed list reaches up to the highest top of all cases, so a case with a lower top
        // leaves out the speeds above its own.
        if (v > cases[ci].top + 1e-9) continue;
        approaches.push_back({ci, ti, v, kExitOk, {}, {}});
      }
      approaches.push_back({ci, ti, std::nullopt, kExitOk, {}, {}});
    }
  }

  std::optional<fs::path> csvPath, pagePath;
  std::vector<fs::path> worstReports(targets.size());
  // Every input is entered before the outputs, and every output is put to the plan before one is
  // opened, so a refused path ends the audit with no file begun.
  OutputPlan plan;
  plan.addInput(base.scenario, "the scenario");
  plan.addInput(base.library, "the plug-in library");
  for (const auto& file : {zemka, tovrik}) {
    if (file) plan.addInput(*file, "a settings file");
  }
  if (base.outputDir) {
    csvPath = *base.outputDir / (stem + "-audit.csv");
    pagePath = *base.outputDir / (stem + "-audit.html");
    // Reports are numbered by target from 1. A target that no approach reached gets no report, so
    // its number is left out.
    for (std::size_t i = 0; i < targets.size(); ++i)
      worstReports[i] = *base.outputDir / format("%s-audit-%zu.html", stem.c_str(), i + 1);
    std::vector<std::pair<fs::path, std::string>> outputs{{*csvPath, "the audit's CSV"},
                                                          {*pagePath, "the audit's page"}};
    for (const fs::path& p : worstReports)
      outputs.emplace_back(p, "a worst approach's report");
    for (const auto& [target, role] : outputs) {
      const std::string refused = plan.addOutput(target, role);
      if (!refused.empty()) {
        err << "cabguard-sim: " << refused << "\n";
        return kExitBadInput;
      }
    }
  }
  installInterruptCleanup();
  // Both are set or both stay null; the writing at the end tests only csv and then uses page as
  // well.
  std::unique_ptr<OutputFile> csv, page;
  if (csvPath) {
    // Opened ahead of the runs, so a place that can't be written to is reported before the long
    // part starts.
    csv = std::make_unique<OutputFile>(*csvPath);
    page = std::make_unique<OutputFile>(*pagePath);
    for (OutputFile* f : {csv.get(), page.get()}) {
      if (!f->ok()) {
        err << "cabguard-sim: " << f->error() << "\n";
        return kExitBadInput;
      }
    }
  }

  const std::int32_t notches = plain.scenario->vehicle.brakeNotches;
  // Each task changes only the approach at its own index, and neither list grows or shrinks
  // meanwhile, so the tasks need no lock.
  runParallel(approaches.size(), options.jobs, [&](std::size_t i) {
    Approach& a = approaches[i];
    runApproach(cases[a.combination], a, base, notches, std::nullopt);
  });
  // kExitFail still means the run finished. Any other status ends the whole audit, and the one
  // reported is the first in list order, not the first to happen.
  for (const Approach& a : approaches) {
    if (a.status == kExitOk || a.status == kExitFail) continue;
    err << "cabguard-sim audit: the approach to " << cases[a.combination].targets[a.target].name
        << " at " << speedText(a) << " could not finish: " << a.messages;
    return a.status == kExitBadInput ? kExitBadInput : kExitFailed;
  }

  // Each target's worst approach, over every combination and speed.
  std::vector<TargetSummary> summaries(targets.size());
  for (std::size_t ti = 0; ti < targets.size(); ++ti) {
    TargetSummary& t = summaries[ti];
    t.target = targets[ti];
    // Every speed starts as held and not reached. A single failing combination clears held, while
    // one combination that gets there is enough to set reached.
    t.held.assign(speeds.size(), true);
    t.reached.assign(speeds.size(), false);
  }
  for (std::size_t i = 0; i < approaches.size(); ++i) {
    const Approach& a = approaches[i];
    TargetSummary& t = summaries[a.target];
    const ApproachResult& r = a.result;
    if (a.speed) {
      // Speeds go up by 1 km/h from the lowest, so 37 km/h has index 37 - 10 = 27. Rounding keeps
      // a tiny error from picking the neighbour.
      const auto k = static_cast<std::size_t>(std::lround(*a.speed - kLowestApproachSpeed));
      if (r.verdict == ApproachVerdict::Fail) t.held[k] = false;
      if (r.verdict != ApproachVerdict::NotReached) t.reached[k] = true;
    }
    if (!a.speed) {
      // NaN means there is no margin. As infinity it loses to any real figure; left as NaN, it
      // would stay in place once stored, since no later margin compares as less.
      const double m = std::isnan(r.margin) ? std::numeric_limits<double>::infinity() : r.margin;
      // With several combinations, the text kept for the scenario's own driver is that of its
      // smallest margin. Empty text marks that none is stored yet.
      if (t.profileText.empty() || m < t.profileMargin) {
        t.profileMargin = m;
        t.profileText = r.verdict == ApproachVerdict::NotReached
                            ? "never reached the approach's start"
                            : marginText(t.target, r);
      }
    }
    // Comes after the part for the scenario's own driver, which has a text for this verdict too.
    // From here on, only approaches that began can count as failed or worst.
    if (r.verdict == ApproachVerdict::NotReached) {
      ++t.notReached;
      continue;
    }
    if (r.verdict == ApproachVerdict::Fail) {
      ++t.failed;
      // Keeps the failure at the lowest speed over all combinations. One by the scenario's own
      // driver has no speed to compare: it is kept if it came first and never replaces another.
      if (!t.firstFailure || (a.speed && approaches[*t.firstFailure].speed &&
                              *a.speed < *approaches[*t.firstFailure].speed)) {
        t.firstFailure = i;
      }
    }
    const double m = std::isnan(r.margin) ? std::numeric_limits<double>::infinity() : r.margin;
    // The strict comparison keeps the earlier approach on a tie, hence the earlier combination
    // and, within it, the lower speed.
    if (!t.worst || m < t.worstMargin) {
      t.worst = i;
      t.worstMargin = m;
    }
  }
  for (TargetSummary& t : summaries) {
    for (std::size_t k = 0; k < speeds.size(); ++k) {
      // A speed at which no run got to the approach's start proves nothing, so it isn't listed as
      // held.
      if (!t.reached[k]) t.held[k] = false;
    }
    t.heldText = heldRanges(speeds, t.held);
    if (t.worst) {
      t.worstText = marginText(t.target, approaches[*t.worst].result) + " with " +
                    speedText(approaches[*t.worst]);
      if (cases.size() > 1)
        t.worstText +=
            " and " + combinationText(varies, cases[approaches[*t.worst].combination].values);
    }
  }

  // The worst approach of each target again, as a full report.
  if (base.outputDir) {
    // Copies are run again, so the first round's results stay as they are for the CSV and the
    // page. of gives the target index for each copy, since targets without a worst approach are
    // skipped.
    std::vector<Approach> worst;
    std::vector<std::size_t> of;
    for (std::size_t ti = 0; ti < summaries.size(); ++ti) {
      if (!summaries[ti].worst) continue;
      worst.push_back(approaches[*summaries[ti].worst]);
      of.push_back(ti);
    }
    runParallel(worst.size(), options.jobs, [&](std::size_t i) {
      runApproach(cases[worst[i].combination], worst[i], base, notches, worstReports[of[i]]);
    });
    for (std::size_t i = 0; i < worst.size(); ++i) {
      if (worst[i].status != kExitOk && worst[i].status != kExitFail) {
        err << "cabguard-sim audit: the report of the worst approach to " << targets[of[i]].name
            << " could not be made: " << worst[i].messages;
        return kExitFailed;
      }
      // Only the file name is stored: the page lies in the same folder as the reports.
      summaries[of[i]].report = host::utf8Of(worstReports[of[i]].filename());
    }
  }

  std::size_t failedTargets = 0;
  for (const TargetSummary& t : summaries)
    failedTargets += t.failed > 0 ? 1 : 0;
  out << "audit " << stem << ": " << targets.size()
      << (targets.size() == 1 ? " target, " : " targets, ") << approaches.size() << " approaches";
  if (!speeds.empty()) {
    out << format(
        " (a driver who ignores the protection at %.0f to %.0f km/h, and the scenario's "
        "own driver",
        speeds.front(), speeds.back());
    if (cases.size() > 1) out << format("; %zu combinations of values", cases.size());
    out << ")";
  }
  out << ": " << targets.size() - failedTargets << " PASS, " << failedTargets << " FAIL\n";
  for (const TargetSummary& t : summaries) {
    // One failed approach is enough for FAIL. SKIP marks a target for which no approach got as far
    // as its start.
    out << (t.failed > 0 ? "  FAIL  " : t.worst ? "  PASS  " : "  SKIP  ") << t.target.name;
    if (!t.worst) {
      out << ": no approach reached it (the scenario's own run never gets to "
          << format("%.1f m", t.target.approachFrom) << ")\n";
      continue;
    }
    out << ": worst " << t.worstText << "; holds " << t.heldText << "\n";
    if (t.firstFailure) {
      const Approach& f = approaches[*t.firstFailure];
      out << "        FAIL " << t.target.name << " at " << speedText(f);
      if (cases.size() > 1) out << " with " << combinationText(varies, cases[f.combination].values);
      out << ": " << f.result.failure;
      // Only the first cause is shown here; the CSV row holds them all.
      if (!f.result.causes.empty()) out << " (" << f.result.causes.front() << ")";
      out << "\n";
    }
    if (t.notReached > 0) {
      out << "        " << t.notReached << " approaches never reached "
          << format("%.1f m", t.target.approachFrom) << ", where they start\n";
    }
  }

  if (csv) {
    writeCsv(csv->file(), varies, cases, approaches);
    AuditPage data;
    data.title = plain.scenario->name;
    data.scenario = host::utf8Of(base.scenario);
    data.targets = summaries;
    // Every approach becomes a point, those that never reached the target included; their margin
    // is NaN. The combination is named only if there are several.
    for (const Approach& a : approaches) {
      const ApproachResult& r = a.result;
      AuditPoint p;
      p.target = a.target;
      p.speed = a.speed;
      p.margin = r.margin;
      p.fail = r.verdict == ApproachVerdict::Fail;
      p.combination = cases.size() > 1 ? combinationText(varies, cases[a.combination].values) : "";
      data.points.push_back(p);
    }
    const std::string html = auditPageHtml(data);
    if (std::fwrite(html.data(), 1, html.size(), page->file()) != html.size()) {
      err << "cabguard-sim: " << page->error() << "\n";
      return kExitFailed;
    }
    // Each file is closed before it is committed, and the first failure ends the audit before
    // either path is printed.
    for (OutputFile* f : {csv.get(), page.get()}) {
      if (!f->close() || !f->commit()) {
        err << "cabguard-sim: " << f->error() << "\n";
        return kExitFailed;
      }
    }
    out << "csv: " << host::utf8Of(csv->target()) << "\n";
    out << "page: " << host::utf8Of(page->target()) << "\n";
  }
  // A finished audit with a failed target returns kExitFail, which callers can tell apart from
  // kExitFailed, an audit that broke off.
  return failedTargets > 0 ? kExitFail : kExitOk;
}

}  // namespace cabguard::sim
