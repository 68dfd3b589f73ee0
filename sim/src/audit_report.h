// The audit's page: per target its verdict, worst approach and the speeds
// that hold, a chart of the margin against the approach speed, and a link
// to the worst approach's full report; one self-contained HTML file with the
// report's charting library built in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "audit_targets.h"

namespace cabguard::sim {

// What the audit found for one target.
struct TargetSummary {
  AuditTarget target;
  std::vector<bool> held;     // by approach speed: every combination held
  std::vector<bool> reached;  // by approach speed: some approach got to it
  std::size_t failed = 0;
  std::size_t notReached = 0;
  std::optional<std::size_t> worst;         // index of the worst approach
  std::optional<std::size_t> firstFailure;  // the failing approach at the lowest speed
  double worstMargin = 0.0;
  double profileMargin = 0.0;
  std::string worstText;    // "6.8 m short with 63 km/h"
  std::string profileText;  // the scenario's own driver's approach, worst combination
  std::string heldText;     // "10-97 km/h"
  std::string report;       // the worst approach's report, beside the page
};

struct AuditPoint {
  std::size_t target = 0;
  std::optional<double> speed;  // none: the scenario's own driver
  double margin = 0.0;          // NaN: the train never got to the limit
  bool fail = false;
  std::string combination;  // the varied values, when there are any
};

struct AuditPage {
  std::string title;
  std::string scenario;
  std::vector<TargetSummary> targets;
  std::vector<AuditPoint> points;
};

std::string auditPageHtml(const AuditPage& page);

}  // namespace cabguard::sim
