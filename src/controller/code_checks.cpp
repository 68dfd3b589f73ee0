// Signal-code supervision (mode 1) and restricted-speed supervision (mode 2)
// of one channel.
#include <array>
#include <cmath>
#include <cstdint>

#include "controller/controller.h"

namespace cabguard {

namespace {

inline constexpr float kLowSpeedLimit = 25.0F;
inline constexpr float kCreepSpeed = 3.0F;
inline constexpr float kRollbackSpeed = -5.0F;

// Speed limit of a signal code, km/h, and the same as the float the speed is
// compared with, converted once here. Codes without a limit (0 to 3, or any
// other number) give 0, so that every speed is over it.
struct CodeLimit {
  std::int32_t kmh = 0;
  float speed = 0.0F;
};

constexpr auto kCodeLimits = [] {
  constexpr std::array<std::int32_t, 13> kmh = {0, 0, 0, 0, 15, 25, 45, 55, 65, 75, 90, 100, 110};
  std::array<CodeLimit, kmh.size()> limits{};
  for (std::size_t i = 0; i < kmh.size(); ++i)
    limits[i] = CodeLimit{kmh[i], static_cast<float>(kmh[i])};
  return limits;
}();

CodeLimit limitOfCode(std::int32_t code) {
  const auto i = static_cast<std::uint32_t>(code);
  return i < kCodeLimits.size() ? kCodeLimits[i] : CodeLimit{};
}

}  // namespace

void Controller::checkSignalCode(int ch) {
  const float v = speed();
  const bool creeping = std::fabs(v) < kCreepSpeed;

  // Backward running is accepted once it starts at a crawl, until the
  // reverser leaves backward.
  bool reverse = false;
  if (reverserBackward) reverse = creeping || reverseAllowed[ch];
  reverseAllowed[ch] = reverse;
  // The speed first: it is compared above already, so comparing it here too
  // raises nothing new, and it rarely holds.
  bool rollback = rollbackLatch[ch];
  // A train rolls back against any reverser position but backward: in
  // neutral as much as in forward.
  if (v < kRollbackSpeed && reverserPosition() != -1) rollback = true;

  const std::int32_t code = signalCode[ch];
  const CodeLimit limit = limitOfCode(code);
  codeSpeedLimit[ch] = limit.kmh;
  const bool overSpeed = lowSpeedSelected ? v > kLowSpeedLimit : v >= limit.speed;
  if (overSpeed) {
    if (!reverse) codeServiceOk[ch] = false;
  } else {
    codeServiceOk[ch] = true;
  }

  if (!reverse) {
    const bool stopCode = code == 1 || code == 2 || !signalCodeValid[ch];
    if (rollback || (stopCode && !lowSpeedSelected)) codeEmergencyOk[ch] = false;
  }
  // Released only by standing still with the brake at the emergency notch.
  if (creeping && brakeAtEmergency) {
    codeEmergencyOk[ch] = true;
    rollback = false;
  }
  rollbackLatch[ch] = rollback;
}

void Controller::checkRestrictedSpeed(int ch) {
  codeServiceOk[ch] = !(speed() > kLowSpeedLimit);
}

}  // namespace cabguard
