// Inputs, and the combination of both channels into the brake permits: a
// demand of the active mode counts when either channel raises it, and only
// while that mode's equipment is switched in.

#include "controller/bells.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

bool bothChannels(const ChannelPair& flags) {
  return flags[0] && flags[1];
}
bool eitherChannel(const ChannelPair& flags) {
  return flags[0] || flags[1];
}

}  // namespace

void Controller::readInputs() {
  const double frameMs = static_cast<double>(frameTime());
  frameSpeed = metresPerSecondOf(speed());
  frameDistance = runInFrame(frameSpeed, frameMs);
  frameLeadRun = runInFrame(metresPerSecondOf(leadSpeed), frameMs);

  patternOn = !patternCutOutKey;
  modesOn = !modesCutOutKey;
  lowSpeedSelected = lowSpeedKey;
  overrideRequest = overrideKey;
  releaseServiceRequest = releaseKeyA;
  releaseEmergencyRequest = releaseKeyB;

  const Handles& d = driver();
  brakeAtEmergency = d.brake == emergencyNotch();
  brakeApplied = d.brake > 0;
  reverserBackward = reverserPosition() == -1;
  powerApplied = d.power > 0;

  lowSpeedLamp =
      (lowSpeedKey && (activeMode == kCodeMode || activeMode == kRestrictedMode)) ? 1 : 0;
}

// Uses activeMode as the previous frame committed it, so a mode change acts
// on the brake one frame later.
void Controller::combineChannels() {
  patternServiceOkAll = bothChannels(patternServiceOk);
  patternEmergencyOkAll = bothChannels(patternEmergencyOk);
  trackDataAny = eitherChannel(trackDataReceived) && patternOn;
  patternReadyAny = eitherChannel(patternReady);
  codeServiceOkAll = bothChannels(codeServiceOk);
  codeEmergencyOkAll = bothChannels(codeEmergencyOk);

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
  sectionB1Request = eitherChannel(sectionB1Demand);
  sectionB4Request = eitherChannel(sectionB4Demand);
  sectionB5Request = eitherChannel(sectionB5Demand);
  sectionB6Request = eitherChannel(sectionB6Demand);
  sectionEmergencyPermit = bothChannels(sectionEmergencyOk);
  sectionB7Permit = bothChannels(sectionB7Ok);

  // The mode-3 bell watches the combined brake state and the emergency permit.
  watchLamp(sectionBrakeLampState,
            sectionB4Request || sectionB5Request || sectionB6Request || sectionB7Permit,
            soundRequest[kSectionBell]);
  watchLamp(sectionEmergencyState, sectionEmergencyPermit, soundRequest[kSectionBell]);
}

}  // namespace cabguard
