/*
 * Turns an audit target into a scenario to run, and judges that run frame by frame.
 * approachScenario fixes the signal and the end conditions. ApproachWatch then ignores frames
 * until the train reaches the approach's start, gathers the furthest point and the closest margin,
 * and result turns them into a verdict once the run is over.
 */
#include "audit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cabguard::sim {
namespace {

// The host clock's range, seconds.
constexpr double kClockLimit = 2147483.0;

std::string format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

Scenario approachScenario(const Scenario& base, const AuditTarget& target,
                          std::optional<double> speed) {
  Scenario s = base;
  s.expect = Expectations{};  // the audit judges the approach itself
  if (target.signal) s.route.signals[*target.signal].aspects = {{0.0, target.aspect}};
  // The scenario's own driver stops at the earlier of the two ends. A driver at a set speed always
  // runs to runEnd, whatever end position the scenario gives.
  const double end =
      base.end.position ? std::min(*base.end.position, target.runEnd) : target.runEnd;
  s.end.position = end;
  if (speed) {
    s.driver.ignoring = IgnoringDriver{target.approachFrom, *speed};
    s.end.time = std::min(base.end.time + kApproachTime, kClockLimit - base.startTime);
    s.end.position = target.runEnd;
    s.end.stoppedFor = kStandEnd;
  }
  return s;
}

void ApproachWatch::onFrame(const FrameRow& row) {
  if (!started_) {
    // Written as a negation so that a NaN position doesn't start the approach.
    if (!(row.position >= t_.approachFrom)) return;
    started_ = true;
    startFrame_ = row.frame;
    furthest_ = row.position;
  }
  furthest_ = std::max(furthest_, row.position);
  if (isStopTarget(t_.kind)) return;
  if (!(row.position >= t_.position && row.position <= t_.to)) return;
  const double speed = std::fabs(static_cast<double>(row.speed));
  // With a limit of 50, a band of 0 and a tolerance of 5, 57 km/h gives a margin of -2.
  const double allowed = t_.limit + releaseBand(row.mode) + t_.tolerance;
  const double margin = allowed - speed;
  lastMargin_ = margin;
  // A code's limit holds from where the protection has brought the train
  // down to it: the code itself comes only at the signal before.
  if (t_.kind == TargetKind::CodeLimit && !settled_) {
    // Until the train has come down, only the top speed and last margin are kept, so these frames
    // can't become the closest one.
    if (!(speed <= allowed)) {
      inStretch_ = true;
      top_ = std::max(top_, speed);
      return;
    }
    settled_ = true;
  }
  top_ = std::max(top_, speed);
  if (!measured_ || margin < margin_) {
    margin_ = margin;
    allowed_ = allowed;
    closestAt_ = row.position;
    closestSpeed_ = speed;
  }
  measured_ = true;
  inStretch_ = true;
}

ApproachResult ApproachWatch::result(std::optional<double> stand) const {
  ApproachResult r;
  r.furthest = furthest_;
  r.stand = stand;
  if (!started_) {
    r.verdict = ApproachVerdict::NotReached;
    r.margin = std::numeric_limits<double>::quiet_NaN();
    r.failure = format("the run never reached %.1f m, where the approach starts", t_.approachFrom);
    return r;
  }
  if (isStopTarget(t_.kind)) {
    r.margin = t_.position - furthest_;
    const bool passed = furthest_ > t_.position;
    r.verdict = passed ? ApproachVerdict::Fail : ApproachVerdict::Pass;
    if (passed) {
      r.failure = stand ? format("passed by %.1f m, stood at %.1f m", -r.margin, *stand)
                        : format("passed by %.1f m and still running", -r.margin);
    }
    return r;
  }
  r.topSpeed = top_;
  if (!inStretch_) {
    r.verdict = ApproachVerdict::Pass;  // stood before it
    r.margin = std::numeric_limits<double>::quiet_NaN();
    return r;
  }
  // The train was in the stretch but never came down to the limit, so no closest frame exists and
  // the last margin stands in.
  if (t_.kind == TargetKind::CodeLimit && !settled_) {
    r.verdict = ApproachVerdict::Fail;
    r.margin = lastMargin_;
    r.allowed = t_.limit + t_.tolerance;
    r.closestAt = t_.to;
    r.failure = format("not brought down to %.0f km/h by %.1f m (%.1f km/h at most)", t_.limit,
                       t_.to, top_);
    return r;
  }
  r.margin = margin_;
  r.allowed = allowed_;
  r.closestAt = closestAt_;
  // A margin of -0.04 km/h still passes; -0.06 fails.
  r.verdict = margin_ < -kSpeedResolution ? ApproachVerdict::Fail : ApproachVerdict::Pass;
  if (r.verdict == ApproachVerdict::Fail) {
    r.failure = format("%.1f km/h at %.1f m, %.1f allowed", closestSpeed_, closestAt_, allowed_);
  }
  return r;
}

}  // namespace cabguard::sim
