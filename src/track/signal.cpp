// Signal aspects.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::applySignalAspect(std::int32_t /*aspect*/) {}

}  // namespace cabguard
