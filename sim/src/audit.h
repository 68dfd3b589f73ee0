// cabguard-sim audit: every approach to every signal and restriction of a
// route, driven through the plug-in, with the worst case of each named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audit_targets.h"
#include "json_fields.h"
#include "scenario.h"
#include "simulation.h"

namespace cabguard::sim {

// The audit's run ends this long after the scenario's own end time at the
// latest, and this long after the train has stood.
inline constexpr double kApproachTime = 600.0;  // seconds
inline constexpr double kStandEnd = 2.0;        // seconds
// Speeds are judged as they are shown, to a tenth of a km/h: an excess
// that rounds to 0.0 km/h is the frame the brake takes to act, no excess.
inline constexpr double kSpeedResolution = 0.05;  // km/h

// The scenario of one approach: the target's signal held at its aspect, and
// from the approach's start a driver who ignores the protection at speed;
// without a speed, the scenario's own driver all along.
Scenario approachScenario(const Scenario& base, const AuditTarget& target,
                          std::optional<double> speed);

enum class ApproachVerdict : std::uint8_t { Pass, Fail, NotReached };

// What one approach came to.
struct ApproachResult {
  ApproachVerdict verdict = ApproachVerdict::NotReached;
  // Stop targets: metres short of the target at the furthest point (below
  // 0: the overrun). Limits: km/h below what is allowed at the closest
  // frame (below 0: the excess). NaN when the train never reached a limit.
  double margin = 0.0;
  double furthest = 0.0;
  std::optional<double> stand;      // where the train stood at the end
  double topSpeed = 0.0;            // over the limit's stretch
  double allowed = 0.0;             // km/h at the closest frame
  double closestAt = 0.0;           // metres
  std::string failure;              // "passed by 12.3 m", "57.0 km/h at 905.0 m, 55 allowed"
  std::vector<std::string> causes;  // each intervention from the approach's start
};

// Watches a run from where the approach starts.
class ApproachWatch : public FrameObserver {
 public:
  explicit ApproachWatch(const AuditTarget& target) : t_(target) {}
  void onFrame(const FrameRow& row) override;

  bool started() const { return started_; }
  std::int64_t startFrame() const { return startFrame_; }
  // The result once the run is over; the interventions are the caller's.
  ApproachResult result(std::optional<double> stand) const;

 private:
  const AuditTarget& t_;
  bool started_ = false;
  std::int64_t startFrame_ = 0;
  double furthest_ = 0.0;
  bool inStretch_ = false;  // a frame within the limit's stretch was seen
  bool settled_ = false;    // a code limit: the train came down to it
  bool measured_ = false;   // a frame was held against the limit
  double margin_ = 0.0;
  double top_ = 0.0;
  double allowed_ = 0.0;
  double closestAt_ = 0.0;
  double closestSpeed_ = 0.0;
  double lastMargin_ = 0.0;
};

}  // namespace cabguard::sim
