// The section-mode target entries of one channel: element i of each of the
// four entry lists together make entry i, so every writer appends, removes
// or truncates all four at once, through these.
#pragma once

#include <cstddef>

#include "controller/controller.h"

namespace cabguard {

inline void appendSectionEntry(Controller& controller, int ch, double target, double distance,
                               double length, double margin) {
  controller.entryTargetSpeed[ch].push_back(target);
  controller.entryDistance[ch].push_back(distance);
  controller.entryLength[ch].push_back(length);
  controller.entryMargin[ch].push_back(margin);
}

inline void eraseSectionEntry(Controller& controller, int ch, std::size_t i) {
  const auto at = static_cast<std::ptrdiff_t>(i);
  controller.entryTargetSpeed[ch].erase(controller.entryTargetSpeed[ch].begin() + at);
  controller.entryDistance[ch].erase(controller.entryDistance[ch].begin() + at);
  controller.entryLength[ch].erase(controller.entryLength[ch].begin() + at);
  controller.entryMargin[ch].erase(controller.entryMargin[ch].begin() + at);
}

// Keeps the first n entries; missing ones are added as zeros.
inline void truncateSectionEntries(Controller& controller, int ch, std::size_t n) {
  controller.entryTargetSpeed[ch].resize(n);
  controller.entryDistance[ch].resize(n);
  controller.entryLength[ch].resize(n);
  controller.entryMargin[ch].resize(n);
}

}  // namespace cabguard
