// The verdict of a run: PASS, or FAIL with one line per broken expectation,
// and the margins a sweep reports (how far short of each signal and each
// stop_before position the train's front stayed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"
#include "simulation.h"
#include "summary.h"

namespace cabguard::sim {

struct Verdict {
  std::vector<std::string> failures;  // "passed S1 at stop by 321.2 m at 41.3 km/h"
  bool pass() const { return failures.empty(); }
};

struct Margin {
  std::string name;     // the signal's label, or "stop_before LABEL"
  double metres = 0.0;  // ahead of the furthest point the train reached; below 0: passed
};

// Watches the frames for what the summary does not keep: where the train
// passed each signal and stop_before position, and the worst excess over
// each speed limit.
class ExpectationWatch : public FrameObserver {
 public:
  explicit ExpectationWatch(const Scenario& scenario);
  void onFrame(const FrameRow& row) override;

  Verdict verdict(const Summary& summary) const;
  std::vector<Margin> margins() const;
  double furthest() const { return furthest_; }

 private:
  struct Passing {
    bool passed = false;
    bool atStop = false;  // the signal showed aspect 0
    double speed = 0.0;
  };
  struct Excess {
    bool found = false;
    double speed = 0.0;
    double position = 0.0;
  };

  const Scenario& s_;
  bool started_ = false;
  double furthest_ = 0.0;
  std::vector<Passing> signals_;  // by the scenario's signals
  std::vector<Passing> stops_;    // by its stop_before positions
  std::vector<Excess> excess_;    // by its limits
};

// The names of the margins, in the order margins() gives them.
std::vector<std::string> marginNames(const Scenario& scenario);

void printVerdict(std::ostream& out, const Verdict& verdict);

}  // namespace cabguard::sim
