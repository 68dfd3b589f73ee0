// Section track data.
// TODO: not built yet.
#include "controller/controller.h"

namespace cabguard {

void Controller::setSegmentBoundary(double /*x*/) {}
void Controller::takeSectionData(std::int32_t /*value*/, std::int32_t /*mode*/,
                                 std::int32_t /*word*/) {}
void Controller::addRestrictionEntry(std::int64_t /*packed*/) {}

}  // namespace cabguard
