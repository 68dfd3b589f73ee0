// One hour of driving at 60 frames per second through the loaded plug-in:
// the whole host loop (physics, driver, beacons, signals, Elapse), with and
// without writing the trace; and a sweep of a thousand such hours.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "parallel.h"
#include "plugin_host.h"
#include "report_html.h"
#include "route_checks.h"
#include "route_drive.h"
#include "simulation.h"
#include "summary.h"
#include "trace_csv.h"

namespace cabguard::sim {
namespace {

// An hour along a line with a restriction and its release every 2 km, the
// driver keeping 90 km/h between them and 40 km/h through them.
Scenario hourScenario() {
  Scenario s;
  s.name = "one hour";
  s.vehicle.brakeNotches = 8;
  s.vehicle.brakeDecelerations = {0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0};
  s.vehicle.emergencyDeceleration = 4.8;
  s.vehicle.powerAccelerations = {0.8, 1.4, 2.0, 2.6};
  s.vehicle.resistanceConstant = 0.03;
  s.vehicle.resistanceQuadratic = 0.000015;
  for (int km = 0; km < 120; km += 2) {
    const double at = km * 1000.0;
    Beacon limit;
    limit.position = at + 100.0;
    limit.type = 6;
    limit.data = 600 * 1000 + 45;  // 45 km/h from 600 m on
    Beacon release;
    release.position = at + 1100.0;
    release.type = 16;
    s.route.beacons.push_back(limit);
    s.route.beacons.push_back(release);
    s.driver.profile.push_back({at, 90.0});
    s.driver.profile.push_back({at + 690.0, 40.0});
    s.driver.profile.push_back({at + 1100.0, 90.0});
  }
  s.end.time = 3600.0;
  return s;
}

class NullTrace {
 public:
  NullTrace() : f_(std::fopen("/dev/null", "w")) {}
  ~NullTrace() { std::fclose(f_); }
  std::FILE* get() { return f_; }

