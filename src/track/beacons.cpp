// SetBeaconData's dispatch: the pattern group is handled before the section
// group; a type belongs to at most one of them.
#include "track/beacons.h"

#include "common/numeric.h"

namespace cabguard {

std::int32_t truncDistance(float x) {
  return truncToInt32(static_cast<double>(x));
}

void dispatchBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                    PendingEntry& pending) {
  dispatchPatternBeacon(controller, beacon);
  dispatchSectionBeacon(controller, beacon, currentSpeed, pending);
}

}  // namespace cabguard
