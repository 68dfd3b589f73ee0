// Lamps, timers, the signal-code display and standstill detection.
#include <cmath>

#include "common/numeric.h"
#include "controller/bells.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

inline constexpr std::int32_t kOverrideMs = 60000;
inline constexpr std::int32_t kStandstillMs = 3000;
inline constexpr float kStandstillSpeed = 0.9F;

struct CodeAspect {
  int lamp;  // element of codeLamps lit, -1 for none
  std::int32_t display;
};

// Lamp and speed shown for the lowest code of both channels; the speeds are
// those the signal-code check supervises.
CodeAspect codeAspect(std::int32_t code) {
  switch (code) {
    case 0:
    case 2:
      return {0, kCodeDisplayBlank};
    case 3:
      return {1, kCodeDisplayBlank};
    case 4:
      return {2, 15};
    case 5:
      return {3, 25};
    case 6:
      return {4, 45};
    case 7:
      return {5, 55};
    case 8:
      return {6, 65};
    case 9:
      return {7, 75};
    case 10:
      return {8, 90};
    case 11:
      return {9, 100};
    case 12:
      return {10, 110};
    default:  // code 1 and anything unknown: nothing lit
      return {-1, kCodeDisplayBlank};
  }
}

}  // namespace

void Controller::updatePatternLamps() {
  patternNotReadyLamp = (!patternReadyAny && patternOn) ? 1 : 0;
  std::int32_t& bell = soundRequest[kPatternBell];
  watchLamp(patternOnLamp, patternOn, bell);
  watchLamp(patternBrakeLamp,
            patternOn && patternBrakeWatch[0] && !(patternServiceOkAll && patternEmergencyOkAll),
            bell);
  watchLamp(patternEmergencyLamp, patternOn && patternBrakeWatch[1] && !patternEmergencyOkAll,
            bell);
  watchLamp(trackDataLamp, trackDataAny, bell);
  if (overrideRequest) timer(kOverrideTime) = kOverrideMs;
  overrideLamp = timer(kOverrideTime) > 0 ? 1 : 0;
}

void Controller::updateModeLamps() {
  watchLamp(codeModeLamp, modesOn && (activeMode == kCodeMode || activeMode == kRestrictedMode),
            soundRequest[kCodeBell]);
  watchLamp(sectionModeState, modesOn && activeMode == kSectionMode, soundRequest[kSectionBell]);
}

// The frame time is never negative (a clock that steps back passes no
// time); the counts saturate at the int32 range instead of wrapping.
void Controller::countDownTimers() {
  timer(kPatternStartDelay) = subSaturated(timer(kPatternStartDelay), frameTime());
  timer(kOverrideTime) = subSaturated(timer(kOverrideTime), frameTime());
}

void Controller::updateCodeDisplay() {
  codeLamps = {};
  codeSpeedDisplay = kCodeDisplayBlank;
  const std::int32_t previous = lowestCode;
  lowestCode = signalCode[0] < signalCode[1] ? signalCode[0] : signalCode[1];
  if (activeMode != kCodeMode || !modesOn) return;
  if (lowestCode != previous) soundRequest[kCodeBell] = kSoundStart;
  const CodeAspect shown = codeAspect(lowestCode);
  if (shown.lamp >= 0) codeLamps[static_cast<std::size_t>(shown.lamp)] = 1;
  codeSpeedDisplay = shown.display;
}

void Controller::updateCodeBrakeLamps() {
  if ((activeMode == kCodeMode || activeMode == kRestrictedMode) && modesOn) {
    watchLamp(codeServiceLamp, !codeServicePermit, soundRequest[kCodeBell]);
    watchLamp(codeEmergencyLamp, !codeEmergencyPermit, soundRequest[kCodeBell]);
  } else {
    codeServiceLamp = 0;
    codeEmergencyLamp = 0;
  }
}

void Controller::updateStandstill() {
  if (brakeAtEmergency && standstill3s) stopHeld = false;
  // Single precision, as the host gives the speed: 0.9 km/h exactly is moving.
  if (std::fabs(speed()) < kStandstillSpeed) {
    timer(kStandstillTime) = addSaturated(timer(kStandstillTime), frameTime());
  } else {
    timer(kStandstillTime) = 0;
  }
  standstill3s = timer(kStandstillTime) > kStandstillMs;
}

}  // namespace cabguard
