// Pattern-mode braking curves.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::updatePattern(int /*c*/) {}

}  // namespace cabguard
