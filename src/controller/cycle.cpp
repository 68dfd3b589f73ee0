// The per-frame cycle in its fixed order, the brake decision and the outputs.
#include <array>

#include "controller/controller.h"

namespace cabguard {

void Controller::runCycle() {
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
  soundRequest.fill(kSoundNoCommand);
}

// The chain stops at the first test whose flag and notch conditions both
// hold. An imposed notch never goes past the vehicle's emergency notch (once
// the vehicle has one) and never releases what the driver applied: the fixed
// notches 7, 6, 5, 4 and 1 may not exist on a short brake handle, and before
// the vehicle is known the counts are 0.
Handles Controller::decideBrake(std::int32_t brakeNotchCount, std::int32_t emergencyNotch,
                                bool speedLost) const {
  const Handles& d = driver();
  Handles out{d.brake, d.power, d.reverser, 0};
  const std::int32_t b = d.brake;
  auto impose = [&out, b, emergencyNotch](std::int32_t notch) {
    if (emergencyNotch >= 1 && notch > emergencyNotch) notch = emergencyNotch;
    out.brake = notch < b ? b : notch;
    out.power = 0;
    return out;
  };
  if (speedLost || !codeEmergencyPermit || !patternEmergencyPermit || !sectionEmergencyPermit) {
    return impose(emergencyNotch);
  }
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
  const std::int32_t rest = v % 5;
  if (spd5k && rest > 0) return v - rest + 5;
  return v;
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
  panel[2] = patternOnLamp;
  panel[3] = patternApproachLamp;
  panel[4] = overrideLamp;
  panel[5] = patternBrakeLamp;
  panel[6] = trackDataLamp;
  panel[7] = patternNotReadyLamp;
  panel[8] = patternEmergencyLamp;
  // Target-distance bars: the nearest 200 m on element 14, the farthest on 18.
  panel[14] = distanceBars[4];
  panel[15] = distanceBars[3];
  panel[16] = distanceBars[2];
  panel[17] = distanceBars[1];
  panel[18] = distanceBars[0];
  panel[28] = distanceBars[10];
  panel[29] = sectionModeDisplay;
  panel[30] = 0;
  panel[31] = crossingMarkers[0];
  panel[32] = crossingMarkers[1];
  panel[33] = crossingMarkers[2];
  panel[34] = crossingMarkers[3];
  panel[36] = lampIf(codeModes);
  panel[37] = lampIf(activeMode == kSectionMode);
  panel[52] = codeModeLamp;
  panel[53] = modesCutOutKey ? 0 : codeModeActive;
  panel[54] = modesCutOutKey ? 0 : restrictedModeActive;
  panel[56] = modesCutOutKey ? 0 : lowSpeedLamp;
  panel[57] = codeServiceLamp;
  panel[58] = codeEmergencyLamp;
  panel[59] = lampIf(modesCutOutKey && codeModes);
  for (int i = 0; i < 5; ++i)
    panel[60 + i] = distanceBars[5 + i];
  for (int i = 0; i < 5; ++i)
    panel[65 + i] = distanceDigits[i];
  panel[70] = codeLamps[0];
  panel[71] = codeLamps[1];
  panel[72] = roundSpeed5k(codeSpeedDisplay, spd5k);
  panel[74] = sectionSpeedDisplay;
  panel[76] = sectionAlarm;
  panel[77] = lampIf(sectionSpeedDisplay == 0);
  panel[78] = sectionWarningLamp;
  panel[254] = activeMode;
}

void Controller::writeSound(std::int32_t* sound) const {
  sound[4] = soundOutput[kCodeBell];
  sound[5] = soundOutput[kPatternBell];
  sound[6] = soundOutput[kSectionBell];
  sound[25] = soundOutput[kSectionEntrySound];
  sound[26] = soundOutput[kPatternEntrySound];
  sound[27] = soundOutput[kRestrictedEntrySound];
  sound[28] = soundOutput[kCodeEntrySound];
  sound[29] = soundOutput[kDisagreementSound];
  sound[30] = emergencyAlarmLoop;
}

}  // namespace cabguard
