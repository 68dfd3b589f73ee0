/*
 * Folds the frames of one run, in order, into its distance, top speed, mode changes, stops and
 * interventions, and prints the result. onFrame compares each frame with what it kept of the
 * earlier ones and stores no rows. A frame with a cause extends the latest intervention or opens a
 * new one, and describe later words that intervention for printSummary. The frame count also marks
 * the first frame, so a Summary takes in a single run.
 */
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace cabguard::sim {
namespace {

// Text beyond 255 characters is cut off. The arguments reach snprintf as they are, so each must
// match its conversion, and a std::string needs c_str().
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
  // Positive means still ahead: a mark at 500 m with the train at 512.5 m gives -12.5 and prints
  // "passed by 12.5 m". A gap of exactly 0 reads as ahead.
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
  // Tests for exactly zero, and only the first such frame after movement adds a stop, so a train
  // that stands from the start records none.
  if (v != 0.0) {
    moving_ = true;
  } else if (moving_) {
    moving_ = false;
    stops.push_back({row.time, row.position});
  }
  const std::optional<Cause> cause = causes_.onFrame(row);
  if (cause) {
    // A new cause opens a new intervention even without a pause. For the same cause the gap runs
    // from the last imposing frame: after an end at 20.0 s, a frame at 24.9 s still joins and one
    // at 25.0 s does not.
    const bool continues = !interventions.empty() && interventions.back().cause == *cause &&
                           (wasIntervening_ || row.time - interventions.back().endTime < kMergeGap);
    if (!continues) {
      Intervention fresh;
      fresh.cause = *cause;
      fresh.startFrame = row.frame;
      fresh.time = row.time;
      fresh.position = row.position;
      fresh.speed = v;
      fresh.lowestNotch = fresh.highestNotch = fresh.lastNotch = row.brake;
      interventions.push_back(fresh);
    }
    Intervention& i = interventions.back();
    // Counts the opening frame and each return of the brake after a release within the merge gap.
    if (!continues || !wasIntervening_) ++i.applications;
    // lastNotch survives a release, so coming back at another notch counts as a change. The
    // opening frame never does, as lastNotch was just set from it.
    if (row.brake != i.lastNotch) ++i.notchChanges;
    i.lastNotch = row.brake;
    i.lowestNotch = std::min(i.lowestNotch, row.brake);
    i.highestNotch = std::max(i.highestNotch, row.brake);
    if (row.brake >= 0 && row.brake < 128) i.notchesSeen.set(static_cast<std::size_t>(row.brake));
    i.endFrame = row.frame;
    i.endTime = row.time;
    i.endPosition = row.position;
    wasIntervening_ = true;
  } else {
    wasIntervening_ = false;
  }
}

std::string describe(const Intervention& i, std::int32_t brakeNotches) {
  const auto notchName = [&](std::int32_t n) {
    // Any notch above the service range is the emergency one: with 8 brake notches, 9 reads
    // "emergency".
    return n > brakeNotches ? std::string("emergency") : std::to_string(n);
  };
  if (i.cause.kind == CauseKind::SectionNotch) {
    if (i.lowestNotch == i.highestNotch) return "section notch " + notchName(i.lowestNotch);
    return "section notches " + notchName(i.lowestNotch) + " to " + notchName(i.highestNotch) +
           format(", %d change%s over %.0f s", i.notchChanges, i.notchChanges == 1 ? "" : "s",
                  i.endTime - i.time);
  }
  std::string text = causeText(i.cause);
  if (i.lowestNotch == i.highestNotch) {
    text += i.lowestNotch > brakeNotches ? " (emergency notch)"
                                         : " (notch " + notchName(i.lowestNotch) + ")";
  } else {
    text += " (notches " + notchName(i.lowestNotch) + " to " + notchName(i.highestNotch) + ")";
  }
  return text;
}

void printSummary(std::ostream& out, const Scenario& scenario, const Summary& s) {
  printSummary(out, "scenario " + scenario.name, scenario.vehicle.brakeNotches,
               scenario.framePeriod, s);
  // Distances are taken from where the run ended, which is not the furthest point if the train ran
  // back.
  for (const Signal& sig : scenario.route.signals) {
    relation(out, "signal", sig.label, sig.position, s.endPosition);
  }
  for (const Mark& m : scenario.route.marks)
    relation(out, "mark", m.label, m.position, s.endPosition);
}

void printSummary(std::ostream& out, const std::string& heading, std::int32_t brakeNotches,
                  double framePeriod, const Summary& s) {
  out << heading << ": " << s.frames << " frames, " << format("%.2f s", s.endTime) << "\n";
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
    // One frame period is added because the notches of the last imposing frame act until the next:
    // an end at 12.00 s with a period of 0.02 s prints 12.02 s.
    out << "    " << where(i.time, i.position) << format("  at %5.1f km/h  ", i.speed)
        << describe(i, brakeNotches)
        << format("  until %.2f s, %.1f m", i.endTime + framePeriod, i.endPosition);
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
}

}  // namespace cabguard::sim
