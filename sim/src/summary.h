// What a run came to: distance, top speed, the protection's interventions,
// mode changes and stops, for the report on standard output and for tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "scenario.h"
#include "simulation.h"

namespace cabguard::sim {

// Brake applications of the protection less than kMergeGap apart count as one
// intervention: the curves of some modes release and re-apply the brake
// every few frames.
inline constexpr double kMergeGap = 5.0;  // seconds

struct Intervention {
  int applications = 0;
  double time = 0.0;
  double position = 0.0;
  double speed = 0.0;  // at its start
  double endTime = 0.0;
  double endPosition = 0.0;
  std::vector<std::int32_t> notches;  // imposed brake notches in the order they came
};

struct ModeChange {
  double time = 0.0;
  double position = 0.0;
  std::int32_t from = 0;
  std::int32_t to = 0;
};

struct Stop {
  double time = 0.0;
  double position = 0.0;
};

class Summary : public FrameObserver {
 public:
  void onFrame(const FrameRow& row) override;

  std::int64_t frames = 0;
  double startPosition = 0.0;
  double endPosition = 0.0;
  double endTime = 0.0;
  double endSpeed = 0.0;
  double topSpeed = 0.0;  // the largest |speed|
  double topSpeedPosition = 0.0;
  std::int32_t firstMode = 0;
  std::vector<Intervention> interventions;
  std::vector<ModeChange> modeChanges;
  std::vector<Stop> stops;  // each time the train came to rest after moving

  bool standing() const { return endSpeed == 0.0; }

 private:
  bool moving_ = false;
  bool wasIntervening_ = false;
  std::int32_t lastMode_ = 0;
};

void printSummary(std::ostream& out, const Scenario& scenario, const Summary& summary);

}  // namespace cabguard::sim
