// Lamps, timers, the signal-code display and standstill detection.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::updatePatternLamps() {}
void Controller::updateModeLamps() {}
void Controller::countDownTimers() {}
void Controller::updateCodeDisplay() {}
void Controller::updateCodeBrakeLamps() {}
void Controller::updateStandstill() {}

}  // namespace cabguard
