// Pattern beacons. TODO: not built yet.
#include "track/beacons.h"

namespace cabguard {

PatternRecords decodePatternBeacon(const BeaconData& /*beacon*/) {
  return {};
}
void dispatchPatternBeacon(Controller& /*controller*/, const BeaconData& /*beacon*/) {}

}  // namespace cabguard
