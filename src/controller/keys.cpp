// Driver keys: switches toggle on each press, push-buttons hold from press to
// release. Keys outside the tables are ignored.
#include "controller/controller.h"

namespace cabguard {

void Controller::keyDown(std::int32_t key) {
  switch (key) {
    case 3:
      releaseKeyA = true;
      releaseKeyB = true;
      break;
    case 7:
      selectSectionKey = true;
      break;
    case 8:
      selectCodeKey = true;
      break;
    case 9:
      selectPatternKey = true;
      break;
    case 10:
      selectRestrictedKey = true;
      break;
    case 12:
      lowSpeedKey = !lowSpeedKey;
      break;
    case 13:
      modesCutOutKey = !modesCutOutKey;
      break;
    case 14:
      overrideKey = true;
      break;
    case 15:
      patternCutOutKey = !patternCutOutKey;
      break;
    default:
      break;
  }
}

void Controller::keyUp(std::int32_t key) {
  switch (key) {
    case 2:  // the override button is also released through key 2
    case 14:
      overrideKey = false;
      break;
    case 3:
      releaseKeyA = false;
      releaseKeyB = false;
      break;
    case 7:
      selectSectionKey = false;
      break;
    case 8:
      selectCodeKey = false;
      break;
    case 9:
      selectPatternKey = false;
      break;
    case 10:
      selectRestrictedKey = false;
      break;
    default:  // the switches do nothing on release
      break;
  }
}

}  // namespace cabguard
