// The gnuplot script of the plot. Markers and the permitted speed go in as
// inline data blocks and labels only where they fit, so the script and
// gnuplot's work grow with the route linearly, however many beacons it has.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "permitted_speed.h"
#include "plot.h"
#include "plot_labels.h"
#include "trace_csv.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Enough points for a smooth line; a long run is thinned to about this many.
constexpr std::int64_t kPlotPoints = 20000;

// The picture's layout, in screen fractions of a 1200 × 860 drawing; the
// legend sits right of the panels, outside the data.
constexpr int kWidthPx = 1200;
constexpr int kHeightPx = 860;
constexpr double kLeft = 0.08;
constexpr double kRight = 0.80;
constexpr double kSpeedTop = 0.93, kSpeedBottom = 0.42;
constexpr double kNotchTop = 0.38, kNotchBottom = 0.22;
constexpr double kModeTop = 0.18, kModeBottom = 0.08;
constexpr double kRowPx = 14.0;  // one row of labels
constexpr int kLabelRows = 8;

constexpr const char* kBeaconColour = "#8a8a8a";
constexpr const char* kSignalColour = "#c00000";
constexpr const char* kMarkColour = "#0060c0";

struct Extent {
  double from, to;
  double pixel(double x, double widthPx) const { return (x - from) / (to - from) * widthPx; }
  double position(double px, double widthPx) const { return from + px / widthPx * (to - from); }
};

// Start, end, every signal, mark and beacon, and where the train ran, with a
// little room on both sides so that nothing sits on the border.
Extent routeExtent(const Scenario& s, const PlotRun& run) {
  double lo = std::min({s.route.startPosition, run.firstPosition, run.lastPosition});
  double hi = std::max({s.route.startPosition, run.firstPosition, run.lastPosition});
  const auto take = [&](double x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  };
  for (const Beacon& b : s.route.beacons)
    take(b.position);
  for (const Signal& sig : s.route.signals)
    take(sig.position);
  for (const Mark& m : s.route.marks)
    take(m.position);
  if (s.end.position) take(*s.end.position);
  const double pad = hi > lo ? (hi - lo) * 0.03 : 50.0;
  return {lo - pad, hi + pad};
}

std::string signalLabel(const Signal& sig) {
  std::string label = sig.label.empty() ? "signal" : displayText(sig.label, kLabelChars);
  label += " (aspect " + std::to_string(sig.aspects.front().aspect);
  if (sig.aspects.size() > 1) label += " ...";
  return label + ")";
}

struct Marker {
  double position;
  std::string label;
  const char* colour;
};

// One beacon marker per pixel column is all a reader can tell apart; beacons
// of one type at one place (a restriction's four 5007s) share a label.
std::vector<Marker> beaconMarkers(const Scenario& s, const Extent& x, double widthPx,
                                  std::vector<double>& lines) {
  std::vector<Marker> labels;
  long lastColumn = std::numeric_limits<long>::min();
  const Beacon* last = nullptr;
  for (const Beacon& b : s.route.beacons) {
    const long column = std::lround(x.pixel(b.position, widthPx));
    if (column != lastColumn) lines.push_back(b.position);
    lastColumn = column;
    if (last == nullptr || last->position != b.position || last->type != b.type) {
      labels.push_back({b.position, std::to_string(b.type), kBeaconColour});
    }
    last = &b;
  }
  return labels;
}

void dataBlock(std::ostringstream& g, const char* name, const std::vector<double>& xs) {
  g << "$" << name << " << EOD\n";
  for (double x : xs)
    g << x << "\n";
  g << "EOD\n";
}

// Vertical lines from the bottom to the top of a panel, one per position.
std::string markerPlot(const char* block, const std::vector<double>& xs, double y0, double y1,
                       const char* colour, const char* dash, double width, const char* title) {
  if (xs.empty()) return {};
  std::ostringstream p;
  p.precision(10);
  p << ", $" << block << " using 1:(" << y0 << "):(0):(" << y1 - y0
    << ") with vectors nohead lc rgb '" << colour << "' dt " << dash << " lw " << width << " "
    << (title ? "title " + gnuplotQuoted(title) : std::string("notitle"));
  return p.str();
}

void panel(std::ostringstream& g, double top, double bottom) {
  g << "set tmargin at screen " << top << "\nset bmargin at screen " << bottom << "\n";
}

}  // namespace

