// Section-mode braking curves.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::updateSection(int /*c*/) {}

}  // namespace cabguard
