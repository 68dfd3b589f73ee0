// cabguard-sim run: the scenario through the plug-in, with its outputs.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <system_error>

#include "braking_curve.h"
#include "commands.h"
#include "inline_settings.h"
#include "output_file.h"
#include "plot.h"
#include "plugin_host.h"
#include "progress.h"
#include "report_html.h"
#include "run_report.h"
#include "scenario_reader.h"
#include "settings_report.h"
#include "simulation.h"
#include "summary.h"
#include "temporary.h"
#include "trace_csv.h"
#include "utf8_path.h"
#include "verdict.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// A stream over a C file, for the call-log writer.
class FileBuf : public std::streambuf {
 public:
  // The C file is borrowed: it is not closed here and must outlive the buffer. No put area is set,
  // so characters go straight on to the C library.
  explicit FileBuf(std::FILE* f) : f_(f) {}

 protected:
  int_type overflow(int_type c) override {
    // An end-of-file argument carries no character, and the stream protocol wants any other value
    // back as success.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    return std::fputc(c, f_) == EOF ? traits_type::eof() : c;
  }
  // A short write returns a smaller count, from which the stream learns that the output failed.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), f_));
  }

 private:
  std::FILE* f_;
};

// A settings file: the flag's file, else the one in the settings folder,
// else the one beside the scenario, else none (the plug-in's defaults).
std::optional<fs::path> settingsFile(const std::optional<fs::path>& flag,
                                     const std::optional<fs::path>& settingsDir,
                                     const fs::path& scenario, const char* name) {
  // A file named by flag is returned unchecked; runScenarioWith reports it when it does not exist,
  // while the other places are searched without complaint.
  if (flag) return flag;
  std::error_code ec;
  const fs::path dir = settingsDir ? *settingsDir : scenario.parent_path();
  // A scenario given as a bare file name has an empty parent path, which stands for the current
  // folder.
  const fs::path candidate = (dir.empty() ? fs::path(".") : dir) / name;
  // With the error code, a path that cannot be examined counts as absent instead of throwing.
  if (fs::is_regular_file(candidate, ec)) return candidate;
  return std::nullopt;
}

// Read as binary so that the bytes arrive unchanged. An empty file gives an empty text; only one
// that cannot be opened gives none.
std::optional<std::string> readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// For each settings file the scenario has values for, replaces the path in the setup by a text
// with those values laid over the file's content. On false the setup may already be changed for
// the first file, so the caller should give it up.
bool layInlineSettings(const Scenario& scenario, PluginSetup& setup, std::ostream& err) {
  // The entries hold references, so what the loop assigns lands in the setup itself.
  const struct {
    const char* name;
    std::optional<fs::path>& file;
    std::optional<std::string>& text;
  } files[] = {{"ZEMKA.ini", setup.zemka, setup.zemkaText},
               {"TOVRIK.ini", setup.tovrik, setup.tovrikText}};
  for (const auto& f : files) {
    const bool given = std::any_of(scenario.settings.begin(), scenario.settings.end(),
                                   [&](const SettingsValue& v) { return v.file == f.name; });
    if (!given) continue;
    // Stays empty when there is no file, and the scenario's values are then laid over nothing.
    std::string base;
    if (f.file) {
      const auto text = readWhole(*f.file);
      if (!text) {
        err << "cabguard-sim: " << host::utf8Of(*f.file) << ": cannot read the settings file\n";
        return false;
      }
      base = *text;
    }
    f.text = overlaySettings(base, scenario.settings, f.name);
    // The text now stands in for the file, so the path is dropped and the setup names one source.
    f.file.reset();
  }
  return true;
}

