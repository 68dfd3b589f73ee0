// Whether the dispatch acts on a beacon, from the state it reads: the
// dispatch's own predicates, asked once more without acting.
#include "track/beacons.h"

namespace cabguard {

// Snapshots what the fate predicates read, so beaconFate can answer from plain values without
// touching the Controller.
BeaconState beaconState(const Controller& controller, float currentSpeed) {
  BeaconState s;
  s.reverser = controller.reverserPosition();
  s.activeMode = controller.patternBeaconMode();
  s.modesOn = controller.modesOn;
  s.sectionArmEnable = controller.sectionArmEnable;
  s.speed = controller.speed();
  s.currentSpeed = currentSpeed;
  s.sectionDataValid = controller.sectionDataValid;
  return s;
}

BeaconFate beaconFate(const BeaconState& state, const BeaconData& given) {
  // Normalising first matters below: an aspect of -1 becomes 0, so the end-target case takes it.
  const BeaconData beacon = beaconAsRead(given);
  // A nonzero count marks a pattern type, whose fate is settled here; past this point it would
  // fall to UnknownType.
  if (decodePatternBeacon(beacon).count > 0)
    return patternGroupFate(state.reverser, state.activeMode, state.currentSpeed);
  switch (beacon.type) {
    case kBeaconSectionArmToggle:
    case kBeaconSectionTimerToggle:
    case kBeaconReverseRunToggle:
    case kBeaconCrossing:
    case kBeaconLeadSpeed:
      return BeaconFate::Taken;
    case kBeaconSegmentBoundary:
      return state.modesOn ? BeaconFate::Taken : BeaconFate::ModesCutOut;
    case kBeaconEndTargetSpeed:
      return takesEndTargetSpeed(beacon.aspect) ? BeaconFate::Taken : BeaconFate::AspectNotZero;
    case kBeaconRestrictionStep: {
      const RestrictionStep step = decodeRestrictionStep(beacon.data);
      // Returned before the speed and section-data checks, so these steps are stored even at a
      // standstill.
      if (step.subCode == kStepSpeed || step.subCode == kStepDistance ||
          step.subCode == kStepLength)
        return BeaconFate::Stored;
      // The remainder keeps the word's sign: -12 gives sub-code -2, which ends here.
      if (step.subCode != kStepCommit) return BeaconFate::UnknownSubCode;
      // Tested before the channels, so a standing train without section data reports
      // CommitStanding.
      if (!commitsRestriction(state.currentSpeed)) return BeaconFate::CommitStanding;
      // One valid channel is enough to go on.
      if (!state.sectionDataValid[0] && !state.sectionDataValid[1])
        return BeaconFate::NoSectionData;
      return BeaconFate::Taken;
    }
    case kBeaconAuthority:
    case kBeaconSegmentRestart:
    case kBeaconSegmentAppend:
      // Unarmed, only a speed of exactly 0 passes; 0.1 gives MovingUnarmed.
      return takesSectionData(state.sectionArmEnable, state.speed) ? BeaconFate::Taken
                                                                   : BeaconFate::MovingUnarmed;
    default:
      return BeaconFate::UnknownType;
  }
}

}  // namespace cabguard
