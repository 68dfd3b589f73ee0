/*
 * Looks through a scenario, without running it, for things that would keep the train or the
 * plug-in from doing what the route seems to ask, and returns them as warnings that point to their
 * place. Checker makes five passes over the same scenario and settings and gathers what they find
 * in one list. For a beacon, patternTarget decodes what it would tell the plug-in, approachSpeed
 * gives the speed to expect there, and patternBrakingDistance the distance that speed needs; too
 * short a distance becomes a warning. The other passes compare positions, aspects, keys and the
 * needs of section mode with fixed rules.
 */
#include "route_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "common/curve.h"
#include "common/protocol.h"
#include "track/beacons.h"

namespace cabguard::sim {
namespace {

// A text of more than 511 characters is cut there. The arguments go through C varargs, so they
// must be numbers or C strings that match the format; a std::string has to be passed by its
// c_str().
std::string format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Slot distances beyond this are held at 4086 m (4096 less the 10 m margin).
constexpr std::int32_t kFarStop = 4096;
// The curves brake towards 10 km/h above the slot's target.
constexpr double kCurveMargin = 10.0;
// The stop distance the plug-in gives a proceed aspect, and the limit of a
// slot's release.
constexpr std::int32_t kProceedStop = 8192;
constexpr std::int32_t kReleaseLimit = 160;

// 0 is stop, and so, for this test, is every code from 10 up. stopAspect therefore takes an aspect
// of 10 for a stop.
bool isProceed(std::int32_t aspect) {
  return aspect != 0 && aspect < 10;
}

// Every type SetBeaconData does something with.
bool beaconTypeUsed(std::int32_t type) {
  // A type missing from this set is reported as ignored and gets no placement check, so the set
  // has to keep step with the plug-in.
  static const std::set<std::int32_t> used = {
      kBeaconStopSignal,       kBeaconStopSignalNear,  kBeaconStopSignalNearB,
      kBeaconRestriction1,     kBeaconRestriction3,    kBeaconRestriction2,
      kBeaconRestriction4,     kBeaconLineSpeed,       kBeaconRelease1,
      kBeaconRelease3,         kBeaconRelease2,        kBeaconRelease4,
      kBeaconTrainLength,      kBeaconPatternClear,    kBeaconPacked1,
      kBeaconPacked3,          kBeaconPacked2,         kBeaconPacked4,
      kBeaconSectionArmToggle, kBeaconSegmentBoundary, kBeaconSectionTimerToggle,
      kBeaconReverseRunToggle, kBeaconEndTargetSpeed,  kBeaconRestrictionStep,
      kBeaconCrossing,         kBeaconAuthority,       kBeaconSegmentRestart,
      kBeaconSegmentAppend,    kBeaconLeadSpeed};
  return used.count(type) != 0;
}

// Aspects the plug-in gives a meaning: 0 (stop) and 1 to 9 (proceed) for the
// stop beacons, the signal codes, and the clear-segment counts above 100.
bool aspectKnown(std::int32_t aspect) {
  static const std::set<std::int32_t> codes = {10, 13, 15, 19, 21, 23, 25, 28, 30, 32, 34};
  // 100 itself is not known, as it is neither a code nor above 100; 101 is.
  return (aspect >= 0 && aspect <= 9) || codes.count(aspect) != 0 || aspect > 100;
}

bool keyRead(std::int32_t key) {
  static const std::set<std::int32_t> keys = {2, 3, 7, 8, 9, 10, 12, 13, 14, 15};
  return keys.count(key) != 0;
}

// The aspect a stop beacon is checked with: the first stop aspect its signal
// ever shows, since the train may pass the beacon while it stands.
std::int32_t stopAspect(const Signal& signal) {
  // Aspects 1, 10, 0 in that order give 10, not 0.
  for (const AspectChange& c : signal.aspects) {
    if (!isProceed(c.aspect)) return c.aspect;
  }
  // A signal that never shows a stop is checked with its first aspect. The list must not be empty.
  return signal.aspects.front().aspect;
}

// Gives the first signal in list order at or beyond the position, which is the nearest one as long
// as the signals are sorted by position. Null when none lies ahead.
const Signal* signalFor(const Route& route, double position) {
  for (const Signal& s : route.signals) {
    if (s.position >= position) return &s;
  }
  return nullptr;
}

class Checker {
 public:
  Checker(const Scenario& s, const PluginSettings& settings) : s_(s), settings_(settings) {}

