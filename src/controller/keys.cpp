// Driver keys: switches toggle on each press, push-buttons hold from press to
// release, or for at most kLongestHoldMs of frames when no release comes.
// Keys outside the tables are ignored.
#include "common/numeric.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

// A press starts the button's hold time; a repeated KeyDown while it is held
// does not, so a host that repeats the key cannot hold it for good.
void press(bool& flag, std::int32_t& heldMs) {
  if (!flag) heldMs = 0;
  flag = true;
}

}  // namespace

void Controller::keyDown(std::int32_t key) {
  switch (key) {
    case kKeyPatternRelease:
      if (!releaseKeyA && !releaseKeyB) keyHeldMs[kHeldPatternRelease] = 0;
      releaseKeyA = true;
      releaseKeyB = true;
      break;
    case kKeySelectSection:
      press(selectSectionKey, keyHeldMs[kHeldSelectSection]);
      break;
    case kKeySelectCode:
      press(selectCodeKey, keyHeldMs[kHeldSelectCode]);
      break;
    case kKeySelectPattern:
      press(selectPatternKey, keyHeldMs[kHeldSelectPattern]);
      break;
    case kKeySelectRestricted:
      press(selectRestrictedKey, keyHeldMs[kHeldSelectRestricted]);
      break;
    case kKeyLowSpeed:
      lowSpeedKey = !lowSpeedKey;
      break;
    case kKeyModesCutOut:
      modesCutOutKey = !modesCutOutKey;
      break;
    case kKeyOverride:
      press(overrideKey, keyHeldMs[kHeldOverride]);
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

namespace {

// True when a button held through this frame has now been held too long.
bool heldTooLong(bool held, std::int32_t& heldMs, std::int32_t frameMs) {
  if (!held) return false;
  heldMs = addSaturated(heldMs, frameMs);
  return heldMs > kLongestHoldMs;
}

}  // namespace

// The switches (12, 13, 15) are not held: a press sets their state and the
// release does nothing, so they keep it however long ago they were pressed.
void Controller::releaseLongHeldKeys() {
  const std::int32_t frameMs = frameTime();
  if (heldTooLong(overrideKey, keyHeldMs[kHeldOverride], frameMs)) overrideKey = false;
  if (heldTooLong(releaseKeyA || releaseKeyB, keyHeldMs[kHeldPatternRelease], frameMs)) {
    releaseKeyA = false;
    releaseKeyB = false;
  }
  if (heldTooLong(selectSectionKey, keyHeldMs[kHeldSelectSection], frameMs)) {
    selectSectionKey = false;
  }
  if (heldTooLong(selectCodeKey, keyHeldMs[kHeldSelectCode], frameMs)) selectCodeKey = false;
  if (heldTooLong(selectPatternKey, keyHeldMs[kHeldSelectPattern], frameMs)) {
    selectPatternKey = false;
  }
  if (heldTooLong(selectRestrictedKey, keyHeldMs[kHeldSelectRestricted], frameMs)) {
    selectRestrictedKey = false;
  }
}

}  // namespace cabguard
