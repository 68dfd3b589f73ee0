#include "audit_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "beacon_codec.h"
#include "common/protocol.h"
#include "permitted_speed.h"
#include "route_checks.h"

namespace cabguard::sim {
namespace {

constexpr double kTopApproachSpeed = 200.0;  // km/h

std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The aspect's signal code as the plug-in maps it, 0 for none.
std::int32_t signalCode(std::int32_t aspect) {
  switch (aspect) {
    case 9:
      return 1;
    case 10:
      return 3;
    case 13:
      return 4;
    case 15:
      return 5;
    case 19:
      return 6;
    case 21:
      return 7;
    case 23:
      return 8;
    case 25:
      return 9;
    case 28:
      return 10;
    case 30:
      return 11;
    case 32:
    case 34:
      return 12;
    default:
      return 0;
  }
}

// Stop: aspect 0, and the aspects up to 100 that carry no code with a limit
// (the stop code 3 included); above 100 the aspect counts clear segments.
bool isStopAspect(std::int32_t aspect) {
  if (aspect == 0) return true;
  return aspect >= 10 && aspect <= 100 && codeLimit(aspect) == 0.0;
}

std::string signalName(const Signal& s, std::size_t index) {
  return s.label.empty() ? format("signal %zu", index + 1) : s.label;
}

// The distance a beacon carries, as the host fills it in.
float beaconDistance(const Route& route, const Beacon& b) {
  if (b.distance) return *b.distance;
  for (const Signal& s : route.signals) {
    if (s.position >= b.position) return static_cast<float>(s.position - b.position);
  }
  return 0.0f;
}

class Finder {
 public:
  Finder(const Scenario& s, const PluginSettings& settings) : s_(s), settings_(settings) {}

  std::vector<AuditTarget> run() {
    signals();
    restrictions();
    authorities();
    for (AuditTarget& t : targets_)
      afterScriptedEvents(t);
    return std::move(targets_);
  }

 private:
  // Where signal k's aspect reaches the train: as it passes the signal
  // before, or at the start.
  double handOver(std::size_t k) const {
    return k == 0 ? s_.route.startPosition : s_.route.signals[k - 1].position;
  }

  void signals() {
    const auto& signals = s_.route.signals;
    for (std::size_t k = 0; k < signals.size(); ++k) {
      const Signal& sig = signals[k];
      std::set<std::int32_t> seen;
      for (const AspectChange& c : sig.aspects) {
        if (!seen.insert(c.aspect).second) continue;
        if (isStopAspect(c.aspect)) {
          stopSignal(k, c.aspect);
        } else if (codeLimit(c.aspect) > 0.0) {
          codeStep(k, c.aspect);
        }
      }
    }
  }

  void stopSignal(std::size_t k, std::int32_t aspect) {
    const Signal& sig = s_.route.signals[k];
    // The stop beacons announce it; without one, the aspect itself does.
    double first = std::numeric_limits<double>::infinity();
    for (const Beacon& b : s_.route.beacons) {
      if (!(b.position > handOver(k) || k == 0) || b.position > sig.position) continue;
      const std::int32_t a = b.aspect ? *b.aspect : aspect;
      const auto t =
          patternTarget(b.type, a, beaconDistance(s_.route, b), b.data, settings_.patternSpeed);
      if (t && t->speed == 0.0) first = std::min(first, b.position);
    }
    if (!std::isfinite(first)) first = handOver(k);
    AuditTarget t;
    t.kind = TargetKind::StopSignal;
    t.name = format("%s at aspect %d", signalName(sig, k).c_str(), aspect);
    t.position = sig.position;
    t.to = sig.position;
    t.signal = k;
    t.aspect = aspect;
    t.approachFrom = first - kApproachLead;
    t.runEnd = sig.position + kRunPast;
    targets_.push_back(t);
  }

  void codeStep(std::size_t k, std::int32_t aspect) {
    const Signal& sig = s_.route.signals[k];
    AuditTarget t;
    t.kind = TargetKind::CodeLimit;
    t.limit = codeLimit(aspect);
    t.name =
        format("%.0f km/h code (aspect %d) of %s", t.limit, aspect, signalName(sig, k).c_str());
    t.position = handOver(k);
    t.to = sig.position;
    t.signal = k;
    t.aspect = aspect;
    t.tolerance = toleranceFor(t.position, t.to, t.limit);
    t.approachFrom = t.position - kApproachLead;
    t.runEnd = sig.position;
    targets_.push_back(t);
  }

