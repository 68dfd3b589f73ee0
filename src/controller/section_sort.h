// Ordering of the track sections for the panel: ascending distance to the
// start; sections 9000 m or more ahead, and a start that is no number, after
// all nearer ones. Equal starts keep their order, so the result is exactly
// that of taking the nearest remaining section again and again, at a cost
// of n log n and with no allocation once the scratch list has the size.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "controller/section_list.h"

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

// Looks at the starts in list order and tells whether the pairs already
// stand as the sort would leave them: the near ones ascending, then the far
// ones. A near start is out of place after a greater start, a far one or one
// that is no number; the comparison with the start before tells all three.
class SectionOrderWatch {
 public:
  void see(double start) {
    if (!(last_ <= start) && start < kSectionSortHorizon) ordered_ = false;
    last_ = start;
    // No number once a start is none (or once infinities of both signs
    // meet, which only makes the display look at every section).
    sum_ += start;
  }
  bool ordered() const { return ordered_; }
  SectionOrder order() const {
    SectionOrder o;
    o.farNaN = std::isnan(sum_);
    return o;
  }

 private:
  double last_ = -std::numeric_limits<double>::infinity();
  double sum_ = 0.0;
  bool ordered_ = true;
};

// Sorts pairs in place; scratch is overwritten. Returns whether a start
// among the far pairs is no number.
inline SectionOrder sortSectionsByStart(std::vector<SectionPair>& pairs,
                                        std::vector<SectionPair>& scratch) {
  const std::size_t n = pairs.size();
  // The sections usually arrive in order and stay so as the train runs: one
  // look at each then finds nothing to move.
  SectionOrderWatch watch;
  for (std::size_t i = 0; i < n && watch.ordered(); ++i)
    watch.see(pairs[i][0]);
  if (watch.ordered()) return watch.order();
  SectionOrder order;

  // Stable partition: the near pairs to the front of pairs, the far ones
  // (NaN included, since no comparison with it holds) through the scratch
  // list behind them.
  scratch.clear();
  std::size_t nearCount = 0;
  order.farNaN = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (pairs[i][0] < kSectionSortHorizon) {
      pairs[nearCount++] = pairs[i];
    } else {
      if (std::isnan(pairs[i][0])) order.farNaN = true;
      scratch.push_back(pairs[i]);
    }
  }
  for (std::size_t i = 0; i < scratch.size(); ++i)
    pairs[nearCount + i] = scratch[i];
  bool nearOrdered = true;
  for (std::size_t i = 1; i < nearCount && nearOrdered; ++i)
    nearOrdered = !(pairs[i][0] < pairs[i - 1][0]);
  if (nearOrdered) return order;

  // Bottom-up merge sort of the near pairs, alternating between the two
  // buffers.
  scratch.resize(nearCount);
  SectionPair* src = pairs.data();
  SectionPair* dst = scratch.data();
  for (std::size_t width = 1; width < nearCount; width *= 2) {
    for (std::size_t lo = 0; lo < nearCount; lo += 2 * width) {
      const std::size_t mid = lo + width < nearCount ? lo + width : nearCount;
      const std::size_t hi = lo + 2 * width < nearCount ? lo + 2 * width : nearCount;
      detail::mergeRuns(src, dst, lo, mid, hi);
    }
    SectionPair* t = src;
    src = dst;
    dst = t;
  }
  if (src != pairs.data()) {
    for (std::size_t i = 0; i < nearCount; ++i)
      pairs[i] = src[i];
  }
  return order;
}

}  // namespace cabguard
