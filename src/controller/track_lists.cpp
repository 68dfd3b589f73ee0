// Track lists and distance displays.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::advanceTrackLists() {}
void Controller::updateDistanceDisplays() {}

}  // namespace cabguard