  void restrictions() {
    for (const SpeedLimit& l : announcedLimits(s_)) {
      if (!l.announcedAt) continue;  // a signal at stop, audited above
      AuditTarget t;
      t.kind = TargetKind::Restriction;
      t.limit = l.speed;
      t.position = l.from;
      t.to = std::isfinite(l.to) ? l.to : l.from + kOpenLimitLength;
      if (!(t.to > t.position)) continue;  // ended before it began
      t.name = format("%.0f km/h from %.1f m", l.speed, l.from);
      t.tolerance = toleranceFor(t.position, t.to, t.limit);
      t.approachFrom = *l.announcedAt - kApproachLead;
      t.runEnd = t.to;
      targets_.push_back(t);
    }
  }

  // An end of authority for every authority beacon: its free distance, or
  // the end of the segments the signal ahead clears when that is nearer.
  // A lead speed moves the real end away, so the end checked is the nearer.
  void authorities() {
    std::vector<double> ends;  // segment ends, nearest first
    for (const Beacon& b : s_.route.beacons) {
      const double distance = beaconDistance(s_.route, b);
      if (b.type == kBeaconSegmentBoundary) {
        if (ends.empty()) {
          ends.push_back(b.position + distance);
        } else {
          ends.front() = b.position + distance;
        }
      } else if (b.type == kBeaconSegmentRestart) {
        ends.assign(1, b.position + distance);
      } else if (b.type == kBeaconSegmentAppend) {
        ends.push_back(b.position + distance);
      } else if (b.type == kBeaconAuthority) {
        double end = b.position + static_cast<double>(b.data);
        const std::int32_t clear = clearedSegments(b.position);
        if (clear > 0 && !ends.empty()) {
          end = std::min(
              end, ends[std::min<std::size_t>(static_cast<std::size_t>(clear), ends.size()) - 1]);
        }
        AuditTarget t;
        t.kind = TargetKind::AuthorityEnd;
        t.name = format("end of authority at %.1f m", end);
        t.position = end;
        t.to = end;
        t.approachFrom = b.position + 1.0;  // the authority is taken before the approach
        t.runEnd = end + kRunPast;
        targets_.push_back(t);
      }
    }
  }

  // The segments the signal ahead of a position clears, by the first aspect
  // above 100 it shows.
  std::int32_t clearedSegments(double position) const {
    for (const Signal& s : s_.route.signals) {
      if (s.position < position) continue;
      for (const AspectChange& c : s.aspects) {
        if (c.aspect > 100) return c.aspect % 100;
      }
      return 0;
    }
    return 0;
  }

  // The tolerance of the scenario's own expected limit over the stretch.
  double toleranceFor(double from, double to, double limit) const {
    for (const ExpectedLimit& e : s_.expect.limits) {
      if (e.speed == limit && e.from < to && e.to > from) return e.tolerance;
    }
    return 0.0;
  }

  // The driver's scripted actions before the target (a mode key, say) are
  // done before the approach starts: the driver who ignores the protection
  // presses nothing.
  void afterScriptedEvents(AuditTarget& t) const {
    for (const DriverEvent& e : s_.driver.events) {
      if (e.position && *e.position < t.position && *e.position >= t.approachFrom) {
        t.approachFrom = *e.position + 1.0;
      }
    }
  }

  const Scenario& s_;
  const PluginSettings& settings_;
  std::vector<AuditTarget> targets_;
};

}  // namespace

double codeLimit(std::int32_t aspect) {
  static constexpr double kLimits[] = {0, 0, 0, 0, 15, 25, 45, 55, 65, 75, 90, 100, 110};
  return kLimits[signalCode(aspect)];
}

std::vector<AuditTarget> auditTargets(const Scenario& scenario, const PluginSettings& settings) {
  return Finder(scenario, settings).run();
}

double highestApproachSpeed(const Scenario& scenario, const PluginSettings& settings) {
  const Vehicle& v = scenario.vehicle;
  const double power =
      v.powerAccelerations.empty()
          ? 0.0
          : *std::max_element(v.powerAccelerations.begin(), v.powerAccelerations.end());
  double top = std::min(kTopApproachSpeed, settings.patternSpeed);
  // Full power against the running resistance, a + b v + c v^2.
  for (double speed = 0.0; speed < top; speed += 0.5) {
    const double resistance =
        v.resistanceConstant + v.resistanceLinear * speed + v.resistanceQuadratic * speed * speed;
    if (!(power > resistance)) return speed;
  }
  return top;
}

double releaseBand(std::int32_t mode) {
  return mode == 0 ? 10.0 : 0.0;
}

}  // namespace cabguard::sim
