// Pattern track data: a decoded record written into its slot on both
// channels, then both channels' curves recomputed at once so that a new target
// can brake before the next frame.
#include <cmath>

#include "controller/controller.h"

namespace cabguard {

namespace {

constexpr int kStopSlot = 0;
constexpr int kOverrunSlot = 6;
constexpr int kLengthSlot = 7;

// A stop point at or beyond this distance is parked at kFarStopDistance.
constexpr std::int32_t kFarStopLimit = 4096;
constexpr double kFarStopDistance = 4086.0;
// Every announced distance but the overrun's and slot 7's length loses this.
constexpr double kDistanceMargin = 10.0;
constexpr double kOverrunSpeed = 15.0;
constexpr double kOverrunLead = 50.0;

}  // namespace

void Controller::applyPatternRecord(const PatternRecord& record) {
  const std::int32_t kind = record.kind;
  // Sums in double: a saturated distance must not overflow an int32.
  const double limit = static_cast<double>(record.limit);
  const double distance = static_cast<double>(record.distance);
  const double length = static_cast<double>(record.length);
  const double gradient = static_cast<double>(record.gradient);

  if (kind == 10) {
    trackDataReceived = {false, false};
    for (auto& slots : slotTargetSpeed)
      slots.fill(patternSpeed);
  } else {
    trackDataReceived = {true, true};
  }

  for (int ch = 0; ch < kChannels; ++ch) {
    switch (kind) {
      case 0:
        slotDistance[ch][kStopSlot] =
            record.distance < kFarStopLimit ? distance - kDistanceMargin : kFarStopDistance;
        slotGradient[ch][kStopSlot] = std::fabs(gradient);
        slotTargetSpeed[ch][kStopSlot] = 0.0;
        // A stop slot keeps the length of its last use, which is negative once
        // the train has run past a cleared slot; it must count as live again.
        slotLength[ch][kStopSlot] = 0.0;
        if (record.distance < 0) {
          // Stop signal passed at short range: 15 km/h beyond it.
          slotTargetSpeed[ch][kOverrunSlot] = kOverrunSpeed;
          slotDistance[ch][kOverrunSlot] = kOverrunLead - distance;
          slotLength[ch][kOverrunSlot] = 0.0;
        }
        break;
      case 1:
      case 2:
      case 3:
      case 4:
        slotTargetSpeed[ch][kind] = limit;
        slotDistance[ch][kind] = distance - kDistanceMargin;
        slotLength[ch][kind] = length;
        slotGradient[ch][kind] = gradient;
        break;
      case 5:
        slotTargetSpeed[ch][kLineSpeedSlot] = limit < patternSpeed ? limit : patternSpeed;
        slotDistance[ch][kLineSpeedSlot] = distance - kDistanceMargin;
        break;
      case 7:
        slotTargetSpeed[ch][kLineSpeedSlot] = kOverrunSpeed;
        slotLength[ch][kLengthSlot] = distance;
        break;
      default:
        break;
    }
  }
  if (kind == 0 && record.distance < 0) patternEmergencyOk = {false, false};

  // The slots written, kept through a start delay until the equipment is
  // ready (an update with it ready forgets the marks at once).
  unsigned written = 0;
  switch (kind) {
    case 0:
      written = record.distance < 0 ? (1U << kStopSlot) | (1U << kOverrunSlot) : 1U << kStopSlot;
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      written = 1U << kind;
      break;
    case 5:
      written = 1U << kLineSpeedSlot;
      break;
    case 7:
      written = (1U << kLineSpeedSlot) | (1U << kLengthSlot);
      break;
    default:
      break;
  }
  for (auto& kept : slotsKeptUntilReady)
    kept = static_cast<std::uint8_t>(kept | written);

  // The service-brake demand is withdrawn, to be raised again by the updates
  // if the speed still reaches a curve; but not on a channel that holds the
  // train after it ran past a stop point.
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!stopOverrunHeld[ch]) patternServiceOk[ch] = true;
  }
  updatePattern(0);
  updatePattern(1);
}

}  // namespace cabguard