std::string plotScript(const Scenario& s, const fs::path& trace, const PlotRun& run,
                       const fs::path& svg) {
  using namespace trace_column;
  const std::int64_t every = std::max<std::int64_t>(1, run.frames / kPlotPoints);
  const std::string data = gnuplotQuoted(host::utf8Of(trace));
  const std::string rows =
      " every " + std::to_string(every) + " skip 1 using " + std::to_string(kPosition) + ":";
  const Extent x = routeExtent(s, run);
  const double widthPx = (kRight - kLeft) * kWidthPx;
  const double panelPx = (kSpeedTop - kSpeedBottom) * kHeightPx;

  // Markers and the labels that fit: signals and marks first, then beacons.
  std::vector<double> beaconLines, signalLines, markLines;
  std::vector<Marker> markers;
  for (const Signal& sig : s.route.signals) {
    signalLines.push_back(sig.position);
    markers.push_back({sig.position, signalLabel(sig), kSignalColour});
  }
  for (const Mark& m : s.route.marks) {
    markLines.push_back(m.position);
    markers.push_back({m.position, displayText(m.label, kLabelChars), kMarkColour});
  }
  const std::vector<Marker> beaconLabels = beaconMarkers(s, x, widthPx, beaconLines);
  markers.insert(markers.end(), beaconLabels.begin(), beaconLabels.end());
  std::vector<LabelWanted> wanted;
  wanted.reserve(markers.size());
  for (const Marker& m : markers)
    wanted.push_back({x.pixel(m.position, widthPx), m.label});
  LabelGeometry geometry;
  geometry.widthPx = widthPx;
  geometry.rows = kLabelRows;
  const std::vector<LabelPlaced> placed = placeLabels(wanted, geometry);
  int rowsUsed = 0;
  for (const LabelPlaced& p : placed)
    rowsUsed = std::max(rowsUsed, p.row + 1);

  const std::vector<SpeedLimit> permitted = permittedSpeed(announcedLimits(s), x.to);
  double dataTop = std::max(run.topSpeed, 10.0);
  for (const SpeedLimit& l : permitted)
    dataTop = std::max(dataTop, l.speed);
  // The labels' rows lie above the data.
  const double labelBand = rowsUsed * kRowPx / panelPx + 0.02;
  const double speedTop = dataTop * 1.05 / (1.0 - labelBand);

  std::ostringstream g;
  g.precision(10);
  g << "set terminal svg size " << kWidthPx << "," << kHeightPx
    << " dynamic noenhanced font 'sans,11' background '#ffffff'\n"
    << "set output " << gnuplotQuoted(host::utf8Of(svg)) << "\n"
    << "set datafile separator ','\n";
  dataBlock(g, "beacons", beaconLines);
  dataBlock(g, "signals", signalLines);
  dataBlock(g, "marks", markLines);
  g << "$permitted << EOD\n";
  for (std::size_t i = 0; i < permitted.size(); ++i) {
    if (i > 0 && permitted[i - 1].to != permitted[i].from) g << "\n";  // a gap: no limit known
    g << permitted[i].from << "," << permitted[i].speed << "\n"
      << permitted[i].to << "," << permitted[i].speed << "\n";
  }
  g << "EOD\n";

  g << "set multiplot title " << gnuplotQuoted(displayText(s.name, kTitleChars)) << "\n"
    << "set lmargin at screen " << kLeft << "\nset rmargin at screen " << kRight << "\n"
    << "set xrange [" << x.from << ":" << x.to << "]\n"
    << "set grid\nset key outside right top\n";

  // Speed.
  panel(g, kSpeedTop, kSpeedBottom);
  g << "set ylabel 'speed (km/h)'\nset format x ''\nset yrange [0:" << speedTop << "]\n";
  for (const LabelPlaced& p : placed) {
    const Marker& m = markers[p.wanted];
    const double y = 1.0 - (p.row + 0.8) * kRowPx / panelPx;
    // Justified towards the marker, so that the label ends or begins there
    // however wide the font's glyphs really are.
    const double anchor = p.leftOfMarker ? p.right : p.left;
    g << "set label " << gnuplotQuoted(m.label) << " at first " << x.position(anchor, widthPx)
      << ", graph " << y << (p.leftOfMarker ? " right" : " left") << " font ',9' textcolor rgb '"
      << m.colour << "' front\n";
  }
  g << "plot " << data << rows << kSpeed << " with lines lw 2 lc rgb '#1f4e9a' title 'speed'";
  if (!permitted.empty()) {
    g << ", $permitted using 1:2 with lines lw 2 dt 2 lc rgb '#e07000' title 'permitted speed'";
  }
  g << markerPlot("beacons", beaconLines, 0, speedTop, kBeaconColour, "3", 1, "beacon")
    << markerPlot("signals", signalLines, 0, speedTop, kSignalColour, "1", 2, "signal")
    << markerPlot("marks", markLines, 0, speedTop, kMarkColour, "2", 2, "mark") << "\n"
    << "unset label\nunset title\n";

  // Imposed notch.
  const double notchTop = s.vehicle.brakeNotches + 1.5;
  panel(g, kNotchTop, kNotchBottom);
  g << "set ylabel 'imposed notch'\nset yrange [-0.5:" << notchTop << "]\n"
    << "set ytics 0," << std::max(1, (s.vehicle.brakeNotches + 1) / 5) << "\n"
    << "plot " << data << rows << "(valid(" << kImposed << ") ? $" << kImposed
    << " : 0) with steps lw 2 lc rgb '#c00000' title 'imposed brake notch'"
    << markerPlot("signals", signalLines, -0.5, notchTop, kSignalColour, "1", 2, nullptr)
    << markerPlot("marks", markLines, -0.5, notchTop, kMarkColour, "2", 2, nullptr) << "\n";

  // Mode, in a lane of its own.
  panel(g, kModeTop, kModeBottom);
  g << "set ylabel 'mode'\nset yrange [-0.5:3.5]\n"
    << "set ytics ('pattern' 0, 'signal code' 1, 'restricted' 2, 'section' 3)\n"
    << "set format x '%g'\nset xlabel 'position (m)'\n"
    << "plot " << data << rows << kMode << " with steps lw 2 lc rgb '#2a8a2a' title 'active mode'"
    << markerPlot("signals", signalLines, -0.5, 3.5, kSignalColour, "1", 2, nullptr)
    << markerPlot("marks", markLines, -0.5, 3.5, kMarkColour, "2", 2, nullptr) << "\n"
    << "unset multiplot\n";
  return g.str();
}

}  // namespace cabguard::sim
