// Signal-code supervision (mode 1) and restricted-speed supervision (mode 2)
// of one channel.
#include <cmath>

#include "controller/controller.h"

namespace cabguard {

namespace {

inline constexpr float kLowSpeedLimit = 25.0F;
inline constexpr float kCreepSpeed = 3.0F;
inline constexpr float kRollbackSpeed = -5.0F;

// Speed limit of a signal code; codes without a limit (0 to 3) give 0, so
// that every speed is over it.
std::int32_t limitOfCode(std::int32_t code) {
  switch (code) {
    case 4:
      return 15;
    case 5:
      return 25;
    case 6:
      return 45;
    case 7:
      return 55;
    case 8:
      return 65;
    case 9:
      return 75;
    case 10:
      return 90;
    case 11:
      return 100;
    case 12:
      return 110;
    default:
      return 0;
  }
}

}  // namespace

void Controller::checkSignalCode(int ch) {
  const float v = speed();
  const bool creeping = std::fabs(v) < kCreepSpeed;

  // Backward running is accepted once it starts at a crawl, until the
  // reverser leaves backward.
  if (reverserBackward) {
    if (creeping) reverseAllowed[ch] = true;
  } else {
    reverseAllowed[ch] = false;
  }
  if (driver().reverser == 1 && v < kRollbackSpeed) rollbackLatch[ch] = true;

  codeSpeedLimit[ch] = limitOfCode(signalCode[ch]);
  const bool overSpeed =
      lowSpeedSelected ? v > kLowSpeedLimit : v >= static_cast<float>(codeSpeedLimit[ch]);
  if (overSpeed) {
    if (!reverseAllowed[ch]) codeServiceOk[ch] = false;
  } else {
    codeServiceOk[ch] = true;
  }

  const bool stopCode = signalCode[ch] == 1 || signalCode[ch] == 2 || !signalCodeValid[ch];
  if (!reverseAllowed[ch] && ((stopCode && !lowSpeedSelected) || rollbackLatch[ch])) {
    codeEmergencyOk[ch] = false;
  }
  // Released only by standing still with the brake at the emergency notch.
  if (creeping && brakeAtEmergency) {
    codeEmergencyOk[ch] = true;
    rollbackLatch[ch] = false;
  }
}

void Controller::checkRestrictedSpeed(int ch) {
  codeServiceOk[ch] = !(speed() > kLowSpeedLimit);
}

}  // namespace cabguard
