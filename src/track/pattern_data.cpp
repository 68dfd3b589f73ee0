// Pattern track data.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::applyPatternRecord(const PatternRecord& /*record*/) {}

}  // namespace cabguard
