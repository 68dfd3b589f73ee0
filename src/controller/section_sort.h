// Ordering of the track sections for the panel: ascending distance to the
// start; sections 9000 m or more ahead, and a start that is no number, after
// all nearer ones. Equal starts keep their order, so the result is exactly
// that of taking the nearest remaining section again and again, at a cost
// of n log n and with no allocation once the scratch list has the size.
#pragma once

#include <cstddef>
#include <vector>

#include "controller/controller.h"

namespace cabguard {

inline constexpr double kSectionSortHorizon = 9000.0;

namespace detail {

// Merges the sorted runs src[lo, mid) and src[mid, hi) into dst[lo, hi);
// the left run wins ties.
inline void mergeRuns(const SectionPair* src, SectionPair* dst, std::size_t lo, std::size_t mid,
                      std::size_t hi) {
  std::size_t a = lo;
  std::size_t b = mid;
  std::size_t out = lo;
  while (a < mid && b < hi)
    dst[out++] = src[b][0] < src[a][0] ? src[b++] : src[a++];
  while (a < mid)
    dst[out++] = src[a++];
  while (b < hi)
    dst[out++] = src[b++];
}

}  // namespace detail

// Sorts pairs in place; scratch is overwritten.
inline void sortSectionsByStart(std::vector<SectionPair>& pairs,
                                std::vector<SectionPair>& scratch) {
  const std::size_t n = pairs.size();
  // Stable partition: the near pairs to the front of pairs, the far ones
  // (NaN included, since no comparison with it holds) through the scratch
  // list behind them.
  scratch.clear();
  std::size_t near = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (pairs[i][0] < kSectionSortHorizon) {
      pairs[near++] = pairs[i];
    } else {
      scratch.push_back(pairs[i]);
    }
  }
  for (std::size_t i = 0; i < scratch.size(); ++i)
    pairs[near + i] = scratch[i];

  // The sections usually arrive in order and stay so as the train runs;
  // then there is nothing to merge.
  bool ordered = true;
  for (std::size_t i = 1; i < near && ordered; ++i)
    ordered = !(pairs[i][0] < pairs[i - 1][0]);
  if (ordered) return;

  // Bottom-up merge sort of the near pairs, alternating between the two
  // buffers.
  scratch.resize(near);
  SectionPair* src = pairs.data();
  SectionPair* dst = scratch.data();
  for (std::size_t width = 1; width < near; width *= 2) {
    for (std::size_t lo = 0; lo < near; lo += 2 * width) {
      const std::size_t mid = lo + width < near ? lo + width : near;
      const std::size_t hi = lo + 2 * width < near ? lo + 2 * width : near;
      detail::mergeRuns(src, dst, lo, mid, hi);
    }
    SectionPair* t = src;
    src = dst;
    dst = t;
  }
  if (src != pairs.data()) {
    for (std::size_t i = 0; i < near; ++i)
      pairs[i] = src[i];
  }
}

}  // namespace cabguard
