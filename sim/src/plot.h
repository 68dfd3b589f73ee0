// The run as a picture: speed against position above, the brake notch the
// plug-in imposed and the active mode as steps below, with the beacons,
// signals and marks of the route drawn in. gnuplot draws it as SVG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "scenario.h"

namespace cabguard::sim {

// The gnuplot script that draws trace (the CSV of trace_csv.h) into svg.
std::string plotScript(const Scenario& scenario, const std::filesystem::path& trace,
                       std::int64_t frames, const std::filesystem::path& svg);

bool gnuplotAvailable();

enum class PlotStatus { Drawn, NoGnuplot, Failed };

struct PlotOutcome {
  PlotStatus status = PlotStatus::Failed;
  std::string message;  // gnuplot's complaint when it failed
};

// Writes the script into workDir and runs gnuplot on it.
PlotOutcome drawPlot(const Scenario& scenario, const std::filesystem::path& trace,
                     std::int64_t frames, const std::filesystem::path& svg,
                     const std::filesystem::path& workDir);

}  // namespace cabguard::sim
