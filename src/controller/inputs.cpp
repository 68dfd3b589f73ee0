// Inputs, and the combination of both channels into the brake permits.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::readInputs() {}
void Controller::combineChannels() {}
void Controller::combineSectionFlags() {}

}  // namespace cabguard
