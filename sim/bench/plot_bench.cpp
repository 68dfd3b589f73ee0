// Drawing the plot of a route with 1 000, 10 000 and 100 000 beacons: the
// script and gnuplot's run, in wall-clock time since gnuplot is a process
// of its own. The time should grow linearly with the beacons; 100 000 are
// to be drawn within a few seconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "plot.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;

constexpr int kTraceRows = 20000;

// A 100 km route: beacons of every kind of label evenly along it, a signal
// every 2 km, a trace of a train running it at 90 km/h.
Scenario routeWith(int beacons) {
  Scenario s;
  s.name = std::to_string(beacons) + " beacons";
  s.vehicle.brakeNotches = 8;
  const double length = 100000.0;
  for (int i = 0; i < beacons; ++i) {
    Beacon b;
    b.position = length * i / beacons;
    switch (i % 4) {
      case 0:
        b.type = 6;
        b.data = 300 * 1000 + 45;
        break;
      case 1:
        b.type = 16;
        break;
      case 2:
        b.type = 5007;
        b.data = 451;
        break;
      default:
        b.type = 5002;
    }
    s.route.beacons.push_back(b);
  }
  for (double x = 1000.0; x < length; x += 2000.0) {
    Signal sig;
    sig.position = x;
    sig.aspects.push_back({0.0, 28});
    sig.label = "S" + std::to_string(static_cast<int>(x / 1000.0));
    s.route.signals.push_back(sig);
  }
  return s;
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "cabguard-plot-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    dir_ = pattern;
    std::FILE* f = std::fopen((dir_ / "trace.csv").c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write the trace");
    std::fputs(
        "time_s,position_m,speed_kmh,driver_brake,driver_power,brake,power,reverser,mode,"
        "imposed,approach_lamp,section_speed_kmh,target_distance_m,code_bell,"
        "pattern_bell,section_bell\n",
        f);
    for (int i = 0; i < kTraceRows; ++i) {
      std::fprintf(f, "%d,%.1f,90,0,3,%d,%d,1,%d,%s,0,,,,,\n", i, 100000.0 * i / kTraceRows,
                   i % 100 < 5 ? 7 : 0, i % 100 < 5 ? 0 : 3, (i / 5000) % 4,
                   i % 100 < 5 ? "7" : "");
    }
    std::fclose(f);
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

void BM_PlotRoute(benchmark::State& state) {
  if (!gnuplotAvailable()) {
    state.SkipWithError("gnuplot is not installed");
    return;
  }
  const Scenario scenario = routeWith(static_cast<int>(state.range(0)));
  const Workspace work;
  const PlotRun run{kTraceRows, 0.0, 100000.0, 90.0};
  for ([[maybe_unused]] auto _ : state) {
    const PlotOutcome plot =
        drawPlot(scenario, work.dir() / "trace.csv", run, work.dir() / "plot.svg", work.dir());
    if (plot.status != PlotStatus::Drawn) {
      state.SkipWithError(plot.message.c_str());
      return;
    }
  }
  state.SetComplexityN(state.range(0));
  state.counters["svg_kB"] = static_cast<double>(fs::file_size(work.dir() / "plot.svg")) / 1e3;
}

BENCHMARK(BM_PlotRoute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace cabguard::sim

BENCHMARK_MAIN();
