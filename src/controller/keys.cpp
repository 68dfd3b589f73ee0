// Driver keys: switches toggle on each press, push-buttons hold from press to
// release. Keys outside the tables are ignored.
#include "controller/controller.h"

namespace cabguard {

void Controller::keyDown(std::int32_t key) {
  switch (key) {
    case kKeyPatternRelease:
      releaseKeyA = true;
      releaseKeyB = true;
      break;
    case kKeySelectSection:
      selectSectionKey = true;
      break;
    case kKeySelectCode:
      selectCodeKey = true;
      break;
    case kKeySelectPattern:
      selectPatternKey = true;
      break;
    case kKeySelectRestricted:
      selectRestrictedKey = true;
      break;
    case kKeyLowSpeed:
      lowSpeedKey = !lowSpeedKey;
      break;
    case kKeyModesCutOut:
      modesCutOutKey = !modesCutOutKey;
      break;
    case kKeyOverride:
      overrideKey = true;
      break;
    case kKeyPatternCutOut:
      patternCutOutKey = !patternCutOutKey;
      break;
    default:
      break;
  }
}

void Controller::keyUp(std::int32_t key) {
  switch (key) {
    case kKeyOverrideRelease:  // a second way to release the override button
    case kKeyOverride:
      overrideKey = false;
      break;
    case kKeyPatternRelease:
      releaseKeyA = false;
      releaseKeyB = false;
      break;
    case kKeySelectSection:
      selectSectionKey = false;
      break;
    case kKeySelectCode:
      selectCodeKey = false;
      break;
    case kKeySelectPattern:
      selectPatternKey = false;
      break;
    case kKeySelectRestricted:
      selectRestrictedKey = false;
      break;
    default:  // the switches do nothing on release
      break;
  }
}

}  // namespace cabguard