  // No pass uses what another has found; their order only settles the order of the warnings.
  std::vector<Problem> run() {
    positions();
    beacons();
    signals();
    section();
    vehicleAndDriver();
    // Moves the list out of the member, so a checker serves for one run.
    return std::move(warnings_);
  }

 private:
  void warn(std::string where, std::string what) {
    warnings_.push_back({std::move(where), std::move(what)});
  }

  // Is the position one the train passes between the start and the end?
  void placed(const std::string& where, const char* what, double position, bool passedAtStart) {
    const Route& r = s_.route;
    // With the start at 100 m, a beacon or signal at 100 m is reported and a mark at 100 m is not.
    const bool behind = passedAtStart ? position < r.startPosition : position <= r.startPosition;
    if (behind) {
      warn(where, format("%s at %.1f m lies %sbehind the route's start (%.1f m): the train never "
                         "reaches it",
                         what, position, passedAtStart ? "" : "at or ", r.startPosition));
    } else if (s_.end.position && position > *s_.end.position) {
      // Something exactly at the end is still accepted, and a scenario without an end position has
      // no upper bound at all.
      warn(where, format("%s at %.1f m lies beyond the route's end (%.1f m): the run ends before "
                         "it",
                         what, position, *s_.end.position));
    }
  }

  void positions() {
    if (s_.end.position && *s_.end.position <= s_.route.startPosition) {
      warn("/end/position",
           format("the end %.1f m is not ahead of the start (%.1f m): the run ends at once",
                  *s_.end.position, s_.route.startPosition));
    }
    for (const Beacon& b : s_.route.beacons) {
      // The formatted text is a temporary that lives until this call returns, so placed may read
      // the pointer but not keep it.
      placed(b.pointer, format("the beacon (type %d)", b.type).c_str(), b.position, false);
    }
    for (const Signal& sig : s_.route.signals) {
      placed(sig.pointer, "the signal", sig.position, false);
    }
    for (const Mark& m : s_.route.marks)
      placed(m.pointer, "the mark", m.position, true);
  }

  void beacons() {
    for (const Beacon& b : s_.route.beacons) {
      if (!beaconTypeUsed(b.type)) {
        warn(b.pointer, format("the plug-in ignores beacons of type %d", b.type));
        continue;
      }
      const Signal* signal = signalFor(s_.route, b.position);
      // What the scenario leaves out comes from the next signal: a beacon at 400 m before a signal
      // at 1000 m gets 600 m and that signal's stop aspect. A value that is given wins, even a 0.
      // With no signal ahead both fall back to 0.
      const std::int32_t aspect = b.aspect ? *b.aspect : (signal ? stopAspect(*signal) : 0);
      const float distance =
          b.distance ? *b.distance
                     : (signal ? static_cast<float>(signal->position - b.position) : 0.0f);
      const auto target = patternTarget(b.type, aspect, distance, b.data, settings_.patternSpeed);
      // No target means that the beacon sets nothing to brake for, as with a proceed aspect.
      if (target) patternPlacement(b, *target, distance);
    }
  }

