// Operating modes: the per-channel step (arming of mode 3, the mode's own
// update, the transitions) and the commit of channel 0's mode.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/numeric.h"
#include "controller/controller.h"
#include "controller/section_entries.h"

namespace cabguard {

namespace {

// Sound requests 0 to 20, silenced whenever section mode is not active.
constexpr auto kSectionSoundsSilent = [] {
  std::array<std::int32_t, 21> silent{};
  silent.fill(kSoundSilence);
  return silent;
}();

inline constexpr std::int32_t kStartDelayMs = 5000;
inline constexpr std::int32_t kArmTimeMs = 10000;
inline constexpr double kSlotParkedDistance = 4096.0;
// What the section speed display shows while section mode is not active.
inline constexpr std::int32_t kSectionDisplayCleared = -10;

}  // namespace

void Controller::stepChannel(int ch) {
  // 1. and 2. Arming, and the arm timer that both channels feed.
  if ((sectionDataValid[ch] || channelMode[ch] == kSectionMode) && sectionArmEnable && modesOn) {
    sectionArmed[ch] = true;
  }
  if (sectionArmed[ch] && standstill3s && modesOn && sectionTimerEnable) {
    timer(kSectionArmTime) = addSaturated(timer(kSectionArmTime), frameTime());
  }

  // 3. The mode's own update, or its cut-out.
  const std::int32_t mode = channelMode[ch];
  auto cutOutCodeModes = [this] {
    darkenCodeBrakeLamps();
    blankCodeDisplay();
  };
  auto leavePatternMode = [this, ch] {
    timer(kPatternStartDelay) = kStartDelayMs;
    timer(kOverrideTime) = 0;
    trackDataReceived[ch] = false;
    patternServiceOk[ch] = true;
    patternEmergencyOk[ch] = true;
    stopOverrunHeld[ch] = false;
    slotsKeptUntilReady[ch] = 0;
  };
  switch (mode) {
    case kPatternMode:
      if (patternOn) {
        updatePattern(ch, frameSpeed, frameDistance);
      } else {
        darkenPatternLamps();
        leavePatternMode();
      }
      break;
    case kCodeMode:
      codeModeActive = 1;
      if (modesOn) {
        checkSignalCode(ch);
      } else {
        cutOutCodeModes();
      }
      break;
    case kRestrictedMode:
      restrictedModeActive = 1;
      if (modesOn) {
        checkRestrictedSpeed(ch);
      } else {
        cutOutCodeModes();
      }
      break;
    case kSectionMode:
      if (modesOn) {
        updateSection(ch, frameSpeed, frameDistance, frameLeadRun);
      } else {
        darkenSectionDisplays(kSectionDisplayBlank, 1);
        sectionDataValid[ch] = false;
        sectionArmed[ch] = false;
      }
      break;
    default:
      break;
  }

  // 4. Transitions, by the mode the channel had before its update. Every
  // test is made; the last one that holds decides.
  const bool codeValid = signalCodeValid[ch];
  // Asked only in the modes that leave for mode 1 by the code.
  auto codeGoes = [&] { return (signalCode[ch] != 1 && codeValid) || selectCodeKey; };
  const bool armTimeUp = timer(kSectionArmTime) > kArmTimeMs;
  std::int32_t next = mode;
  switch (mode) {
    case kPatternMode:
      if (codeGoes()) next = kCodeMode;
      if (!codeValid && brakeApplied && selectRestrictedKey) next = kRestrictedMode;
      if (armTimeUp || selectSectionKey) next = kSectionMode;
      if (next != mode) leavePatternMode();
      break;
    case kCodeMode:
      if (signalCode[ch] == 1 || (!codeValid && brakeApplied && selectPatternKey)) {
        next = kPatternMode;
        // The parked slot starts far away on the return to pattern mode.
        slotDistance[ch][0] = kSlotParkedDistance;
      }
      if (!codeValid && brakeApplied && selectRestrictedKey) next = kRestrictedMode;
      if (armTimeUp || selectSectionKey) next = kSectionMode;
      break;
    case kRestrictedMode:
      if (brakeApplied && selectPatternKey) next = kPatternMode;
      if (codeGoes()) next = kCodeMode;
      if (armTimeUp || selectSectionKey) next = kSectionMode;
      break;
    case kSectionMode:
      if (!sectionArmed[ch]) {
        if (selectPatternKey) next = kPatternMode;
        if (brakeApplied && selectCodeKey) next = kCodeMode;
        if (brakeApplied && selectRestrictedKey) next = kRestrictedMode;
      }
      if (next != mode) {
        // Only the end of authority survives leaving section mode.
        truncateSectionEntries(*this, ch, 1);
        sectionTimerEnable = false;
        sectionDataValid[ch] = false;
      }
      break;
    default:
      break;
  }
  channelMode[ch] = next;
}

void Controller::commitMode() {
  const std::int32_t previous = activeMode;
  // Read once: the lamp groups called below cannot change it.
  const std::int32_t mode = channelMode[0];
  activeMode = mode;

  if (mode != kPatternMode) {
    darkenPatternLamps();
    soundRequest[kPatternBell] = kSoundSilence;
  }
  if (mode == kPatternMode || mode == kSectionMode) {
    darkenCodeBrakeLamps();
    codeModeActive = 0;
    restrictedModeActive = 0;
    soundRequest[kCodeBell] = kSoundSilence;
  }
  if (mode != kCodeMode) blankCodeDisplay();
  if (mode == kCodeMode) {
    codeModeActive = 1;
    restrictedModeActive = 0;
  }
  // In mode 2 codeModeActive stays lit if a channel ran in mode 1 since the
  // last commit in mode 0 or 3.
  if (mode == kRestrictedMode) restrictedModeActive = 1;
  if (mode != kSectionMode) {
    darkenSectionDisplays(kSectionDisplayCleared, 0);
    clearDistanceDisplays(kDigitBlank);
    // A whole block at once rather than element by element: this runs in
    // every frame outside section mode.
    std::copy(kSectionSoundsSilent.begin(), kSectionSoundsSilent.end(),
              soundRequest.begin() + kSectionEntrySound);
    soundRequest[kSectionBell] = kSoundSilence;
  }

  if (mode != channelMode[1]) soundRequest[kDisagreementSound] = kSoundStart;
  emergencyAlarmLoop =
      (!patternEmergencyOkAll && mode == kPatternMode && patternOn) ? kSoundLoopOn : kSoundSilence;

  if (mode != previous) {
    switch (mode) {
      case kPatternMode:
        soundRequest[kPatternEntrySound] = kSoundStart;
        soundRequest[kPatternBell] = kSoundStart;
        break;
      case kCodeMode:
        soundRequest[kCodeEntrySound] = kSoundStart;
        soundRequest[kCodeBell] = kSoundStart;
        break;
      case kRestrictedMode:
        soundRequest[kRestrictedEntrySound] = kSoundStart;
        soundRequest[kCodeBell] = kSoundStart;
        break;
      case kSectionMode:
        soundRequest[kSectionEntrySound] = kSoundStart;
        soundRequest[kSectionBell] = kSoundStart;
        break;
      default:
        break;
    }
  }
}

}  // namespace cabguard
