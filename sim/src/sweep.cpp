// cabguard-sim sweep: runs the scenario for every combination of the varied
// values in parallel and writes a CSV of the results and a plot of the
// margins against the first varied value.
#include "sweep.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "commands.h"
#include "output_file.h"
#include "parallel.h"
#include "plot.h"
#include "scenario_reader.h"
#include "temporary.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Failing combinations listed on standard output; the CSV has them all.
constexpr std::size_t kListedFailures = 20;

// Text beyond 255 characters is cut off. The callers here pass numbers only and join names and
// paths as strings.
std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    out += c;
    // A quote inside a quoted field is doubled: a"b comes out as "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Filled in two steps: sweepCommand sets values and scenario before the parallel part, then the
// worker that runs the element sets status, report and messages.
struct SweepRun {
  std::vector<Json> values;
  Scenario scenario;
  int status = kExitOk;
  RunReport report;
  std::string messages;
};

// Pairs pointers and values by index, so values needs an entry for each vary. Pointers /a and /b
// with 1 and 2 give "/a=1 /b=2".
std::string combinationText(const std::vector<Vary>& varies, const std::vector<Json>& values) {
  std::string text;
  for (std::size_t i = 0; i < varies.size(); ++i) {
    text += (i ? " " : "") + varies[i].pointer + "=" + valueText(values[i]);
  }
  return text;
}

// Columns: the varied values, then the results (see writeCsv).
constexpr int kFixedColumns = 5;  // verdict, top speed, interventions, stand position, failures

// plotScript finds its columns by number, so a column added or moved here needs kFixedColumns and
// the arithmetic there changed too. Each run needs a finished report, with its margins in the
// order of the names in margins.
void writeCsv(std::FILE* f, const std::vector<Vary>& varies,
              const std::vector<std::string>& margins, const std::vector<SweepRun>& runs) {
  std::string line;
  for (const Vary& v : varies)
    line += csvField(v.pointer) + ",";
  line += "verdict,top_speed_kmh,interventions,stand_position_m,failures";
  for (const std::string& m : margins)
    line += "," + csvField("margin " + m + " (m)");
  std::fprintf(f, "%s\n", line.c_str());
  for (const SweepRun& run : runs) {
    line.clear();
    for (const Json& v : run.values)
      line += valueText(v) + ",";
    const Summary& s = *run.report.summary;
    std::string failures;
    for (const std::string& text : run.report.verdict.failures) {
      failures += (failures.empty() ? "" : "; ") + text;
    }
    // A train still moving at the end leaves the stand position empty, but its comma stays, so the
    // columns after it keep their places.
    line += std::string(run.report.verdict.pass() ? "PASS" : "FAIL") +
            format(",%.1f,%zu,", s.topSpeed, s.interventions.size()) +
            (s.standing() ? format("%.1f", s.endPosition) : "") + "," + csvField(failures);
    for (const Margin& m : run.report.margins)
      line += format(",%.1f", m.metres);
    std::fprintf(f, "%s\n", line.c_str());
  }
}

std::string plotScript(const std::string& title, const std::vector<Vary>& varies,
                       const std::vector<std::string>& margins, const fs::path& csv,
                       const fs::path& svg) {
  // gnuplot counts columns from 1. With two varies the verdict is column 3, the other fixed
  // results are 4 to 7, and the first margin is column 8.
  const int verdictColumn = static_cast<int>(varies.size()) + 1;
  const int firstMargin = verdictColumn + kFixedColumns;
  std::ostringstream g;
  // With noenhanced, gnuplot prints underscores and carets in names as they are instead of making
  // subscripts and superscripts.
  g << "set terminal svg size 1000,600 dynamic noenhanced font 'sans,11' background '#ffffff'\n"
    << "set output " << gnuplotQuoted(host::utf8Of(svg)) << "\n"
    << "set datafile separator ','\n"
    << "set title " << gnuplotQuoted(displayText(title, kTitleChars)) << "\n"
    << "set xlabel " << gnuplotQuoted(displayText(varies.front().pointer, kTitleChars)) << "\n"
    << "set ylabel 'margin (m): ahead of the furthest point reached, below 0 passed'\n"
    << "set grid\nset key outside right top\nset xzeroaxis lt -1 lw 1.5\n";
  g << "plot ";
  for (std::size_t i = 0; i < margins.size(); ++i) {
    const int col = firstMargin + static_cast<int>(i);
    // The header line is skipped and column 1, the first varied value, is the x axis. With more
    // varies, several points can share one x.
    g << (i ? ", " : "") << gnuplotQuoted(host::utf8Of(csv)) << " skip 1 using 1:" << col
      << " with linespoints pt 7 ps 0.6 title "
      << gnuplotQuoted(displayText(margins[i], kLabelChars));
  }
  // Failing combinations ringed in red.
  for (std::size_t i = 0; i < margins.size(); ++i) {
    const int col = firstMargin + static_cast<int>(i);
    // 1/0 is undefined to gnuplot, which draws no point there, so passing runs get no ring. Only
    // the first of these plots has a title, which keeps FAIL to one entry in the key.
    g << ", " << gnuplotQuoted(host::utf8Of(csv)) << " skip 1 using 1:(strcol(" << verdictColumn
      << ") eq 'FAIL' ? $" << col << " : 1/0) with points pt 6 ps 1.6 lc rgb '#c00000' "
      << (i == 0 ? "title 'FAIL'" : "notitle");
  }
  g << "\n";
  return g.str();
}

}  // namespace

