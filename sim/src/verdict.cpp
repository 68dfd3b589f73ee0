/*
 * Judges a finished run by watching its frames and comparing what they showed with the scenario's
 * expectations. onFrame() records the furthest point reached, each passing and the worst excess
 * over each limit; verdict() turns these records and the summary into failure lines, and margins()
 * turns the furthest point into distances. The records are indexed like the scenario's own lists,
 * and the scenario is held by reference, so it must outlive the watch and keep those lists
 * unchanged.
 */
#include "verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace cabguard::sim {
namespace {

// Cuts the text at 255 characters, which is why callers append labels to the result instead of
// passing them in.
std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The last entry in list order whose time has come wins, so changes must be listed by rising time,
// and the list must not be empty. With aspect 0 from 0 s and 4 from 30 s, a time of 29.9 gives 0
// and 30.0 gives 4.
std::int32_t aspectAt(const Signal& signal, double time) {
  std::int32_t aspect = signal.aspects.front().aspect;
  for (const AspectChange& c : signal.aspects) {
    if (c.time <= time) aspect = c.aspect;
  }
  return aspect;
}

std::string signalName(const Signal& s) {
  return s.label.empty() ? format("signal at %.1f m", s.position) : s.label;
}

std::string stopName(const StopBefore& s) {
  return s.label.empty() ? format("%.1f m", s.position)
                         : format("%.1f m (", s.position) + s.label + ")";
}

std::string count(std::size_t n, const char* one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

ExpectationWatch::ExpectationWatch(const Scenario& scenario)
    : s_(scenario),
      signals_(scenario.route.signals.size()),
      stops_(scenario.expect.stopBefore.size()),
      excess_(scenario.expect.limits.size()) {}

void ExpectationWatch::onFrame(const FrameRow& row) {
  const double v = std::fabs(static_cast<double>(row.speed));
  if (!started_) {
    // What lies behind the train at the start is not passed on this run.
    started_ = true;
    furthest_ = row.position;
    for (std::size_t i = 0; i < signals_.size(); ++i) {
      // A signal exactly at the start position is still ahead, matching the strict comparison
      // further down. Those behind keep atStop false, so verdict() skips them.
      signals_[i].passed = s_.route.signals[i].position < furthest_;
    }
    for (std::size_t i = 0; i < stops_.size(); ++i) {
      stops_[i].passed = s_.expect.stopBefore[i].position < furthest_;
    }
  }
  // Only new ground can pass anything, so rolling back and coming forward again over a signal
  // records nothing new.
  if (row.position > furthest_) {
    furthest_ = row.position;
    for (std::size_t i = 0; i < signals_.size(); ++i) {
      const Signal& signal = s_.route.signals[i];
      if (signals_[i].passed || !(furthest_ > signal.position)) continue;
      signals_[i] = {true, aspectAt(signal, row.time) == 0, v};
    }
    for (std::size_t i = 0; i < stops_.size(); ++i) {
      if (stops_[i].passed || !(furthest_ > s_.expect.stopBefore[i].position)) continue;
      // There is no aspect to look up here; atStop is set so that verdict() can tell a position
      // passed during the run from one behind the start, where only passed is true.
      stops_[i] = {true, true, v};
    }
  }
  for (std::size_t i = 0; i < excess_.size(); ++i) {
    const ExpectedLimit& limit = s_.expect.limits[i];
    if (row.position < limit.from || row.position > limit.to) continue;
    // With limit 45 and tolerance 2, 47.0 is accepted and 47.5 recorded. Only a higher speed
    // replaces a record, so of equal peaks the first keeps its position.
    if (v > limit.speed + limit.tolerance && (!excess_[i].found || v > excess_[i].speed)) {
      excess_[i] = {true, v, row.position};
    }
  }
}

Verdict ExpectationWatch::verdict(const Summary& summary) const {
  Verdict verdict;
  const Expectations& e = s_.expect;
  for (std::size_t i = 0; i < signals_.size(); ++i) {
    const Signal& signal = s_.route.signals[i];
    if (!signals_[i].atStop) continue;
    // An expected passing is matched by label, so a signal without one cannot be excused.
    if (!signal.label.empty() &&
        std::find(e.passAtStop.begin(), e.passAtStop.end(), signal.label) != e.passAtStop.end()) {
      continue;
    }
    // The distance runs to the furthest point of the whole run, while the speed is the one in the
    // first frame beyond the signal.
    verdict.failures.push_back(
        "passed " + std::string(signal.label.empty() ? "the " : "") + signalName(signal) +
        format(" at stop by %.1f m at %.1f km/h", furthest_ - signal.position, signals_[i].speed));
  }
  for (std::size_t i = 0; i < stops_.size(); ++i) {
    if (!stops_[i].atStop) continue;
    const StopBefore& stop = e.stopBefore[i];
    verdict.failures.push_back(
        "passed stop_before " + stopName(stop) +
        format(" by %.1f m at %.1f km/h", furthest_ - stop.position, stops_[i].speed));
  }
  for (std::size_t i = 0; i < excess_.size(); ++i) {
    if (!excess_[i].found) continue;
    const ExpectedLimit& l = e.limits[i];
    std::string text = format("%.1f km/h at %.1f m, over the limit of %g km/h", excess_[i].speed,
                              excess_[i].position, l.speed);
    if (l.tolerance > 0.0) text += format(" (tolerance %g)", l.tolerance);
    verdict.failures.push_back(text + format(" from %.1f to %.1f m", l.from, l.to));
  }
  const std::size_t n = summary.interventions.size();
  if (e.interventionsAtMost && n > static_cast<std::size_t>(*e.interventionsAtMost)) {
    verdict.failures.push_back(
        count(n, "intervention") +
        (*e.interventionsAtMost == 0
             ? std::string(", expected none")
             : ", expected at most " + std::to_string(*e.interventionsAtMost)));
  }
  if (e.interventionsAtLeast && n < static_cast<std::size_t>(*e.interventionsAtLeast)) {
    verdict.failures.push_back(count(n, "intervention") + ", expected at least " +
                               std::to_string(*e.interventionsAtLeast));
  }
  if (e.stands) {
    const std::string range = format("between %.1f and %.1f m", e.stands->from, e.stands->to);
    if (!summary.standing()) {
      verdict.failures.push_back(format("the run ended at %.1f km/h at %.1f m, expected standing ",
                                        summary.endSpeed, summary.endPosition) +
                                 range);
    } else if (summary.endPosition < e.stands->from || summary.endPosition > e.stands->to) {
      verdict.failures.push_back(format("stands at %.1f m, expected ", summary.endPosition) +
                                 range);
    }
  }
  return verdict;
}

// margins() pairs these names with its distances by index, so both must take the signals first and
// the stop_before positions second.
std::vector<std::string> marginNames(const Scenario& s) {
  std::vector<std::string> names;
  for (const Signal& signal : s.route.signals)
    names.push_back(signalName(signal));
  for (const StopBefore& stop : s.expect.stopBefore)
    names.push_back("stop_before " + stopName(stop));
  return names;
}

std::vector<Margin> ExpectationWatch::margins() const {
  const std::vector<std::string> names = marginNames(s_);
  std::vector<Margin> out;
  std::size_t k = 0;
  for (const Signal& signal : s_.route.signals) {
    // A furthest point of 1594.3 m leaves 5.7 m to a signal at 1600 m.
    out.push_back({names[k++], signal.position - furthest_});
  }
  for (const StopBefore& stop : s_.expect.stopBefore) {
    out.push_back({names[k++], stop.position - furthest_});
  }
  return out;
}

void printVerdict(std::ostream& out, const Verdict& verdict) {
  if (verdict.pass()) {
    out << "PASS\n";
    return;
  }
  for (const std::string& f : verdict.failures)
    out << "FAIL: " << f << "\n";
}

}  // namespace cabguard::sim
