// Beacon dispatch: every beacon the train passes, decoded by its type.
#pragma once

#include <array>
#include <cstdint>

#include "common/host_records.h"
#include "controller/controller.h"

namespace cabguard {

// The restriction entry that type 5007 beacons build in steps; kept beside the
// Controller by the boundary. Initialize sets 120 km/h, 0 m, 0 m.
struct PendingEntry {
  std::int32_t speed = 0;
  std::int32_t distance = 0;
  std::int32_t length = 0;
};

// Up to two pattern records decoded from one beacon, in the order in which
// they are applied.
struct PatternRecords {
  std::array<PatternRecord, 2> records{};
  int count = 0;
};

// Type 5007's word: the sub-code in the last decimal digit, the value in the
// rest (remainder and quotient take the sign of the word).
struct RestrictionStep {
  std::int32_t subCode = 0;
  std::int32_t value = 0;
};
RestrictionStep decodeRestrictionStep(std::int32_t data);

// A packed restriction entry taken apart as addRestrictionEntry takes it: the
// speed keeps the other fields as its fraction (before the MaxSpd cap), and a
// distance or length of 10000 m or more carries into the field above it.
struct RestrictionEntry {
  double speed = 0.0;
  std::int64_t distance = 0;
  std::int64_t length = 0;
};
RestrictionEntry unpackRestrictionEntry(std::int64_t packed);

// What the dispatch reads besides the beacon to decide whether it acts.
struct BeaconState {
  std::int32_t reverser = 0;
  std::int32_t activeMode = 0;  // as the pattern group sees it (patternBeaconMode)
  bool modesOn = false;
  bool sectionArmEnable = false;
  float speed = 0.0F;         // the Controller's, for section data
  float currentSpeed = 0.0F;  // the boundary's, for the 5007 commit
  ChannelPair sectionDataValid{false, false};
};
BeaconState beaconState(const Controller& controller, float currentSpeed);

// Whether a beacon acts, and if not, why. The dispatch asks the same
// questions through the predicates below.
enum class BeaconFate : std::uint8_t {
  Taken,
  Stored,              // 5007 speed, start or length: kept for the next commit
  UnknownType,         // no group does anything with the type
  ReverserNotForward,  // pattern beacon with the reverser backward, or in neutral
                       // while the train does not run forward
  NotPatternMode,      // pattern beacon outside pattern mode
  AspectNotZero,       // 5006 on an aspect above 0
  UnknownSubCode,      // 5007 with a sub-code other than 0 to 3
  CommitStanding,      // 5007 commit at a standstill
  NoSectionData,       // 5007 commit while neither channel holds section data
  ModesCutOut,         // 5002 while the modes are cut out
  MovingUnarmed,       // 5100, 5101, 5102 moving with section arming off (5102
                       // still records its panel section)
};
BeaconFate beaconFate(const BeaconState& state, const BeaconData& beacon);

// The pattern group acts in pattern mode only, with the reverser forward, or
// in neutral while the train runs forward: coasting past a target is passing
// it. A position other than -1, 0 and 1 counts as forward.
inline BeaconFate patternGroupFate(std::int32_t reverser, std::int32_t activeMode,
                                   float currentSpeed) {
  const bool forward = (reverser != -1 && reverser != 0) || (reverser == 0 && currentSpeed > 0.0F);
  if (!forward) return BeaconFate::ReverserNotForward;
  if (activeMode != kPatternMode) return BeaconFate::NotPatternMode;
  return BeaconFate::Taken;
}
// Section data is taken while armed or at a standstill; a NaN speed counts
// as moving.
inline bool takesSectionData(bool sectionArmEnable, float speed) {
  return sectionArmEnable || speed == 0.0F;
}
// The 5007 commit at a standstill adds nothing; NaN commits.
inline bool commitsRestriction(float currentSpeed) {
  return currentSpeed != 0.0F;
}
// An aspect below 0 counts as 0, stop.
inline bool takesEndTargetSpeed(std::int32_t aspect) {
  return aspect <= 0;
}
// Types 5101 and 5102 record a panel section for a word of exactly 1.
inline bool recordsSection(std::int32_t word) {
  return word == 1;
}

// Pure decoding of a pattern beacon (types 3 to 25, 3106 to 3110); count 0 for
// any other type. Reverser and mode are not looked at here.
PatternRecords decodePatternBeacon(const BeaconData& beacon);

// Packs a 5007 restriction: speed x 10^8 + distance x 10^4 + length, in
// signed 64-bit arithmetic from the sign-extended values.
std::int64_t packRestrictionEntry(const PendingEntry& pending);

// Float distance to int32 by truncation toward zero (NaN and out-of-range
// values as numeric.h says).
std::int32_t truncDistance(float x);

// The beacon as every type reads it: a distance that is not finite counts as
// 0 m, and an aspect below 0 as 0 (stop). A route's bad value then places a
// target at the beacon or shows stop, never one out of reach or proceed.
BeaconData beaconAsRead(const BeaconData& beacon);

// SetBeaconData: the pattern group (active mode 0 only, with the reverser
// forward, or in neutral while the train runs forward), then the section
// group (always).
void dispatchBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                    PendingEntry& pending);

// The two groups on their own, each given the beacon as beaconAsRead gives
// it.
void dispatchPatternBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed);
void dispatchSectionBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                           PendingEntry& pending);

}  // namespace cabguard
