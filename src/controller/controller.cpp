// Construction at library load and the reset at every Initialize.
#include "controller/controller.h"

#include "common/numeric.h"

namespace cabguard {

Controller::Controller() {
  soundRequest.fill(kSoundSilence);
  soundOutput.fill(kSoundSilence);
  frameTimeRef = &unboundFrameTime_;
  vehicleStateRef = &unboundState_;
  driverHandlesRef = &unboundHandles_;
}

void Controller::clearPatternTables() {
  for (int ch = 0; ch < kChannels; ++ch) {
    slotTargetSpeed[ch].fill(patternSpeed);
    slotGradient[ch].fill(0.0);
    slotDistance[ch].fill(0.0);
    slotLength[ch].fill(0.0);
    slotBrakeCurve[ch].fill(patternSpeed + 10.0);
    slotWarningCurve[ch].fill(patternSpeed + 5.0);
    patternReleaseSpeed[ch] = patternSpeed;
  }
}

void Controller::clearPatternTablesButKept() {
  for (int ch = 0; ch < kChannels; ++ch) {
    const unsigned kept = slotsKeptUntilReady[ch];
    for (int s = 0; s < kSlots; ++s) {
      if ((kept >> s) & 1U) continue;
      slotTargetSpeed[ch][s] = patternSpeed;
      slotGradient[ch][s] = 0.0;
      slotDistance[ch][s] = 0.0;
      slotLength[ch][s] = 0.0;
      slotBrakeCurve[ch][s] = patternSpeed + 10.0;
      slotWarningCurve[ch][s] = patternSpeed + 5.0;
    }
    patternReleaseSpeed[ch] = patternSpeed;
  }
}

void Controller::bind(std::int32_t& frameTime, VehicleState& state, Handles& driverHandles) {
  frameTimeRef = &frameTime;
  vehicleStateRef = &state;
  driverHandlesRef = &driverHandles;
}

// Members that reset() leaves alone, on purpose: the settings (rewritten just
// before by the settings reading), vehicleSpec and the references, and
// sectionB1Demand, endTargetSpeed, activeMode, sectionEmergencyPermit,
// sectionB7Permit and sectionB1Request, which carry the previous run into the
// first frame after Initialize.
void Controller::reset() {
  // 1. Frame flags, combined flags, channel pairs, timers and latches.
  overrideRequest = false;
  patternOn = true;
  releaseServiceRequest = false;
  releaseEmergencyRequest = false;
  patternServiceOkAll = true;
  patternEmergencyOkAll = true;
  patternReadyAny = false;
  trackDataAny = false;
  patternServiceOk = {true, true};
  patternEmergencyOk = {true, true};
  patternReady = {false, false};
  trackDataReceived = {false, false};
  modesOn = true;
  codeEmergencyOk = {true, true};
  codeServiceOk = {true, true};
  signalCodeValid = {false, false};
  codeEmergencyOkAll = true;
  codeServiceOkAll = true;
  lowSpeedSelected = false;
  sectionEmergencyOk = {true, true};
  sectionB7Ok = {true, true};
  sectionB4Demand = {false, false};
  sectionB5Demand = {false, false};
  sectionB6Demand = {false, false};
  patternBrakeWatch = {false, false};
  brakeAtEmergency = false;
  brakeApplied = false;
  reverserBackward = false;
  powerApplied = false;
  timersMs.fill(0);
  codeSpeedLimit = {0, 0};
  rollbackLatch = {false, false};
  leadSpeed = 0;
  stopHeld = false;
  standstill3s = false;
  sectionArmed = {false, false};
  sectionDataValid = {false, false};
  stopOverrunHeld = {false, false};
  slotsKeptUntilReady = {0, 0};
  beforeFirstFrame = true;

  // 2. Segments and authority.
  for (auto& list : segmentLengths)
    list.assign(1, 0.0);
  authorityDistance = {0.0, 0.0};

  // 3. and 4. Entry 0 (end of authority) and entry 1 (line maximum) on each
  // channel; the lists are rebuilt, never appended to.
  for (int ch = 0; ch < kChannels; ++ch) {
    entryTargetSpeed[ch].assign({0.0, maxSpd});
    entryDistance[ch].assign({0.0, 0.0});
    entryLength[ch].assign({0.0, 0.0});
    entryMargin[ch].assign({20.0, 0.0});
  }
  crossingDistances.clear();
  crossingsChecked = 0;
  crossingsShownCount = 0;
  sections.clear();

  // 5. Sound requests.
  soundRequest.fill(kSoundSilence);

  // 6. Cleared pattern tables.
  clearPatternTables();

  // 7. Lamps and displays: all dark but the pattern-on lamp; the distance
  // digits read 0 here, unlike the commit's blank digits.
  darkenPatternLamps();
  patternOnLamp = 1;
  darkenCodeBrakeLamps();
  blankCodeDisplay();
  codeModeActive = 0;
  restrictedModeActive = 0;
  darkenSectionDisplays(kSectionDisplayBlank, 0);
  clearDistanceDisplays(0);
  sectionScratch.clear();

  // 8. Driver keys.
  patternCutOutKey = false;
  overrideKey = false;
  selectPatternKey = false;
  releaseKeyA = false;
  releaseKeyB = false;
  modesCutOutKey = false;
  lowSpeedKey = false;
  selectCodeKey = false;
  selectRestrictedKey = false;
  selectSectionKey = false;
  keyHeldMs.fill(0);

  // 9. Modes and the permits of modes 0, 1 and 2.
  channelMode = {kPatternMode, kPatternMode};
  patternEmergencyPermit = true;
  patternServicePermit = true;
  codeEmergencyPermit = true;
  codeServicePermit = true;
  reverseAllowed = {false, false};
  lowestCode = 0;
  signalCode = {0, 0};

  // 10. Mode-3 requests.
  sectionB4Request = false;
  sectionB5Request = false;
  sectionB6Request = false;

  // 11. Sound outputs.
  soundOutput.fill(kSoundSilence);
  emergencyAlarmLoop = kSoundSilence;

  // 12. Beacon-toggled flags and the signal's segment code.
  sectionTimerEnable = false;
  sectionArmEnable = false;
  reverseRunAllowed = false;
  signalSegmentCode = 0;

  frameDistance = 0.0;
  frameLeadRun = 0.0;
}

}  // namespace cabguard
