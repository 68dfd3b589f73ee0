#include "plot.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform.h"
#include "temporary.h"
#include "trace_csv.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Enough points for a smooth line; a long run is thinned to about this many.
constexpr std::int64_t kPlotPoints = 20000;

// A gnuplot single-quoted string: a quote is written twice.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void marker(std::ostringstream& g, double x, const char* colour, const char* dash, double width,
            const std::string& label, double labelY) {
  g << "set arrow from first " << x << ", graph 0 to first " << x
    << ", graph 1 nohead back lc rgb '" << colour << "' dt " << dash << " lw " << width << "\n";
  if (!label.empty()) {
    g << "set label " << quoted(label) << " at first " << x << ", graph " << labelY
      << " rotate by 90 right offset -0.8,0 font ',9' textcolor rgb '" << colour << "'\n";
  }
}

}  // namespace

std::string plotScript(const Scenario& s, const fs::path& trace, std::int64_t frames,
                       const fs::path& svg) {
  using namespace trace_column;
  const std::int64_t every = std::max<std::int64_t>(1, frames / kPlotPoints);
  const std::string data = quoted(trace.string());
  std::ostringstream g;
  g.precision(10);
  g << "set terminal svg size 1200,800 dynamic noenhanced font 'sans,11' background '#ffffff'\n"
    << "set output " << quoted(svg.string()) << "\n"
    << "set datafile separator ','\n"
    << "set multiplot layout 2,1 title " << quoted(s.name) << "\n"
    << "set lmargin 10\nset rmargin 4\nset grid\nset key top right opaque\n"
    << "set ylabel 'speed (km/h)'\nset format x ''\n";
  for (const Beacon& b : s.route.beacons) {
    marker(g, b.position, "#7a7a7a", "3", 1, std::to_string(b.type), 0.98);
  }
  for (const Signal& sig : s.route.signals) {
    std::string label = sig.label.empty() ? "signal" : sig.label;
    label += " (aspect " + std::to_string(sig.aspects.front().aspect);
    if (sig.aspects.size() > 1) label += " ...";
    label += ")";
    marker(g, sig.position, "#c00000", "1", 2, label, 0.6);
  }
  for (const Mark& m : s.route.marks)
    marker(g, m.position, "#0060c0", "2", 2, m.label, 0.6);
  g << "plot " << data << " every " << every << " skip 1 using " << kPosition << ":" << kSpeed
    << " with lines lw 2 lc rgb '#1f4e9a' title 'speed'\n";
  g << "unset arrow\nunset label\nunset title\n"
    << "set format x '%g'\nset xlabel 'position (m)'\nset ylabel 'notch / mode'\n"
    << "set yrange [-0.5:" << s.vehicle.brakeNotches + 1.5 << "]\n"
    << "set ytics 1\n"
    << "plot " << data << " every " << every << " skip 1 using " << kPosition << ":(valid("
    << kImposed << ") ? $" << kImposed << " : 0) with steps lw 2 lc rgb '#c00000' title 'imposed brake notch', "
    << "'' every " << every << " skip 1 using " << kPosition << ":" << kMode
    << " with steps lw 2 lc rgb '#2a8a2a' title 'active mode'\n"
    << "unset multiplot\n";
  return g.str();
}

bool gnuplotAvailable() {
  return !platform::findOnPath("gnuplot").empty();
}

PlotOutcome drawPlot(const Scenario& scenario, const fs::path& trace, std::int64_t frames,
                     const fs::path& svg, const fs::path& workDir) {
  const fs::path gnuplot = platform::findOnPath("gnuplot");
  if (gnuplot.empty()) return {PlotStatus::NoGnuplot, "gnuplot is not installed"};
  const fs::path script = workDir / "plot.gp";
  const fs::path log = workDir / "gnuplot.log";
  if (!trackTemporary(script) || !trackTemporary(log)) {
    return {PlotStatus::Failed, "too many temporary files"};
  }
  {
    std::ofstream out(script);
    out << plotScript(scenario, trace, frames, svg);
    if (!out) return {PlotStatus::Failed, "cannot write the plot script"};
  }
  const int status = platform::runProgram(gnuplot, {script.string()}, log);
  if (status < 0) return {PlotStatus::NoGnuplot, "gnuplot could not be started"};
  if (status == 0) return {PlotStatus::Drawn, {}};
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  return {PlotStatus::Failed, "gnuplot failed: " + text.str()};
}

}  // namespace cabguard::sim
