// Signal aspects: the code each channel supervises and, above 100, the count
// of clear segments ahead for section mode.
#include "controller/controller.h"

namespace cabguard {

namespace {

// Code of an aspect; 0 when the aspect carries none. No aspect gives code 2.
std::int32_t codeOfAspect(std::int32_t aspect) {
  switch (aspect) {
    case kAspectCode1:
      return 1;
    case kAspectCode3:
      return 3;
    case kAspectCode4:
      return 4;
    case kAspectCode5:
      return 5;
    case kAspectCode6:
      return 6;
    case kAspectCode7:
      return 7;
    case kAspectCode8:
      return 8;
    case kAspectCode9:
      return 9;
    case kAspectCode10:
      return 10;
    case kAspectCode11:
      return 11;
    case kAspectCode12:
    case kAspectCode12B:
      return 12;
    default:
      return 0;
  }
}

}  // namespace

void Controller::applySignalAspect(std::int32_t given) {
  // An aspect below 0 is read as 0 (stop), as in the beacons.
  const std::int32_t aspect = given < 0 ? 0 : given;
  endTargetSpeed = {-1, -1};
  signalSegmentCode = aspect > kAspectSegmentBase ? aspect : 0;
  const std::int32_t code = codeOfAspect(aspect);
  const bool valid = code != 0;
  signalCode = {code, code};
  signalCodeValid = {valid, valid};
}

}  // namespace cabguard
