// The section-mode target entries of one channel: element i of each of the
// four entry lists together make entry i, so every writer appends, removes
// or truncates all four at once, through these.
#pragma once

#include <cstddef>

#include "controller/controller.h"

namespace cabguard {

inline void appendSectionEntry(Controller& c, int k, double target, double distance, double length,
                               double margin) {
  c.entryTargetSpeed[k].push_back(target);
  c.entryDistance[k].push_back(distance);
  c.entryLength[k].push_back(length);
  c.entryMargin[k].push_back(margin);
}

inline void eraseSectionEntry(Controller& c, int k, std::size_t i) {
  const auto at = static_cast<std::ptrdiff_t>(i);
  c.entryTargetSpeed[k].erase(c.entryTargetSpeed[k].begin() + at);
  c.entryDistance[k].erase(c.entryDistance[k].begin() + at);
  c.entryLength[k].erase(c.entryLength[k].begin() + at);
  c.entryMargin[k].erase(c.entryMargin[k].begin() + at);
}

// Keeps the first n entries; missing ones are added as zeros.
inline void truncateSectionEntries(Controller& c, int k, std::size_t n) {
  c.entryTargetSpeed[k].resize(n);
  c.entryDistance[k].resize(n);
  c.entryLength[k].resize(n);
  c.entryMargin[k].resize(n);
}

}  // namespace cabguard
