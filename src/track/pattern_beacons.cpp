// Pattern beacons: stop points, restrictions, line speed, releases, the length
// beacon and the clear beacon, decoded into pattern records.
#include "track/beacons.h"

namespace cabguard {

namespace {

// Speed above any line speed, at a point already passed: the release of a slot.
constexpr std::int32_t kReleaseLimit = 160;
// Stop point of a proceed aspect: out of reach.
constexpr std::int32_t kProceedStopDistance = 8192;
constexpr std::int32_t kRestrictionLength = 4096;

bool isProceed(std::int32_t aspect) {
  return aspect != 0 && aspect < 10;
}

PatternRecord release(std::int32_t kind) {
  return PatternRecord{kind, kReleaseLimit, 0, 0, 0};
}

void add(PatternRecords& out, const PatternRecord& record) {
  out.records[static_cast<std::size_t>(out.count)] = record;
  ++out.count;
}

// Types 3 to 5: the signal's stop point, preceded by a release of slot 1 when
// the word's tens say so and the signal shows proceed. Types 4 and 5 turn a
// stop signal closer than 100 m into an overrun (-1).
void decodeStop(PatternRecords& out, const BeaconData& beacon, bool overrunBelow100) {
  const std::int32_t t = beacon.data / 10;
  const std::int32_t g = (beacon.data % 10) * 5;
  const bool proceed = isProceed(beacon.aspect);
  if (t == 1 && proceed) add(out, release(1));
  std::int32_t s = 0;
  if (proceed) {
    s = kProceedStopDistance;
  } else if (overrunBelow100 && beacon.distance < 100.0) {
    s = -1;
  } else {
    s = truncDistance(beacon.distance);
  }
  add(out, PatternRecord{0, 0, s, 0, g});
}

// Types 6 to 12: limit in the last three digits, distance above them.
PatternRecord restriction(std::int32_t kind, std::int32_t data) {
  return PatternRecord{kind, data % 1000, data / 1000, kRestrictionLength, 0};
}

// Types 3106 to 3110: bits 0-9 distance/4, 10-17 length/4, 18-22 limit/5,
// 23-31 signed gradient/5.
PatternRecord packed(std::int32_t kind, std::int32_t w) {
  return PatternRecord{kind, ((w >> 18) & 0x1F) * 5, (w & 0x3FF) * 4, ((w >> 10) & 0xFF) * 4,
                       (w >> 23) * 5};
}

}  // namespace

namespace {

// The decoding of a beacon already read by beaconAsRead.
PatternRecords decodeRead(const BeaconData& beacon) {
  PatternRecords out;
  const std::int32_t d = beacon.data;
  switch (beacon.type) {
    case kBeaconStopSignal:
      decodeStop(out, beacon, false);
      break;
    case kBeaconStopSignalNear:
    case kBeaconStopSignalNearB:
      decodeStop(out, beacon, true);
      break;
    case kBeaconRestriction1:
      add(out, restriction(1, d));
      break;
    case kBeaconRestriction3:
      add(out, restriction(3, d));
      break;
    case kBeaconRestriction2:
      add(out, restriction(2, d));
      break;
    case kBeaconRestriction4:
      add(out, restriction(4, d));
      break;
    case kBeaconLineSpeed:
      add(out, restriction(5, d));
      break;
    case kBeaconRelease1:
      add(out, release(1));
      break;
    case kBeaconRelease3:
      add(out, release(3));
      break;
    case kBeaconRelease2:
      add(out, release(2));
      break;
    case kBeaconRelease4:
      add(out, release(4));
      break;
    case kBeaconTrainLength:
      add(out, PatternRecord{7, 0, truncDistance(beacon.distance), 0, 0});
      break;
    case kBeaconPatternClear:
      add(out, PatternRecord{10, 0, 0, 0, 0});
      break;
    case kBeaconPacked1:
      add(out, packed(1, d));
      break;
    case kBeaconPacked3:
      add(out, packed(3, d));
      break;
    case kBeaconPacked2:
      add(out, packed(2, d));
      break;
    case kBeaconPacked4:
      add(out, packed(4, d));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

PatternRecords decodePatternBeacon(const BeaconData& beacon) {
  return decodeRead(beaconAsRead(beacon));
}

void dispatchPatternBeacon(Controller& controller, const BeaconData& beacon, float currentSpeed) {
  if (patternGroupFate(controller.driver().reverser, controller.patternBeaconMode(),
                       currentSpeed) != BeaconFate::Taken)
    return;
  const PatternRecords decoded = decodeRead(beacon);
  for (int i = 0; i < decoded.count; ++i)
    controller.applyPatternRecord(decoded.records[static_cast<std::size_t>(i)]);
}

}  // namespace cabguard
