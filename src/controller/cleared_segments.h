// The distance that the last signal clears: the first (signalSegmentCode mod
// 100) segment lengths, summed in an int32 that is truncated after every
// addition.
#pragma once

#include <cstdint>
#include <vector>

#include "common/numeric.h"

namespace cabguard {

inline std::int32_t clearedSegmentSum(const std::vector<double>& lengths,
                                      std::int32_t signalSegmentCode) {
  const std::int32_t cleared = modInt32(signalSegmentCode, 100);
  std::size_t n = lengths.size();
  if (cleared < 0) n = 0;
  if (cleared >= 0 && static_cast<std::size_t>(cleared) < n) n = static_cast<std::size_t>(cleared);
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    sum = truncToInt32(static_cast<double>(sum) + lengths[i]);
  return sum;
}

}  // namespace cabguard
