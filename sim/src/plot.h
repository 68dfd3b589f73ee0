// The run as a picture, in three panels along the route's position: speed
// with the permitted speed the scenario announces, the beacons, signals and
// marks of the route, labelled; the brake notch the plug-in imposed; the
// active mode in a lane of its own. The x range covers the whole route.
// gnuplot draws it as SVG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "scenario.h"

namespace cabguard::sim {

// What the run itself adds to the scenario for the picture.
struct PlotRun {
  std::int64_t frames = 0;
  double firstPosition = 0.0;  // where the train started and ended
  double lastPosition = 0.0;
  double topSpeed = 0.0;  // km/h
};

// The gnuplot script that draws trace (the CSV of trace_csv.h) into svg.
std::string plotScript(const Scenario& scenario, const std::filesystem::path& trace,
                       const PlotRun& run, const std::filesystem::path& svg);

bool gnuplotAvailable();

// text as a gnuplot string that holds exactly its bytes, whatever they are,
// and can neither end the command nor run another.
std::string gnuplotQuoted(std::string_view text);

// text as one line for the picture: control characters as blanks, at most
// maxChars characters (UTF-8), a longer text cut and ended with "...".
std::string displayText(std::string_view text, std::size_t maxChars);

// The longest title and label the picture shows, in characters.
constexpr std::size_t kTitleChars = 120;
constexpr std::size_t kLabelChars = 40;

enum class PlotStatus { Drawn, NoGnuplot, Failed };

struct PlotOutcome {
  PlotStatus status = PlotStatus::Failed;
  std::string message;  // gnuplot's complaint when it failed
};

// Writes the script into workDir and runs gnuplot on it.
PlotOutcome drawPlot(const Scenario& scenario, const std::filesystem::path& trace,
                     const PlotRun& run, const std::filesystem::path& svg,
                     const std::filesystem::path& workDir);

// Writes script into workDir and runs gnuplot on it.
PlotOutcome runGnuplot(const std::string& script, const std::filesystem::path& workDir);

}  // namespace cabguard::sim
