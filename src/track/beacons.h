// Beacon dispatch: every beacon the train passes, decoded by its type.
#pragma once

#include <array>
#include <cstdint>

#include "controller/controller.h"
#include "plugin/host_records.h"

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

// Pure decoding of a pattern beacon (types 3 to 25, 3106 to 3110); count 0 for
// any other type. Reverser and mode are not looked at here.
PatternRecords decodePatternBeacon(const BeaconData& beacon);

// Packs a 5007 restriction: speed x 10^8 + distance x 10^4 + length, in
// signed 64-bit arithmetic from the sign-extended values.
std::int64_t packRestrictionEntry(const PendingEntry& pending);

// Float distance to int32 by truncation toward zero (NaN and out-of-range
// values as numeric.h says).
std::int32_t truncDistance(float x);

// SetBeaconData: the pattern group (reverser forward and active mode 0 only),
// then the section group (always).
void dispatchBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                    PendingEntry& pending);

// The two groups on their own.
void dispatchPatternBeacon(Controller& controller, const BeaconData& beacon);
void dispatchSectionBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                           PendingEntry& pending);

}  // namespace cabguard
