// cabguard-sim run with several scenarios or a folder: each scenario runs on
// its own thread with its own plug-in, then one line each and a total.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <system_error>

#include "commands.h"
#include "output_file.h"
#include "parallel.h"
#include "scenario_reader.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Text past 255 characters is cut, since snprintf bounds the write by the buffer.
std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The scenario files named, a folder standing for every .json file in it and
// below it, in name order.
bool collectScenarios(const std::vector<fs::path>& inputs, std::vector<fs::path>& files,
                      std::ostream& err) {
  for (const fs::path& input : inputs) {
    std::error_code ec;
    if (fs::is_directory(input, ec)) {
      std::vector<fs::path> found;
      // An error from opening the folder or from stepping to the next entry ends the loop with ec
      // set, so a folder read only in part is refused below instead of running as a smaller suite.
      for (fs::recursive_directory_iterator it(input, ec), end; !ec && it != end;
           it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") {
          found.push_back(it->path());
        }
      }
      if (ec) {
        err << host::utf8Of(input) << ": cannot read the folder: " << ec.message() << "\n";
        return false;
      }
      if (found.empty()) {
        err << host::utf8Of(input) << ": no scenario (.json) in the folder\n";
        return false;
      }
      // Directory iteration has no fixed order. Sorting each folder on its own makes the output
      // repeatable and still keeps the inputs in the order they were given.
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(input, ec)) {
      files.push_back(input);
    } else {
      err << host::utf8Of(input) << ": no such scenario file or folder\n";
      return false;
    }
  }
  return true;
}

struct BatchRun {
  fs::path file;
  Scenario scenario;
  int status = kExitOk;
  RunReport report;
  std::string messages;  // what the run wrote to standard error
};

// Dereferences the summary unchecked, so the run must have one; batchCommand calls this only for
// runs that finished. One intervention and a standing train at 812.34 m give "1 intervention,
// stands at 812.3 m".
std::string where(const BatchRun& run) {
  const Summary& s = *run.report.summary;
  const std::size_t n = s.interventions.size();
  std::string text = std::to_string(n) + (n == 1 ? " intervention, " : " interventions, ");
  if (s.standing()) return text + format("stands at %.1f m", s.endPosition);
  return text + format("ended at %.1f km/h at %.1f m", s.endSpeed, s.endPosition);
}

}  // namespace

int batchCommand(const std::vector<fs::path>& inputs, const RunOptions& options, unsigned jobs,
                 std::ostream& out, std::ostream& err) {
  std::vector<fs::path> files;
  if (!collectScenarios(inputs, files, err)) return kExitBadInput;
  // What every run shares is checked once, not reported by each run.
  std::error_code ec;
  if (!fs::is_regular_file(options.library, ec)) {
    err << "cabguard-sim: " << host::utf8Of(options.library) << ": no such plug-in library\n";
    return kExitBadInput;
  }
  if (options.settingsDir && !fs::is_directory(*options.settingsDir, ec)) {
    err << "cabguard-sim: " << host::utf8Of(*options.settingsDir) << ": no such folder\n";
    return kExitBadInput;
  }
  if (std::string why; options.outputDir && !outputFolder(*options.outputDir, why)) {
    err << "cabguard-sim: " << why << "\n";
    return kExitBadInput;
  }
  for (const auto& file : {options.zemka, options.tovrik}) {
    if (file && !fs::is_regular_file(*file, ec)) {
      err << "cabguard-sim: " << host::utf8Of(*file) << ": no such settings file\n";
      return kExitBadInput;
    }
  }

  // Every scenario is read before any runs: a suite with a broken file runs
  // nothing, so no result is mistaken for the whole suite's.
  std::vector<BatchRun> runs(files.size());
  // Problems set this flag instead of returning at once, so one call reports every unreadable file
  // and every name clash.
  bool bad = false;
  std::map<std::string, fs::path> outputNames;
  for (std::size_t i = 0; i < files.size(); ++i) {
    runs[i].file = files[i];
    ScenarioRead read = readScenario(files[i]);
    if (!read.scenario) {
      err << formatProblem(files[i], read.problems.front()) << "\n";
      bad = true;
      continue;
    }
    runs[i].scenario = std::move(*read.scenario);
    const std::string stem = host::utf8Of(files[i].stem());
    // Outputs are told apart by stem alone, so a/run.json and b/run.json clash, as does one file
    // listed twice. A failed emplace leaves the first entry in place, which lets the message name
    // the earlier file. Without an output folder equal stems are allowed.
    if (options.outputDir && !outputNames.emplace(stem, files[i]).second) {
      err << host::utf8Of(files[i]) << ": its outputs would overwrite those of "
          << host::utf8Of(outputNames[stem]) << " (both are named " << stem << ")\n";
      bad = true;
    }
  }
  if (bad) return kExitBadInput;

  // Each task writes only to its own element of runs, which was sized beforehand and does not
  // grow, so the elements need no lock. The loops below read all of them, so this call must return
  // only after the last task is done.
  runParallel(runs.size(), jobs, [&](std::size_t i) {
    BatchRun& run = runs[i];
    RunOptions one = options;
    one.scenario = run.file;
    one.quiet = true;
    std::ostringstream ignored, messages;
    run.status = runScenarioWith(run.scenario, one, ignored, messages, run.report);
    run.messages = messages.str();
  });

  std::size_t passed = 0, failed = 0, broken = 0;
  bool badInput = false;
  std::size_t width = 0;
  for (const BatchRun& run : runs)
    width = std::max(width, host::utf8Of(run.file.stem()).size());
  for (const BatchRun& run : runs) {
    const std::string name = host::utf8Of(run.file.stem());
    // kExitOk and kExitFail both mean that the run reached a verdict; with another status the run
    // counts as broken and its report is not read.
    const bool finished = run.status == kExitOk || run.status == kExitFail;
    const char* verdict = !finished ? "ERROR" : run.report.verdict.pass() ? "PASS" : "FAIL";
    out << format("%-5s %-*s  ", verdict, static_cast<int>(width), name.c_str())
        << (finished ? where(run) : "could not run") << "\n";
    if (finished) {
      for (const std::string& f : run.report.verdict.failures)
        out << "      FAIL: " << f << "\n";
    }
    // Messages were held back during the parallel part. Printed here they follow the order of the
    // files, and the name in front of each line shows which run it came from.
    std::istringstream lines(run.messages);
    for (std::string line; std::getline(lines, line);)
      err << name << ": " << line << "\n";
    if (!finished) {
      ++broken;
      badInput = badInput || run.status == kExitBadInput;
    } else if (run.report.verdict.pass()) {
      ++passed;
    } else {
      ++failed;
    }
  }
  out << runs.size() << (runs.size() == 1 ? " scenario: " : " scenarios: ") << passed << " PASS, "
      << failed << " FAIL";
  if (broken > 0) out << ", " << broken << " could not run";
  if (options.outputDir) out << "; outputs in " << host::utf8Of(*options.outputDir);
  out << "\n";
  // A run that could not finish outweighs failed verdicts: with one broken and three FAIL the
  // result is kExitBadInput or kExitFailed, not kExitFail. One broken run with bad input is enough
  // for kExitBadInput.
  if (broken > 0) return badInput ? kExitBadInput : kExitFailed;
  return failed > 0 ? kExitFail : kExitOk;
}

}  // namespace cabguard::sim
