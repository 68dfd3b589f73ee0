// Inputs, and the combination of both channels into the brake permits: a
// demand of the active mode counts when either channel raises it, and only
// while that mode's equipment is switched in.
#include "controller/bells.h"
#include "controller/controller.h"

namespace cabguard {

void Controller::readInputs() {
  frameSpeed = static_cast<double>(speed()) / 3.6;
  frameDistance = frameSpeed * static_cast<double>(frameTime()) / 1000.0;

  patternOn = !patternCutOutKey;
  modesOn = !modesCutOutKey;
  lowSpeedSelected = lowSpeedKey;
  overrideRequest = overrideKey;
  releaseServiceRequest = releaseKeyA;
  releaseEmergencyRequest = releaseKeyB;

  const Handles& d = driver();
  brakeAtEmergency = d.brake == emergencyNotch();
  brakeApplied = d.brake > 0;
  reverserBackward = d.reverser == -1;
  powerApplied = d.power > 0;

  lowSpeedLamp =
      (lowSpeedKey && (activeMode == kCodeMode || activeMode == kRestrictedMode)) ? 1 : 0;
}

// Uses activeMode as the previous frame committed it, so a mode change acts
// on the brake one frame later.
void Controller::combineChannels() {
  patternServiceOkAll = patternServiceOk[0] && patternServiceOk[1];
  patternEmergencyOkAll = patternEmergencyOk[0] && patternEmergencyOk[1];
  trackDataAny = (trackDataReceived[0] || trackDataReceived[1]) && patternOn;
  patternReadyAny = patternReady[0] || patternReady[1];
  codeServiceOkAll = codeServiceOk[0] && codeServiceOk[1];
  codeEmergencyOkAll = codeEmergencyOk[0] && codeEmergencyOk[1];

  const bool codeModes = activeMode == kCodeMode || activeMode == kRestrictedMode;
  codeServicePermit = codeServiceOkAll || !modesOn || !codeModes;
  codeEmergencyPermit = codeEmergencyOkAll || !modesOn || !codeModes;
  patternEmergencyPermit = patternEmergencyOkAll || !patternOn || activeMode != kPatternMode;
  patternServicePermit = patternServiceOkAll || !patternOn || activeMode != kPatternMode;
}

void Controller::combineSectionFlags() {
  const bool live = modesOn && activeMode == kSectionMode;
  if (!live) {
    // Outside section mode, or cut out: no request and every permit, and the
    // bell watches exactly that.
    sectionB1Request = false;
    sectionB4Request = false;
    sectionB5Request = false;
    sectionB6Request = false;
    sectionEmergencyPermit = true;
    sectionB7Permit = true;
    watchLamp(sectionBrakeLampState, true, soundRequest[kSectionBell]);
    watchLamp(sectionEmergencyState, true, soundRequest[kSectionBell]);
    return;
  }
  sectionB1Request = sectionB1Demand[0] || sectionB1Demand[1];
  sectionB4Request = sectionB4Demand[0] || sectionB4Demand[1];
  sectionB5Request = sectionB5Demand[0] || sectionB5Demand[1];
  sectionB6Request = sectionB6Demand[0] || sectionB6Demand[1];
  sectionEmergencyPermit = sectionEmergencyOk[0] && sectionEmergencyOk[1];
  sectionB7Permit = sectionB7Ok[0] && sectionB7Ok[1];

  // The mode-3 bell watches the combined brake state and the emergency permit.
  watchLamp(sectionBrakeLampState,
            sectionB4Request || sectionB5Request || sectionB6Request || sectionB7Permit,
            soundRequest[kSectionBell]);
  watchLamp(sectionEmergencyState, sectionEmergencyPermit, soundRequest[kSectionBell]);
}

}  // namespace cabguard
