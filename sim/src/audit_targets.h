// What an audit checks on a route: every signal at each stop aspect the
// scenario gives it, every restriction its beacons or signal codes announce,
// and in section mode every end of authority; for each, where an approach
// starts and where a run past it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin_settings.h"
#include "scenario.h"

namespace cabguard::sim {

enum class TargetKind : std::uint8_t {
  StopSignal,    // the train must stand before the signal
  AuthorityEnd,  // the train must stand before the end of its authority
  Restriction,   // a beacon's limit over a stretch
  CodeLimit,     // a signal code's limit, from where the protection has brought the train to it
};

inline bool isStopTarget(TargetKind kind) {
  return kind == TargetKind::StopSignal || kind == TargetKind::AuthorityEnd;
}

struct AuditTarget {
  TargetKind kind = TargetKind::StopSignal;
  std::string name;        // "S1 at aspect 0", "45 km/h from 900.0 m"
  double position = 0.0;   // the signal or the end of authority; a limit's start
  double to = 0.0;         // a limit's end as checked
  double limit = 0.0;      // km/h, for the limits
  double tolerance = 0.0;  // km/h allowed above the limit and the protection's release band
  // The signal held at a stop aspect (or at the code's aspect) in its
  // approaches, by index into the route's signals.
  std::optional<std::size_t> signal;
  std::int32_t aspect = 0;
  double approachFrom = 0.0;  // where the driver who ignores the protection takes over
  double runEnd = 0.0;        // where a run that is still moving ends
};

// The approach starts this far before the first thing that announces the
// target, so that the train passes it at the approach speed.
inline constexpr double kApproachLead = 50.0;  // metres
// A run that has not stood by this far past a stop target, or the end of a
// limit, ends there.
inline constexpr double kRunPast = 1000.0;  // metres
// A limit without an end is checked over this length.
inline constexpr double kOpenLimitLength = 2000.0;  // metres

// The limit a signal aspect's code gives, 0 for an aspect without a code
// limit (stop, no code, back to pattern mode).
double codeLimit(std::int32_t aspect);

std::vector<AuditTarget> auditTargets(const Scenario& scenario, const PluginSettings& settings);

// The highest approach speed: the pattern line speed, the vehicle's own top
// speed (where its full power no longer beats the running resistance), and
// at most 200 km/h.
double highestApproachSpeed(const Scenario& scenario, const PluginSettings& settings);

// The protection's own release band over a limit in an active mode: the
// pattern curves bring the train to 10 km/h above a restriction at its
// start; the code and section curves brake at the limit itself.
double releaseBand(std::int32_t mode);

}  // namespace cabguard::sim
