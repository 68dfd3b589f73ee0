// Signal aspects: the code each channel supervises and, above 100, the count
// of clear segments ahead for section mode.
#include "controller/controller.h"

namespace cabguard {

namespace {

// Code of an aspect; 0 when the aspect carries none. No aspect gives code 2.
std::int32_t codeOfAspect(std::int32_t aspect) {
  switch (aspect) {
    case 9:
      return 1;
    case 10:
      return 3;
    case 13:
      return 4;
    case 15:
      return 5;
    case 19:
      return 6;
    case 21:
      return 7;
    case 23:
      return 8;
    case 25:
      return 9;
    case 28:
      return 10;
    case 30:
      return 11;
    case 32:
    case 34:
      return 12;
    default:
      return 0;
  }
}

}  // namespace

void Controller::applySignalAspect(std::int32_t aspect) {
  endTargetSpeed = {-1, -1};
  signalSegmentCode = aspect > 100 ? aspect : 0;
  const std::int32_t code = codeOfAspect(aspect);
  const bool valid = code != 0;
  signalCode = {code, code};
  signalCodeValid = {valid, valid};
}

}  // namespace cabguard