 private:
  std::FILE* f_;
};

void runHour(benchmark::State& state, bool trace) {
  const Scenario scenario = hourScenario();
  std::string error;
  const auto folder = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  if (folder == nullptr) throw std::runtime_error(error);
  NullTrace sink;
  std::int64_t frames = 0;
  double distance = 0.0;
  for ([[maybe_unused]] auto _ : state) {
    HostCalls calls(folder->exports(), nullptr);
    Summary summary(scenario.vehicle.brakeNotches);
    std::vector<FrameObserver*> observers{&summary};
    std::unique_ptr<TraceWriter> writer;
    if (trace) {
      writer = std::make_unique<TraceWriter>(sink.get());
      observers.push_back(writer.get());
    }
    frames = runScenario(scenario, calls, observers).frames;
    // The frames go through the loaded library, which no optimizer sees
    // into, so nothing here can be left out.
    distance = summary.endPosition;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["km"] = distance / 1000.0;
  state.SetItemsProcessed(state.iterations() * frames);
}

// A sweep of 1000 one-hour runs on every core, as cabguard-sim sweep makes
// them: each run loads its own copy of the plug-in, with its summary and
// expectations watched, and the line speed differs from run to run.
void BM_SweepOf1000HourRuns(benchmark::State& state) {
  constexpr std::size_t kRuns = 1000;
  std::vector<Scenario> scenarios(kRuns, hourScenario());
  for (std::size_t i = 0; i < kRuns; ++i) {
    for (ProfileStep& step : scenarios[i].driver.profile) {
      if (step.speed > 50.0) step.speed = 60.0 + static_cast<double>(i % 61);
    }
  }
  std::atomic<std::int64_t> frames{0};
  std::atomic<int> failures{0};
  for ([[maybe_unused]] auto _ : state) {
    frames = 0;
    runParallel(kRuns, defaultJobs(), [&](std::size_t i) {
      RunOptions options;
      options.scenario = "sweep.json";
      options.library = defaultLibrary();
      options.quiet = true;
      RunReport report;
      std::ostringstream out, err;
      const int status = runScenarioWith(scenarios[i], options, out, err, report);
      if (status != kExitOk && status != kExitFail) ++failures;
      if (report.summary) frames += report.summary->frames;
    });
  }
  if (failures > 0) state.SkipWithError("a run could not finish");
  state.counters["runs"] = static_cast<double>(kRuns);
  state.counters["threads"] = static_cast<double>(defaultJobs());
  state.counters["frames"] = static_cast<double>(frames.load());
}

// A route of 10 signals at stop, each with its stop beacon, and 10
// restrictions between them, audited at every speed from 10 to 120 km/h
// (2240 approaches) on the threads given.
void BM_AuditOf10SignalsAnd10Restrictions(benchmark::State& state) {
  std::string beacons, signals;
  for (int k = 0; k < 10; ++k) {
    const int at = 3000 * k;
    beacons +=
        (k ? "," : "") + std::string("{\"position\": ") + std::to_string(at + 200) +
        ", \"type\": 6, \"limit\": 60, \"at\": 800}, {\"position\": " + std::to_string(at + 1500) +
        ", \"type\": 16}, {\"position\": " + std::to_string(at + 1700) + ", \"type\": 3}";
    // At stop when audited, and clear for the run up to the others.
    signals += (k ? "," : "") + std::string("{\"position\": ") + std::to_string(at + 2600) +
               ", \"aspects\": [{\"time\": 0, \"aspect\": 0}, {\"time\": 1, \"aspect\": 3}]"
               ", \"label\": \"S" +
               std::to_string(k + 1) + "\"}";
  }
  const std::string route = R"({"vehicle": {"brake_notches": 8,
      "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
      "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6],
      "resistance": {"constant": 0.03, "quadratic": 0.000015}},
    "route": {"beacons": [)" +
                            beacons + R"(], "signals": [)" + signals + R"(]},
    "driver": {"profile": [{"from": 0, "speed": 80}]},
    "settings": {"TOVRIK.ini": {"MaxSpd": {"Speed": "120"}}},
    "end": {"time": 3000}})";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "cabguard-audit-bench.json";
  std::ofstream(file) << route;
  SweepOptions options;
  options.run.scenario = file;
  options.run.library = defaultLibrary();
  options.jobs = static_cast<unsigned>(state.range(0));
  std::string printed;
  for ([[maybe_unused]] auto _ : state) {
    std::ostringstream out, err;
    const int status = auditCommand(options, out, err);
    if (status != kExitOk && status != kExitFail) state.SkipWithError(err.str().c_str());
    printed = out.str();
  }
  std::filesystem::remove(file);
  state.SetLabel(printed.substr(0, printed.find('\n')));
  state.counters["threads"] = static_cast<double>(options.jobs);
}

void BM_OneHourAt60Fps(benchmark::State& state) {
  runHour(state, false);
}
void BM_OneHourAt60FpsWithTrace(benchmark::State& state) {
  runHour(state, true);
}

// The HTML report of that hour: the frames are collected during one run
// outside the timed loop, then the page is generated from them.
void BM_OneHourReport(benchmark::State& state) {
  const Scenario scenario = hourScenario();
  std::string error;
  const auto folder = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  if (folder == nullptr) throw std::runtime_error(error);
  ReportData report;
  ReportRecorder recorder(report);
  Summary summary(scenario.vehicle.brakeNotches);
  {
    HostCalls calls(folder->exports(), nullptr);
    std::vector<FrameObserver*> observers{&summary, &recorder};
    runScenario(scenario, calls, observers);
  }
  report.title = scenario.name;
  std::size_t bytes = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::string page = reportHtml(report);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["frames"] = static_cast<double>(report.frames.size());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// What validate does with that hour beyond reading the file: the route
// checks and the drive through the loaded plug-in with the core beside it
// (a fresh private folder each time, as validate makes it).
void BM_ValidateOneHour(benchmark::State& state) {
  const Scenario scenario = hourScenario();
  const PluginSettings settings = readPluginSettings(std::nullopt, std::nullopt);
  std::size_t warnings = 0;
  for ([[maybe_unused]] auto _ : state) {
    warnings = checkRoute(scenario, settings).size();
    const DriveFindings found = driveChecks(scenario, PluginSetup::of(defaultLibrary()));
    if (!found.error.empty()) state.SkipWithError(found.error.c_str());
    warnings += found.warnings.size();
  }
  state.counters["warnings"] = static_cast<double>(warnings);
}

BENCHMARK(BM_OneHourAt60Fps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateOneHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneHourReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepOf1000HourRuns)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OneHourAt60FpsWithTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditOf10SignalsAnd10Restrictions)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace cabguard::sim

BENCHMARK_MAIN();
