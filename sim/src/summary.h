// What a run came to: distance, top speed, the protection's interventions,
// mode changes and stops, for the report on standard output and for tests.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "causes.h"
#include "scenario.h"
#include "simulation.h"

namespace cabguard::sim {

// Brake applications of the protection for the same cause less than
// kMergeGap apart count as one intervention: the curves of some modes release
// and re-apply the brake every few frames.
inline constexpr double kMergeGap = 5.0;  // seconds

// One intervention: what the protection braked for, from its first to its
// last imposing frame.
struct Intervention {
  Cause cause;
  int applications = 0;
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;  // the last frame in which the brake was imposed
  double time = 0.0;
  double position = 0.0;
  double speed = 0.0;  // at its start
  double endTime = 0.0;
  double endPosition = 0.0;
  std::int32_t lowestNotch = 0;
  std::int32_t highestNotch = 0;
  std::int32_t lastNotch = 0;
  int notchChanges = 0;          // between frames of this intervention
  std::bitset<128> notchesSeen;  // every notch imposed, emergency included

  bool imposed(std::int32_t notch) const {
    return notch >= 0 && notch < 128 && notchesSeen.test(static_cast<std::size_t>(notch));
  }
};

// The cause with the notches: "pattern brake curve (notch 8)", "section
// notches 4 to 7, 120 changes over 38 s".
std::string describe(const Intervention& intervention, std::int32_t brakeNotches);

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
  explicit Summary(std::int32_t brakeNotches) : causes_(brakeNotches) {}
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
  CauseReader causes_;
  bool moving_ = false;
  bool wasIntervening_ = false;
  std::int32_t lastMode_ = 0;
};

void printSummary(std::ostream& out, const Scenario& scenario, const Summary& summary);
// The same without a route, for a drive recorded in the simulator: heading
// names it ("recorded drive x.log").
void printSummary(std::ostream& out, const std::string& heading, std::int32_t brakeNotches,
                  double framePeriod, const Summary& summary);

}  // namespace cabguard::sim
