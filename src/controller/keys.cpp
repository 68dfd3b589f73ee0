// Driver keys.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::keyDown(std::int32_t /*key*/) {}
void Controller::keyUp(std::int32_t /*key*/) {}

}  // namespace cabguard
