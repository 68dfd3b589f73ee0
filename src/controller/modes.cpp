// Operating modes: the per-channel step and the commit.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::stepChannel(int /*k*/) {}
void Controller::commitMode() {}

}  // namespace cabguard
