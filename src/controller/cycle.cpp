// The per-frame cycle in its fixed order, the brake decision and the outputs.
#include <array>
#include <cstring>

#include "controller/controller.h"

namespace cabguard {

void Controller::runCycle() {
  beforeFirstFrame = false;
  releaseLongHeldKeys();
  readInputs();
  combineChannels();
  updatePatternLamps();
  updateModeLamps();
  countDownTimers();
  updateCodeDisplay();
  updateCodeBrakeLamps();
  updateStandstill();
  combineSectionFlags();
  keepTrackListsInOrder(advanceTrackLists());
  // The displays show the authority as it stood before the channels' update
  // moved it; outside section mode the commit would clear them at once.
  const double authorityAhead = authorityDistance[0];
  stepChannel(0);
  stepChannel(1);
  commitMode();
  if (activeMode == kSectionMode) showDistanceDisplays(authorityAhead);
  handOverSounds();
}

void Controller::handOverSounds() {
  soundOutput = soundRequest;
  // Unrolled into a handful of block stores: a plain fill() costs
  // 110 instructions more per frame, 13 % of a code-mode frame.
#pragma GCC unroll 28
  for (std::int32_t& request : soundRequest)
    request = kSoundNoCommand;
}

// The chain stops at the first test whose flag and notch conditions both
// hold. An imposed notch never goes past the vehicle's emergency notch and
// never releases what the driver applied: the fixed notches 7, 6, 5, 4 and 1
// may not exist on a short brake handle. Power is cut whenever a brake is
// demanded, also when the driver's own notch already covers it: a train is
// never driven against the protection's brake.
Handles Controller::decideBrake(std::int32_t brakeNotchCount, std::int32_t emergencyNotch,
                                bool speedLost) const {
  const Handles& d = driver();
  Handles out{d.brake, d.power, d.reverser, 0};
  const std::int32_t b = d.brake;
  const bool emergency =
      speedLost || !codeEmergencyPermit || !patternEmergencyPermit || !sectionEmergencyPermit;
  const bool demand = emergency || !patternServicePermit || !codeServicePermit ||
                      !sectionB7Permit || sectionB6Request || sectionB5Request ||
                      sectionB4Request || sectionB1Request;
  if (!demand) return out;
  out.power = 0;
  auto impose = [&out, b, emergencyNotch](std::int32_t notch) {
    if (notch > emergencyNotch) notch = emergencyNotch;
    out.brake = notch < b ? b : notch;
    return out;
  };
  if (emergency) return impose(emergencyNotch);
  if (!patternServicePermit && b != emergencyNotch) return impose(brakeNotchCount);
  if ((!codeServicePermit || !sectionB7Permit) && b < 7) return impose(7);
  if (sectionB6Request && b < 6) return impose(6);
  if (sectionB5Request && b < 5) return impose(5);
  if (sectionB4Request && b < 4) return impose(4);
  if (sectionB1Request && b < 1) return impose(1);
  return out;
}

namespace {

// Rounds a code speed up to the next multiple of 5 when the vehicle's display
// shows 5 km/h steps; negative values (blanks) and multiples pass.
std::int32_t roundSpeed5k(std::int32_t v, bool spd5k) {
  if (!spd5k) return v;
  const std::int32_t rest = v % 5;
  return rest > 0 ? v - rest + 5 : v;
}

// The host's arrays never overlap the Controller, so a run of elements is
// one plain copy, not a move.
void copyRun(std::int32_t* to, const std::int32_t* from, std::size_t count) {
  std::memcpy(to, from, count * sizeof(std::int32_t));
}

std::int32_t lampIf(bool on) {
  return on ? 1 : 0;
}

}  // namespace

void Controller::writeOutputs(std::int32_t* panel, std::int32_t* sound, bool spd5k) const {
  if (panel != nullptr) writePanel(panel, spd5k);
  if (sound != nullptr) writeSound(sound);
}

void Controller::writePanel(std::int32_t* panel, bool spd5k) const {
  const bool codeModes = activeMode == kCodeMode || activeMode == kRestrictedMode;
  panel[kPanelPatternOn] = patternOnLamp;
  panel[kPanelPatternApproach] = patternApproachLamp;
  panel[kPanelOverride] = overrideLamp;
  panel[kPanelPatternBrake] = patternBrakeLamp;
  panel[kPanelTrackData] = trackDataLamp;
  panel[kPanelPatternNotReady] = patternNotReadyLamp;
  panel[kPanelPatternEmergency] = patternEmergencyLamp;
  // Target-distance bars: the nearest 200 m (distanceBars[4]) on the first
  // element, the farthest on the fifth.
  for (int i = 0; i < 5; ++i)
    panel[kPanelTargetBars + i] = distanceBars[4 - i];
  panel[kPanelStopDistanceBar] = distanceBars[10];
  panel[kPanelSectionModeDisplay] = sectionModeDisplay;
  // Nothing drives this element; it is held dark so that it never shows what
  // the host left in it.
  panel[kPanelDark] = 0;
  copyRun(panel + kPanelCrossingMarkers, crossingMarkers.data(), 4);
  panel[kPanelCodeModes] = lampIf(codeModes);
  panel[kPanelSectionModeOn] = lampIf(activeMode == kSectionMode);
  panel[kPanelCodeModeLamp] = codeModeLamp;
  panel[kPanelCodeModeActive] = modesCutOutKey ? 0 : codeModeActive;
  panel[kPanelRestrictedModeActive] = modesCutOutKey ? 0 : restrictedModeActive;
  panel[kPanelLowSpeed] = modesCutOutKey ? 0 : lowSpeedLamp;
  panel[kPanelCodeService] = codeServiceLamp;
  panel[kPanelCodeEmergency] = codeEmergencyLamp;
  panel[kPanelModesCutOut] = lampIf(modesCutOutKey && codeModes);
  // Runs of elements in the order of the state, each one block copy.
  copyRun(panel + kPanelSectionBars, distanceBars.data() + 5, 5);
  copyRun(panel + kPanelDistanceDigits, distanceDigits.data(), 5);
  copyRun(panel + kPanelCodeLamps, codeLamps.data(), 2);
  panel[kPanelCodeSpeed] = roundSpeed5k(codeSpeedDisplay, spd5k);
  panel[kPanelSectionSpeed] = sectionSpeedDisplay;
  panel[kPanelSectionAlarm] = sectionAlarm;
  panel[kPanelSectionSpeedZero] = lampIf(sectionSpeedDisplay == 0);
  panel[kPanelSectionWarning] = sectionWarningLamp;
  panel[kPanelActiveMode] = activeMode;
}

void Controller::writeSound(std::int32_t* sound) const {
  sound[kSoundCodeBell] = soundOutput[kCodeBell];
  sound[kSoundPatternBell] = soundOutput[kPatternBell];
  sound[kSoundSectionBell] = soundOutput[kSectionBell];
  sound[kSoundSectionEntry] = soundOutput[kSectionEntrySound];
  sound[kSoundPatternEntry] = soundOutput[kPatternEntrySound];
  sound[kSoundRestrictedEntry] = soundOutput[kRestrictedEntrySound];
  sound[kSoundCodeEntry] = soundOutput[kCodeEntrySound];
  sound[kSoundDisagreement] = soundOutput[kDisagreementSound];
  sound[kSoundEmergencyAlarm] = emergencyAlarmLoop;
}

}  // namespace cabguard
