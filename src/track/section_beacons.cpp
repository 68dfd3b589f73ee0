// Section beacons. TODO: not built yet.
#include "track/beacons.h"

namespace cabguard {

std::int64_t packRestrictionEntry(const PendingEntry& /*pending*/) {
  return 0;
}
void dispatchSectionBeacon(Controller& /*controller*/, const BeaconData& /*beacon*/,
                           float /*currentSpeed*/, PendingEntry& /*pending*/) {}

}  // namespace cabguard