namespace {

// An output nobody asked for is a success that leaves the slot null; the code after it tests the
// pointer to learn what was wanted.
bool openOutput(std::unique_ptr<OutputFile>& slot, const std::optional<fs::path>& target,
                std::ostream& err) {
  if (!target) return true;
  slot = std::make_unique<OutputFile>(*target);
  if (!slot->ok()) {
    err << "cabguard-sim: " << slot->error() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int runCommand(const RunOptions& options, std::ostream& out, std::ostream& err) {
  const ScenarioRead read = readScenario(options.scenario);
  if (!read.scenario) {
    // Only the first problem is printed, so a failed read must bring at least one. With three
    // problems the next line says 2 more.
    err << formatProblem(options.scenario, read.problems.front()) << "\n";
    if (read.problems.size() > 1) {
      err << "(" << read.problems.size() - 1 << " more; cabguard-sim validate lists them all)\n";
    }
    return kExitBadInput;
  }
  // The caller of this command needs only the exit status, so the report is filled and dropped.
  RunReport report;
  return runScenarioWith(*read.scenario, options, out, err, report);
}

// Works in stages: check the inputs, open the outputs, drive, close and derive the plot and the
// page, then commit and print. Outputs get their final names only at the commit, so an early
// return commits nothing. The exit status tells a scenario that missed its expectations
// (kExitFail) from an output that could not be produced (kExitFailed).
int runScenarioWith(const Scenario& scenario, const RunOptions& options, std::ostream& out,
                    std::ostream& err, RunReport& report) {
  std::error_code ec;
  if (!fs::is_regular_file(options.library, ec)) {
    err << "cabguard-sim: " << host::utf8Of(options.library) << ": no such plug-in library\n";
    return kExitBadInput;
  }
  if (options.settingsDir && !fs::is_directory(*options.settingsDir, ec)) {
    err << "cabguard-sim: " << host::utf8Of(*options.settingsDir) << ": no such folder\n";
    return kExitBadInput;
  }
  PluginSetup setup;
  setup.library = options.library;
  setup.zemka = settingsFile(options.zemka, options.settingsDir, options.scenario, "ZEMKA.ini");
  setup.tovrik = settingsFile(options.tovrik, options.settingsDir, options.scenario, "TOVRIK.ini");
  // Catches a file named by flag that is not there; one found by search has already passed this
  // test.
  for (const auto& file : {setup.zemka, setup.tovrik}) {
    if (file && !fs::is_regular_file(*file, ec)) {
      err << "cabguard-sim: " << host::utf8Of(*file) << ": no such settings file\n";
      return kExitBadInput;
    }
  }

  // Copies, because the output folder fills in only what the flags left open: for a scenario stem
  // of "hill" the trace becomes hill.csv in that folder, unless a trace path was given. The call
  // log gets no such default.
  std::optional<fs::path> tracePath = options.trace;
  std::optional<fs::path> plotPath = options.plot;
  std::optional<fs::path> reportPath = options.report;
  if (options.outputDir) {
    if (std::string why; !outputFolder(*options.outputDir, why)) {
      err << "cabguard-sim: " << why << "\n";
      return kExitBadInput;
    }
    const std::string stem = scenarioStem(options.scenario);
    if (!tracePath) tracePath = *options.outputDir / (stem + ".csv");
    if (!plotPath) plotPath = *options.outputDir / (stem + ".svg");
    if (!reportPath) reportPath = *options.outputDir / (stem + ".html");
  }
  // Inputs are entered first, so that the plan knows them when it judges each output. This comes
  // before any output is opened, and a text returned by addOutput is the reason for a refusal.
  OutputPlan plan;
  plan.addInput(readsStandardInput(options.scenario) ? fs::path("/dev/stdin") : options.scenario,
                "the scenario");
  plan.addInput(options.library, "the plug-in library");
  if (setup.zemka) plan.addInput(*setup.zemka, "the ZEMKA.ini settings file");
  if (setup.tovrik) plan.addInput(*setup.tovrik, "the TOVRIK.ini settings file");
  for (const auto& [target, role] : {std::pair{tracePath, "the trace"},
                                     {plotPath, "the plot"},
                                     {reportPath, "the report"},
                                     {options.record, "the call log"}}) {
    if (!target) continue;
    const std::string refused = plan.addOutput(*target, role);
    if (!refused.empty()) {
      err << "cabguard-sim: " << refused << "\n";
      return kExitBadInput;
    }
  }
  // The files' problems as cabguard-sim settings finds them, before the
  // scenario's own settings are laid over them.
  const SettingsReport found = inspectSettings(setup.zemka, setup.tovrik);
  if (!layInlineSettings(scenario, setup, err)) return kExitBadInput;
  // Put in place before the first output is opened, so that an interrupt from then on finds it.
  installInterruptCleanup();
  std::unique_ptr<OutputFile> traceFile, plotFile, reportFile, recordFile;
  if (!openOutput(traceFile, tracePath, err) || !openOutput(plotFile, plotPath, err) ||
      !openOutput(reportFile, reportPath, err) || !openOutput(recordFile, options.record, err)) {
    return kExitBadInput;
  }

  std::string error;
  const std::unique_ptr<PluginFolder> plugin = createPluginFolder(setup, error);
  if (plugin == nullptr) {
    err << "cabguard-sim: " << error << "\n";
    return kExitBadInput;
  }

  // The plot reads a trace; without --trace it gets one of its own.
  std::unique_ptr<OutputFile> plotTrace;
  // Without gnuplot the run goes on: the plot file is open but is neither drawn nor committed.
  const bool drawing = plotFile != nullptr && gnuplotAvailable();
  if (plotFile != nullptr && !drawing) {
    err << "cabguard-sim: warning: gnuplot is not installed (none on the PATH), so no plot is "
           "drawn\n";
  }
  if (drawing && traceFile == nullptr) {
    // Lies in the plug-in's folder and is closed but not committed; the plot reads it under its
    // temporary path.
    plotTrace = std::make_unique<OutputFile>(plugin->path() / "trace.csv");
    if (!plotTrace->ok()) {
      err << "cabguard-sim: " << plotTrace->error() << "\n";
      return kExitFailed;
    }
  }

  // The summary lives inside the caller's report, and this reference points into it, so the
  // optional must not be filled again during the run.
  Summary& summary = report.summary.emplace(scenario.vehicle.brakeNotches);
  ExpectationWatch watch(scenario);
  // Raw pointers: what they point to, the caller's own observers included, has to live until the
  // run ends.
  std::vector<FrameObserver*> observers{&summary, &watch};
  observers.insert(observers.end(), options.observers.begin(), options.observers.end());
  std::unique_ptr<TraceWriter> trace;
  if (traceFile) trace = std::make_unique<TraceWriter>(traceFile->file());
  // Does not replace the writer made above, since the plot's own trace exists only when there is
  // no trace file.
  if (plotTrace) trace = std::make_unique<TraceWriter>(plotTrace->file());
  if (trace) observers.push_back(trace.get());
  ReportData page;
  ReportRecorder reportRecorder(page);
  if (reportFile) observers.push_back(&reportRecorder);

  std::unique_ptr<FileBuf> recordBuf;
  std::unique_ptr<std::ostream> recordStream;
  std::unique_ptr<host::CallLogWriter> recorder;
  // The log writer uses the stream and the stream uses the buffer; declared in that order, they
  // are destroyed from the writer back.
  if (recordFile) {
    recordBuf = std::make_unique<FileBuf>(recordFile->file());
    recordStream = std::make_unique<std::ostream>(recordBuf.get());
    recorder = std::make_unique<host::CallLogWriter>(*recordStream);
    recorder->comment("cabguard-sim " + scenario.name + " (" + host::utf8Of(options.scenario) +
                      ")");
  }

  // The report draws the braking curve the plug-in holds, read from a copy of
  // its core that gets the same calls.
  std::unique_ptr<BrakingCurveMirror> curve;
  if (reportFile) curve = std::make_unique<BrakingCurveMirror>(plugin->path());
  HostCalls calls(plugin->exports(), recorder.get(), curve.get());
  ProgressBar bar(!options.quiet);
  const RunResult result =
      runScenario(scenario, calls, observers, [&](double f) { bar.update(f); });
  bar.finish();
  if (recordStream) recordStream->flush();
  // Another interface version is only warned about; the results are still judged and written.
  if (result.pluginVersion != kPluginInterfaceVersion) {
    err << "cabguard-sim: warning: the plug-in reports interface version " << result.pluginVersion
        << ", not " << kPluginInterfaceVersion << "\n";
  }

  // The trace must be closed before the plot is drawn, so that gnuplot reads all of its rows.
  if (traceFile && !traceFile->close()) {
    err << "cabguard-sim: " << traceFile->error() << "\n";
    return kExitFailed;
  }
  if (plotTrace && !plotTrace->close()) {
    err << "cabguard-sim: " << plotTrace->error() << "\n";
    return kExitFailed;
  }
  if (drawing) {
    // Nothing is committed yet, so the rows are found under the temporary path and not under the
    // target's name.
    const fs::path data = traceFile ? traceFile->temporaryPath() : plotTrace->temporaryPath();
    // Closed first because drawPlot writes the picture by path, into the same temporary file.
    if (!plotFile->close()) {
      err << "cabguard-sim: " << plotFile->error() << "\n";
      return kExitFailed;
    }
    const PlotOutcome plot =
        drawPlot(scenario, data,
                 {result.frames, summary.startPosition, summary.endPosition, summary.topSpeed},
                 plotFile->temporaryPath(), plugin->path());
    if (plot.status != PlotStatus::Drawn) {
      err << "cabguard-sim: " << plot.message << "\n";
      return kExitFailed;
    }
  }
  report.verdict = watch.verdict(summary);
  report.margins = watch.margins();
  if (reportFile) {
    describeRun(page, scenario, host::utf8Of(options.scenario), setup, summary);
    page.passed = report.verdict.pass();
    page.verdict = report.verdict.failures;
    page.brakingCurve = curve->curve();
    // Brings the curve to one value a frame: 3 values for 5 frames gain two NaNs, and surplus
    // values are cut.
    page.brakingCurve.resize(page.frames.size(), std::numeric_limits<float>::quiet_NaN());
    // The negated test catches NaN as well as negative numbers, so each frame without a curve ends
    // up as -1.
    for (float& v : page.brakingCurve)
      if (!(v >= 0.0F)) v = -1.0F;
    if (curve->disagreedAt() >= 0) {
      page.remarks.push_back("the braking curve is not drawn from frame " +
                             std::to_string(curve->disagreedAt()) +
                             " on: the plug-in's core in the tool returned other notches than the "
                             "loaded plug-in there");
    }
    const std::string html = reportHtml(page);
    // The file is closed only after a full write; a short write or a failed close both end the run
    // as failed.
    if (std::fwrite(html.data(), 1, html.size(), reportFile->file()) != html.size() ||
        !reportFile->close()) {
      err << "cabguard-sim: " << reportFile->error() << "\n";
      return kExitFailed;
    }
  }
  // By now the outputs have been produced, so an earlier failure has not touched the targets.
  // Commits run in this order and stop at the first that fails.
  for (OutputFile* f :
       {traceFile.get(), drawing ? plotFile.get() : nullptr, reportFile.get(), recordFile.get()}) {
    if (f != nullptr && !f->commit()) {
      err << "cabguard-sim: " << f->error() << "\n";
      return kExitFailed;
    }
  }
  if (!options.quiet) {
    printSummary(out, scenario, summary);
    // Names the place that was searched, for the settings summary: the flag's path, else the
    // settings folder, else the scenario's own.
    const auto where = [&](const std::optional<fs::path>& flag) {
      if (flag) return host::utf8Of(*flag);
      return std::string(options.settingsDir ? "in " + host::utf8Of(*options.settingsDir)
                                             : "beside the scenario");
    };
    printSettingsInUse(out, inspectSettings(setup.zemka, setup.tovrik),
                       {where(options.zemka), where(options.tovrik)});
    printSettingsProblems(out, found);
    if (traceFile) out << "trace: " << host::utf8Of(traceFile->target()) << "\n";
    if (drawing) out << "plot: " << host::utf8Of(plotFile->target()) << "\n";
    if (reportFile) out << "report: " << host::utf8Of(reportFile->target()) << "\n";
    if (recordFile) out << "call log: " << host::utf8Of(recordFile->target()) << "\n";
  }
  // A quiet run prints no list of settings problems, so it gives their number and the command that
  // shows them, on the error stream.
  if (options.quiet && !found.problems.empty()) {
    const std::size_t n = found.problems.size();
    err << "cabguard-sim: warning: " << n << " settings " << (n == 1 ? "problem" : "problems")
        << ": " << settingsCommandFor(found) << " lists them\n";
  }
  // Quiet or not, the verdict is said: a silent FAIL would leave only the
  // exit status to tell why.
  printVerdict(out, report.verdict);
  return report.verdict.pass() ? kExitOk : kExitFail;
}

}  // namespace cabguard::sim
