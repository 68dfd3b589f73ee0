#include "summary.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace cabguard::sim {
namespace {

std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

const char* modeName(std::int32_t mode) {
  switch (mode) {
    case 0:
      return "pattern";
    case 1:
      return "signal-code";
    case 2:
      return "restricted-speed";
    case 3:
      return "section";
    default:
      return "unknown";
  }
}

std::string where(double time, double position) {
  return format("t=%8.2f s  x=%9.1f m", time, position);
}

void relation(std::ostream& out, const char* what, const std::string& label, double at,
              double train) {
  const double gap = at - train;
  out << "  " << what << (label.empty() ? "" : " " + label) << format(" at %.1f m: ", at)
      << (gap >= 0 ? format("%.1f m ahead of the train", gap) : format("passed by %.1f m", -gap))
      << "\n";
}

}  // namespace

void Summary::onFrame(const FrameRow& row) {
  const double v = static_cast<double>(row.speed);
  if (frames == 0) {
    startPosition = row.position;
    firstMode = row.mode;
  } else if (row.mode != lastMode_) {
    modeChanges.push_back({row.time, row.position, lastMode_, row.mode});
  }
  lastMode_ = row.mode;
  ++frames;
  endPosition = row.position;
  endTime = row.time;
  endSpeed = v;
  if (std::fabs(v) > topSpeed) {
    topSpeed = std::fabs(v);
    topSpeedPosition = row.position;
  }
  if (v != 0.0) {
    moving_ = true;
  } else if (moving_) {
    moving_ = false;
    stops.push_back({row.time, row.position});
  }
  if (intervenes(row)) {
    const bool merges =
        !interventions.empty() && row.time - interventions.back().endTime < kMergeGap;
    if (!wasIntervening_ && !merges) {
      interventions.push_back({0, row.time, row.position, v, row.time, row.position, {}});
    }
    Intervention& i = interventions.back();
    if (!wasIntervening_) ++i.applications;
    if (i.notches.empty() || i.notches.back() != row.brake) i.notches.push_back(row.brake);
    i.endTime = row.time;
    i.endPosition = row.position;
    wasIntervening_ = true;
  } else {
    wasIntervening_ = false;
  }
}

void printSummary(std::ostream& out, const Scenario& scenario, const Summary& s) {
  out << "scenario " << scenario.name << ": " << s.frames << " frames, "
      << format("%.2f s", s.endTime) << "\n";
  out << format("  distance run %.1f m (from %.1f m to %.1f m)\n", s.endPosition - s.startPosition,
                s.startPosition, s.endPosition);
  out << format("  top speed %.1f km/h at %.1f m\n", s.topSpeed, s.topSpeedPosition);
  out << "  mode " << s.firstMode << " (" << modeName(s.firstMode) << ") at the start\n";
  for (const ModeChange& m : s.modeChanges) {
    out << "  " << where(m.time, m.position) << "  mode " << m.from << " -> " << m.to << " ("
        << modeName(m.to) << ")\n";
  }
  out << "  interventions: " << s.interventions.size() << "\n";
  for (const Intervention& i : s.interventions) {
    std::string notches;
    for (std::int32_t n : i.notches) {
      const bool emergency = n > scenario.vehicle.brakeNotches;
      notches += (notches.empty() ? "" : " > ") + std::to_string(n) + (emergency ? " (EB)" : "");
    }
    out << "    " << where(i.time, i.position) << format("  at %5.1f km/h  brake ", i.speed)
        << notches
        << format("  until %.2f s, %.1f m", i.endTime + scenario.framePeriod, i.endPosition);
    if (i.applications > 1) out << "  (" << i.applications << " applications)";
    out << "\n";
  }
  for (const Stop& stop : s.stops) {
    out << "  stopped " << where(stop.time, stop.position) << "\n";
  }
  if (s.standing()) {
    out << format("  the train stands at %.1f m\n", s.endPosition);
  } else {
    out << format("  the run ended at %.1f km/h, at %.1f m\n", s.endSpeed, s.endPosition);
  }
  for (const Signal& sig : scenario.route.signals) {
    relation(out, "signal", sig.label, sig.position, s.endPosition);
  }
  for (const Mark& m : scenario.route.marks)
    relation(out, "mark", m.label, m.position, s.endPosition);
}

}  // namespace cabguard::sim
