// Signal-code and restricted-speed supervision.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::checkSignalCode(int /*k*/) {}
void Controller::checkRestrictedSpeed(int /*k*/) {}

}  // namespace cabguard
