// The distance that the last signal clears: the sum of the first
// (signalSegmentCode mod 100) segment lengths.
#pragma once

#include <cstdint>

#include "common/numeric.h"
#include "controller/segment_lengths.h"

namespace cabguard {

inline std::int32_t clearedSegmentSum(const SegmentLengths& lengths,
                                      std::int32_t signalSegmentCode) {
  const std::int32_t cleared = modInt32(signalSegmentCode, 100);
  return cleared > 0 ? lengths.sumOfFirst(static_cast<std::size_t>(cleared)) : 0;
}

}  // namespace cabguard
