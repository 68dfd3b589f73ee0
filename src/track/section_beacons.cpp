// Section beacons (types 5001 to 5110): toggles, single values and the
// section-data operations; handled whatever the reverser and the mode.
#include "controller/numeric.h"
#include "track/beacons.h"

namespace cabguard {

std::int64_t packRestrictionEntry(const PendingEntry& pending) {
  // At most 2^31 x 10^8 in magnitude: far inside the int64 range.
  return static_cast<std::int64_t>(pending.speed) * 100000000 +
         static_cast<std::int64_t>(pending.distance) * 10000 +
         static_cast<std::int64_t>(pending.length);
}

namespace {

// Type 5007: sub-code in the last decimal digit, value in the rest; the
// commit at a standstill adds nothing.
void takeRestrictionStep(Controller& controller, std::int32_t data, float currentSpeed,
                         PendingEntry& pending) {
  const std::int32_t subCode = modInt32(data, 10);
  const std::int32_t value = divInt32(data, 10);
  switch (subCode) {
    case 0:
      if (currentSpeed != 0.0F) controller.addRestrictionEntry(packRestrictionEntry(pending));
      break;
    case 1:
      pending.speed = value;
      break;
    case 2:
      pending.distance = value;
      break;
    case 3:
      pending.length = value;
      break;
    default:
      break;
  }
}

}  // namespace

void dispatchSectionBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed,
                           PendingEntry& pending) {
  const std::int32_t data = beacon.data;
  switch (beacon.type) {
    case 5001:
      controller.sectionArmEnable = !controller.sectionArmEnable;
      break;
    case 5002:
      controller.setSegmentBoundary(static_cast<double>(beacon.distance));
      break;
    case 5003:
      controller.sectionTimerEnable = !controller.sectionTimerEnable;
      break;
    case 5004:
      controller.reverseRunAllowed = !controller.reverseRunAllowed;
      break;
    case 5006:
      if (beacon.aspect == 0) controller.endTargetSpeed = {data, data};
      break;
    case 5007:
      takeRestrictionStep(controller, data, currentSpeed, pending);
      break;
    case 5008:
      // Each crossing beacon gives two equal marker distances.
      controller.crossingDistances.push_back(static_cast<double>(data));
      controller.crossingDistances.push_back(static_cast<double>(data));
      break;
    case 5100:
      controller.takeSectionData(data, 0, 0);
      break;
    case 5101:
      controller.takeSectionData(truncDistance(beacon.distance), 1, data);
      break;
    case 5102:
      controller.takeSectionData(truncDistance(beacon.distance), 2, data);
      break;
    case 5110:
      controller.leadSpeed = data;
      break;
    default:
      break;
  }
}

}  // namespace cabguard
