// Section beacons (types 5001 to 5110): toggles, single values and the
// section-data operations; handled whatever the reverser and the mode.
#include "common/numeric.h"
#include "track/beacons.h"

namespace cabguard {

// Packs speed, distance and length as decimal fields of one number for addRestrictionEntry, four
// digits each for distance and length. Speed 60, distance 300 and length 150 give 6003000150, from
// which unpackRestrictionEntry takes back 300 and 150. Distance and length must each stay within 0
// to 9999, or they spill into the neighbouring field.
std::int64_t packRestrictionEntry(const PendingEntry& pending) {
  // At most 2^31 x 10^8 in magnitude: far inside the int64 range.
  return static_cast<std::int64_t>(pending.speed) * 100000000 +
         static_cast<std::int64_t>(pending.distance) * 10000 +
         static_cast<std::int64_t>(pending.length);
}

// The last decimal digit picks the step and the digits before it are the value: 601 is sub-code 1
// with value 60.
RestrictionStep decodeRestrictionStep(std::int32_t data) {
  return RestrictionStep{modInt32(data, 10), divInt32(data, 10)};
}

namespace {

// A restriction arrives over several beacons, gathered in pending until a commit step sends them
// on. The commit does not clear pending, so a later entry may resend only the fields that differ.
void takeRestrictionStep(Controller& controller, std::int32_t data, float currentSpeed,
                         PendingEntry& pending) {
  const auto [subCode, value] = decodeRestrictionStep(data);
  switch (subCode) {
    case kStepCommit:
      // A refused commit leaves pending as it was. An accepted one still adds nothing on a channel
      // whose sectionDataValid is false.
      if (commitsRestriction(currentSpeed))
        controller.addRestrictionEntry(packRestrictionEntry(pending));
      break;
    case kStepSpeed:
      pending.speed = value;
      break;
    case kStepDistance:
      pending.distance = value;
      break;
    case kStepLength:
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
    case kBeaconSectionArmToggle:
      controller.sectionArmEnable = !controller.sectionArmEnable;
      break;
    case kBeaconSegmentBoundary:
      // Ignored while modesOn is false; otherwise it replaces just the first segment length on
      // both channels.
      controller.setSegmentBoundary(static_cast<double>(beacon.distance));
      break;
    case kBeaconSectionTimerToggle:
      controller.sectionTimerEnable = !controller.sectionTimerEnable;
      break;
    case kBeaconReverseRunToggle:
      controller.reverseRunAllowed = !controller.reverseRunAllowed;
      break;
    case kBeaconEndTargetSpeed:
      // Holds only until the next signal aspect, since applySignalAspect sets both channels back
      // to -1.
      if (takesEndTargetSpeed(beacon.aspect)) controller.endTargetSpeed = {data, data};
      break;
    case kBeaconRestrictionStep:
      takeRestrictionStep(controller, data, currentSpeed, pending);
      break;
    case kBeaconCrossing:
      // Each crossing beacon gives two equal marker distances.
      controller.crossingDistances.push_back(static_cast<double>(data));
      controller.crossingDistances.push_back(static_cast<double>(data));
      break;
    case kBeaconAuthority:
      controller.takeSectionData(data, 0, 0);
      break;
    case kBeaconSegmentRestart:
      // Mode 1 restarts the segment list with this distance as its single element; data only
      // decides whether a section is recorded.
      controller.takeSectionData(truncDistance(beacon.distance), 1, data);
      break;
    case kBeaconSegmentAppend:
      // Mode 2 appends what lies beyond the sum so far: distance 320 after a list holding 300 adds
      // 20.
      controller.takeSectionData(truncDistance(beacon.distance), 2, data);
      break;
    case kBeaconLeadSpeed:
      controller.leadSpeed = data;
      break;
    default:
      break;
  }
}

}  // namespace cabguard