// Bad varies, an invalid combination or a refused output path end the command before the first
// run. After that come the runs, the CSV, the plot and the commit of both files. Bad input returns
// kExitBadInput, a run that could not finish returns its own status, and a completed sweep with a
// failing verdict returns kExitFail.
int sweepCommand(const SweepOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<Vary> varies;
  for (const std::string& text : options.varies) {
    Vary v;
    std::string why;
    if (!parseVary(text, v, why)) {
      err << "cabguard-sim sweep: --vary " << text << ": " << why << "\n";
      return kExitBadInput;
    }
    varies.push_back(std::move(v));
  }
  if (varies.empty()) {
    err << "cabguard-sim sweep: give at least one --vary POINTER=FROM:TO:STEP\n";
    return kExitBadInput;
  }
  const RunOptions& base = options.run;
  std::error_code ec;
  if (!base.outputDir) {
    err << "cabguard-sim sweep: give --output-dir for the CSV and the plot\n";
    return kExitBadInput;
  }
  if (std::string why; !outputFolder(*base.outputDir, why)) {
    err << "cabguard-sim sweep: " << why << "\n";
    return kExitBadInput;
  }
  // The scenario is read twice below, once as a scenario and once as plain JSON, which standard
  // input could not give.
  if (readsStandardInput(base.scenario)) {
    err << "cabguard-sim sweep: give the scenario as a file, not on standard input\n";
    return kExitBadInput;
  }
  // The file as it stands must be a valid scenario before anything varies.
  const ScenarioRead plain = readScenario(base.scenario);
  if (!plain.scenario) {
    err << formatProblem(base.scenario, plain.problems.front()) << "\n";
    return kExitBadInput;
  }
  Json json;
  {
    std::ifstream in(base.scenario, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    json = Json::parse(text.str(), nullptr, false);
  }
  const auto combos = combinations(varies);
  std::vector<SweepRun> runs(combos.size());
  for (std::size_t i = 0; i < combos.size(); ++i) {
    // Each combination starts from a fresh copy, so no value set for one carries over into the
    // next.
    Json varied = json;
    for (std::size_t k = 0; k < varies.size(); ++k) {
      std::string why;
      if (!setAt(varied, varies[k].pointer, combos[i][k], why)) {
        err << host::utf8Of(base.scenario) << ": " << why << "\n";
        return kExitBadInput;
      }
    }
    // The varied JSON goes through the full scenario parser, so a value that breaks a rule of the
    // format is reported with its combination before anything runs.
    ScenarioRead read = parseScenario(varied.dump(), base.scenario);
    if (!read.scenario) {
      err << formatProblem(base.scenario, read.problems.front()) << " (with "
          << combinationText(varies, combos[i]) << ")\n";
      return kExitBadInput;
    }
    runs[i].values = combos[i];
    runs[i].scenario = std::move(*read.scenario);
  }
  // A vary can move signals and stop_before positions but not add any, so
  // every run has the margins of the file as it stands, in its order.
  const std::vector<std::string> margins = marginNames(*plain.scenario);

  const std::string stem = scenarioStem(base.scenario);
  const fs::path csvPath = *base.outputDir / (stem + "-sweep.csv");
  const fs::path svgPath = *base.outputDir / (stem + "-sweep.svg");
  OutputPlan plan;
  // Inputs are entered first, so the plan knows them when it judges the outputs. A non-empty
  // answer from addOutput is the reason for refusing.
  plan.addInput(base.scenario, "the scenario");
  plan.addInput(base.library, "the plug-in library");
  for (const auto& file : {base.zemka, base.tovrik}) {
    if (file) plan.addInput(*file, "a settings file");
  }
  for (const auto& [target, role] :
       {std::pair{csvPath, "the sweep's CSV"}, {svgPath, "its plot"}}) {
    const std::string refused = plan.addOutput(target, role);
    if (!refused.empty()) {
      err << "cabguard-sim: " << refused << "\n";
      return kExitBadInput;
    }
  }
  // Installed before the first output file is opened, so an interrupt from then on finds the
  // clean-up in place.
  installInterruptCleanup();
  // Opened before the runs, so a target that cannot be written shows up before the long work
  // rather than after it.
  OutputFile csv(csvPath);
  if (!csv.ok()) {
    err << "cabguard-sim: " << csv.error() << "\n";
    return kExitBadInput;
  }

  // Each worker writes only to its own element and runs is not resized meanwhile, so the results
  // need no lock.
  runParallel(runs.size(), options.jobs, [&](std::size_t i) {
    SweepRun& run = runs[i];
    // A copy for each run, with the single run's own files switched off: otherwise parallel runs
    // would all write to the same trace, plot or record.
    RunOptions one = base;
    one.quiet = true;
    one.outputDir.reset();
    one.trace.reset();
    one.plot.reset();
    one.record.reset();
    std::ostringstream ignored, messages;
    run.status = runScenarioWith(run.scenario, one, ignored, messages, run.report);
    run.messages = messages.str();
  });
  for (const SweepRun& run : runs) {
    // A failing verdict is a result and belongs in the CSV; another status ends the sweep before
    // any file is committed. The search goes in combination order, so the run named does not
    // depend on which worker finished first.
    if (run.status == kExitOk || run.status == kExitFail) continue;
    err << "cabguard-sim sweep: the run with " << combinationText(varies, run.values)
        << " could not finish: " << run.messages;
    return run.status;
  }

  writeCsv(csv.file(), varies, margins, runs);
  // Closed before gnuplot starts, so that it reads complete contents; the file takes its final
  // name only at the commit below.
  if (!csv.close()) {
    err << "cabguard-sim: " << csv.error() << "\n";
    return kExitFailed;
  }
  // Stays null when no plot is drawn, which the commit loop and the closing lines test for.
  std::unique_ptr<OutputFile> svg;
  if (margins.empty()) {
    err << "cabguard-sim: warning: the scenario has no signal and no stop_before, so no margin "
           "to plot\n";
  } else if (!gnuplotAvailable()) {
    err << "cabguard-sim: warning: gnuplot is not installed (none on the PATH), so no plot is "
           "drawn\n";
  } else {
    svg = std::make_unique<OutputFile>(svgPath);
    fs::path work;
    std::string why;
    // Closed again at once, because gnuplot writes the SVG itself, by its temporary path.
    if (!svg->ok() || !svg->close() || !createTemporaryFolder("cabguard-sweep-", work, why)) {
      err << "cabguard-sim: " << (svg->ok() ? why : svg->error()) << "\n";
      return kExitFailed;
    }
    // The script names the temporary paths of both files, as neither has been committed yet.
    const PlotOutcome plot = runGnuplot(plotScript(plain.scenario->name, varies, margins,
                                                   csv.temporaryPath(), svg->temporaryPath()),
                                        work);
    // Removed before the outcome is checked, so a failed plot does not leave the folder behind.
    removeTemporary(work);
    if (plot.status != PlotStatus::Drawn) {
      err << "cabguard-sim: " << plot.message << "\n";
      return kExitFailed;
    }
  }
  // Both files are committed only after the plot has succeeded, so a gnuplot error puts neither in
  // place.
  for (OutputFile* f : {&csv, svg.get()}) {
    if (f != nullptr && !f->commit()) {
      err << "cabguard-sim: " << f->error() << "\n";
      return kExitFailed;
    }
  }

  std::size_t failed = 0;
  for (const SweepRun& run : runs)
    failed += run.report.verdict.pass() ? 0 : 1;
  out << "sweep " << stem << ": " << runs.size() << (runs.size() == 1 ? " run, " : " runs, ")
      << runs.size() - failed << " PASS, " << failed << " FAIL\n";
  for (std::size_t m = 0; m < margins.size(); ++m) {
    // Among equal margins min_element gives the first, so the earliest combination is named.
    const auto closest =
        std::min_element(runs.begin(), runs.end(), [&](const auto& a, const auto& b) {
          return a.report.margins[m].metres < b.report.margins[m].metres;
        });
    out << "  " << margins[m] << ": closest " << format("%.1f m", closest->report.margins[m].metres)
        << " with " << combinationText(varies, closest->values) << "\n";
  }
  std::size_t listed = 0;
  for (const SweepRun& run : runs) {
    if (run.report.verdict.pass()) continue;
    // The first 20 failing runs are listed and the 21st prints the remainder instead: with 23
    // failures, the line says 3 more.
    if (listed++ == kListedFailures) {
      out << "  ... " << failed - kListedFailures << " more failing combinations in the CSV\n";
      break;
    }
    out << "  FAIL with " << combinationText(varies, run.values) << ": "
        << run.report.verdict.failures.front()
        << (run.report.verdict.failures.size() > 1 ? " (and more)" : "") << "\n";
  }
  out << "csv: " << host::utf8Of(csv.target()) << "\n";
  if (svg) out << "plot: " << host::utf8Of(svg->target()) << "\n";
  return failed > 0 ? kExitFail : kExitOk;
}

}  // namespace cabguard::sim
