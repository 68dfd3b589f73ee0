// The distance that the last signal clears: the sum of the first
// (signalSegmentCode mod 100) segment lengths.
#pragma once

#include <cstdint>

#include "common/numeric.h"
#include "controller/segment_lengths.h"

namespace cabguard {

inline std::int32_t clearedSegmentSum(const SegmentLengths& lengths,
                                      std::int32_t signalSegmentCode) {
  return lengths.sumOfCleared(signalSegmentCode);
}

}  // namespace cabguard
