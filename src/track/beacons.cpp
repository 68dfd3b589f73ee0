// SetBeaconData's dispatch: the pattern group is handled before the section
// group; a type belongs to at most one of them.
#include "track/beacons.h"

#include <cmath>

#include "common/numeric.h"

namespace cabguard {

std::int32_t truncDistance(float x) {
  return truncToInt32(static_cast<double>(x));
}

BeaconData beaconAsRead(const BeaconData& beacon) {
  BeaconData read = beacon;
  if (!std::isfinite(read.distance)) read.distance = 0.0F;
  if (read.aspect < 0) read.aspect = 0;
  return read;
}

void dispatchBeacon(Controller& controller, const BeaconData& given, float currentSpeed,
                    PendingEntry& pending) {
  const BeaconData beacon = beaconAsRead(given);
  dispatchPatternBeacon(controller, beacon, currentSpeed);
  dispatchSectionBeacon(controller, beacon, currentSpeed, pending);
}

}  // namespace cabguard