  void patternPlacement(const Beacon& b, const PatternTarget& t, float signalDistance) {
    // The target point on the route. The 10 m margin is already off t.distance, so a stop 400 m
    // past a beacon at 500 m is aimed at 890 m.
    const double at = b.position + t.distance;
    if (t.emergency) {
      warn(b.pointer, format("the stop beacon is %.1f m from its signal, under 100 m: the train "
                             "gets the emergency brake as it passes",
                             static_cast<double>(signalDistance)));
      return;
    }
    const double v = approachSpeed(s_, b.position, settings_.patternSpeed);
    const double needed = patternBrakingDistance(v, t, settings_);
    // Must come before the comparison with zero: NaN fails every comparison and would slip through
    // it.
    if (std::isnan(needed)) {
      warn(b.pointer, format("the gradient %.0f leaves the pattern curve no deceleration "
                             "(Deceleration %.4g): from this beacon on the protection brakes "
                             "above %.0f km/h, however far the target point",
                             t.gradient, settings_.patternDeceleration, t.speed + kCurveMargin));
      return;
    }
    // Zero means that the train arrives below the speed the curve ends at, so any distance will
    // do.
    if (needed <= 0.0) return;
    // The train at v is on or above the curve as it passes the beacon.
    const double curve = brakingCurve(t.speed + kCurveMargin,
                                      (settings_.patternDeceleration - t.gradient / 30.0) * 7.2,
                                      clipDistance(t.distance - v / 3.6 * settings_.patternRTime));
    // Negated so that a NaN curve leaves here too and gives no warning.
    if (!(v >= curve)) return;
    // The target stays where it is, so moving the beacon back by this much makes up the shortfall:
    // 620 m needed and 500 m given means 120 m earlier.
    const double late = needed - t.distance;
    warn(b.pointer,
         format("placed too late for a train at %.0f km/h: the pattern brake curve for %.0f km/h "
                "at %.1f m begins %.1f m before it, at %.1f m, but the beacon gives %.1f m, "
                "%.1f m too few: move it to %.1f m or earlier, keeping the target point",
                v, t.speed, at, needed, at - needed, t.distance, late, b.position - late));
  }

  void signals() {
    for (const Signal& sig : s_.route.signals) {
      std::set<std::int32_t> seen;
      for (const AspectChange& c : sig.aspects) {
        // An aspect that comes back is looked at once for each signal: 50, 1, 50 gives one
        // warning.
        if (!seen.insert(c.aspect).second) continue;
        if (!aspectKnown(c.aspect)) {
          warn(sig.pointer,
               format("the plug-in knows no signal aspect %d: it reads as no code", c.aspect));
        }
      }
    }
  }

  // Where section mode may begin: a key event (at a position when given,
  // else anywhere), or the arm timer when the route arms it.
  void section() {
    const Route& r = s_.route;
    // Each entry pairs the place a warning points to with the position by which the beacons must
    // have been passed. No position means that a beacon anywhere on the route counts.
    std::vector<std::pair<std::string, std::optional<double>>> entries;
    for (const DriverEvent& e : s_.driver.events) {
      if ((e.press && *e.press == kKeySelectSection) ||
          (e.keyDown && *e.keyDown == kKeySelectSection)) {
        entries.emplace_back(e.pointer, e.position);
      }
    }
    // A beacon exactly at the position counts: by 800 m, one at 800 m is in and one at 801 m is
    // not.
    const auto count = [&](std::int32_t type, std::optional<double> before) {
      return std::count_if(r.beacons.begin(), r.beacons.end(), [&](const Beacon& b) {
        return b.type == type && (!before || b.position <= *before);
      });
    };
    // The timer is considered only when no key event enters section mode, and it takes both
    // toggles.
    if (entries.empty() && count(kBeaconSectionArmToggle, std::nullopt) > 0 &&
        count(kBeaconSectionTimerToggle, std::nullopt) > 0) {
      entries.emplace_back("/route/beacons", std::nullopt);
    }
    for (const auto& [where, before] : entries) {
      const std::string place = before ? format(" by %.1f m", *before) : std::string();
      // The pointer also tells how the mode was entered, so this text must equal the one put in
      // with the timer's entry above.
      const char* how =
          where == "/route/beacons" ? "the arm timer (types 5001 and 5003)" : "the section key (7)";
      // The tests from here on are independent, not a chain, so one entry can give up to four
      // warnings.
      if (count(kBeaconSegmentBoundary, before) == 0) {
        warn(where, format("section mode is entered by %s with no segment data (a type 5002 "
                           "beacon)%s: the channels are at fault and brake at once",
                           how, place.c_str()));
      }
      if (count(kBeaconSectionArmToggle, before) == 0) {
        warn(where, format("section mode is entered by %s without arming (a type 5001 "
                           "beacon)%s: the channels are at fault and brake at once",
                           how, place.c_str()));
      }
      if (count(kBeaconAuthority, before) == 0) {
        warn(where, format("section mode is entered by %s with no authority (a type 5100 "
                           "beacon)%s: the end of authority is at the train",
                           how, place.c_str()));
      }
      bool clears = false;
      for (const Signal& sig : r.signals) {
        for (const AspectChange& c : sig.aspects) {
          // The hundreds alone clear nothing: 101 and 203 count, 200 does not. One such aspect on
          // any signal is enough, whatever its position or time.
          if (c.aspect > 100 && c.aspect % 100 != 0) clears = true;
        }
      }
      if (!clears) {
        warn(where, format("section mode is entered by %s but no signal clears a segment (an "
                           "aspect of 101 or more): the end of authority is at the train",
                           how));
      }
    }
    // The aspects below matter in section mode alone, so a scenario that never enters it is done
    // here.
    if (entries.empty()) return;
    for (const Signal& sig : r.signals) {
      for (const AspectChange& c : sig.aspects) {
        if (c.aspect >= 100 && c.aspect % 100 == 0) {
          warn(sig.pointer, format("aspect %d clears no segment, fewer than the one the train "
                                   "stands in: in section mode it brakes at once",
                                   c.aspect));
        }
      }
    }
  }

  void vehicleAndDriver() {
    // The emergency notch is one above the service notches. With 6 of them notch 7 is already the
    // emergency one; with 5 it is notch 6, which both 7 and 6 reach.
    if (s_.vehicle.brakeNotches < 7) {
      warn("/vehicle/brake_notches",
           format("%d service notches: the protection's fixed notches 7, 6, 5, 4 reach the "
                  "emergency notch (%d) on this vehicle",
                  s_.vehicle.brakeNotches, s_.vehicle.brakeNotches + 1));
    }
    for (const DriverEvent& e : s_.driver.events) {
      // The name completes the pointer, so that the warning leads to the very member of the event
      // that holds the key. Members that are not set are passed over.
      for (const auto& [name, key] : {std::pair{"press", e.press}, std::pair{"key_down", e.keyDown},
                                      std::pair{"key_up", e.keyUp}}) {
        if (key && !keyRead(*key)) {
          warn(e.pointer + "/" + name,
               format("the plug-in reads no key %d (its keys are 2, 3, 7 to 10, 12 to 15)", *key));
        }
      }
    }
  }

  // Held by reference, so scenario and settings must outlive the checker; in checkRoute they do,
  // as it lasts for one statement.
  const Scenario& s_;
  const PluginSettings& settings_;
  std::vector<Problem> warnings_;
};

}  // namespace

// Decodes the values as a beacon and turns the last record into one target. Nothing comes back
// when there is no record, when the record is a proceed or a release, or when its kind is not
// handled below.
std::optional<PatternTarget> patternTarget(std::int32_t type, std::int32_t aspect, float distance,
                                           std::int32_t data, double patternSpeed) {
  BeaconData beacon{};
  beacon.type = type;
  beacon.aspect = aspect;
  beacon.distance = distance;
  beacon.data = data;
  const PatternRecords decoded = decodePatternBeacon(beacon);
  if (decoded.count == 0) return std::nullopt;
  // The last record is the target; a stop beacon's release comes first.
  const PatternRecord& r = decoded.records[static_cast<std::size_t>(decoded.count - 1)];
  PatternTarget t;
  switch (r.kind) {
    case 0:
      // Has to be tested before the cap below, which would make an ordinary target at 4086 m of
      // it.
      if (r.distance == kProceedStop) return std::nullopt;  // out of reach
      t.speed = 0.0;
      // A stop at 600 m becomes 590 m, and one at 5000 m is held at 4086 m.
      t.distance = r.distance < kFarStop ? r.distance - 10.0 : kFarStop - 10.0;
      // Only the size of the gradient counts for this kind; kinds 1 to 4 keep the sign.
      t.gradient = std::abs(r.gradient);
      t.emergency = r.distance < 0;
      return t;
    case 1:
    case 2:
    case 3:
    case 4:
      // All three must hold for a release: a limit of 160 at some distance ahead is still a
      // target.
      if (r.limit == kReleaseLimit && r.distance == 0 && r.length == 0) return std::nullopt;
      t.speed = r.limit;
      t.distance = r.distance - 10.0;
      t.gradient = r.gradient;
      return t;
    case 5:
      // The lower of the two speeds holds: a limit of 130 with a pattern speed of 110 gives 110.
      t.speed = r.limit < patternSpeed ? r.limit : patternSpeed;
      t.distance = r.distance - 10.0;
      return t;
    default:
      return std::nullopt;
  }
}

double patternBrakingDistance(double speed, const PatternTarget& target,
                              const PluginSettings& settings) {
  // The gain in speed squared per metre. With the deceleration in km/h per second, speeds in km/h
  // and distance in metres, v^2 = 2 * 3.6 * a * x, hence 7.2. A deceleration of 4 on a gradient of
  // 10 leaves 3.667 and gives 26.4.
  const double e = (settings.patternDeceleration - target.gradient / 30.0) * 7.2;
  // With nothing left to brake with, no distance is enough. The caller has to ask with isnan.
  if (!(e > 0.0)) return std::nan("");
  // For a target of 45 km/h this is 55. From 95 km/h with 26.4 from above and a reaction time of 1
  // s, the result is (9025 - 3025) / 26.4 = 227.3 m plus 95 / 3.6 = 26.4 m, together 253.7 m.
  const double allowed = target.speed + kCurveMargin;
  if (!(speed >= allowed)) return 0.0;
  // The curve at distance x is sqrt(allowed^2 + e (x - reaction)); it meets
  // the speed where x = (speed^2 - allowed^2) / e + reaction.
  return (speed * speed - allowed * allowed) / e + speed / 3.6 * settings.patternRTime;
}

// The highest speed the driver's profile holds anywhere from the route's start to the position,
// capped at lineSpeed. Earlier steps count because the train may not have slowed to the newest one
// yet: 90 from 0 m and 60 from 500 m give 90 at 600 m. Without a profile it is lineSpeed.
double approachSpeed(const Scenario& s, double position, double lineSpeed) {
  const auto& steps = s.driver.profile;
  if (steps.empty()) return lineSpeed;
  double top = 0.0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Step i holds from its own start (the first from anywhere) to the next.
    const bool startsBefore = i == 0 || steps[i].from < position;
    // A step that the next one replaces at or before the start is never driven, and counting it
    // could make the result too high. The last step has no end.
    const bool endsAfterStart = i + 1 >= steps.size() || steps[i + 1].from > s.route.startPosition;
    if (startsBefore && endsAfterStart) top = std::max(top, steps[i].speed);
  }
  return std::min(top, lineSpeed);
}

// The list is empty when no check found anything; otherwise it follows the order of the passes,
// not the positions on the route.
std::vector<Problem> checkRoute(const Scenario& scenario, const PluginSettings& settings) {
  return Checker(scenario, settings).run();
}

}  // namespace cabguard::sim
