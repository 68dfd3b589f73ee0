// Track lists: the segment and section lists move with the train; the
// sections are kept in order of their start and passed crossing markers go,
// in every frame, whatever the mode.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "common/fp_control.h"
#include "common/numeric.h"
#include "controller/controller.h"
#include "controller/section_sort.h"

namespace cabguard {

namespace {

// The current segment is passed: the next one becomes current and the
// overshoot is dropped, or the last one stays at 0.
void passSegment(SegmentLengths& lengths) {
  if (lengths.size() > 1) {
    lengths.popFront();
  } else {
    lengths.front() = 0.0;
  }
}

// The current segment shrinks by the run.
void advanceSegments(SegmentLengths& lengths, double d) {
  if (lengths.empty()) return;
  double& current = lengths.front();
  current -= d;
  if (current < 0.0) passSegment(lengths);
}

// A section's start comes nearer; once passed, its remaining length shrinks.
// A section whose length is below 0 is gone, started or not; the ones behind
// it close up. Moves pairs [from, n) and returns how many pairs are left.
std::size_t moveSections(SectionPair* pairs, std::size_t from, std::size_t n, double d) {
  std::size_t kept = from;
  for (std::size_t i = from; i < n; ++i) {
    SectionPair p = pairs[i];
    p[0] -= d;
    if (p[0] < 0.0) p[1] -= d;
    if (p[1] < 0.0) continue;
    pairs[kept++] = p;
  }
  return kept;
}

// The same move for a list known to be in order, with no length below 0,
// under the present controls, and a finite d, while every far start stays
// 9000 m or more ahead. Subtracting the same d from two starts keeps their
// order (rounding is monotone in every mode, and so are flushing and
// denormals read as zero), so the first `near` stay in order, none becomes
// no number, and their passed starts lead; the far ones, in any order, stay
// far. A length that has not moved is still not below 0. Returns the index
// of the first pair that goes, or n; all before it are moved.
std::size_t moveInOrder(SectionPair* pairs, std::size_t n, std::size_t near, double d) {
  std::size_t i = 0;
  for (; i < near; ++i) {
    const double start = pairs[i][0] - d;
    if (!(start < 0.0)) break;
    const double rest = pairs[i][1] - d;
    if (rest < 0.0) return i;
    pairs[i] = {start, rest};
  }
  // The rest only come nearer, four at a time.
  SectionPair* p = pairs + i;
  SectionPair* const end = pairs + n;
  for (; end - p >= 4; p += 4) {
    p[0][0] -= d;
    p[1][0] -= d;
    p[2][0] -= d;
    p[3][0] -= d;
  }
  for (; p != end; ++p)
    (*p)[0] -= d;
  return n;
}

// Whether the pairs stand as the sort leaves them: the near starts ascending,
// then the far ones.
[[maybe_unused]] bool inSortedOrder(const SectionPair* pairs, std::size_t n) {
  SectionOrderWatch watch;
  for (std::size_t i = 0; i < n; ++i)
    watch.see(pairs[i][0]);
  return watch.ordered();
}

}  // namespace

std::optional<SectionOrder> SectionList::advance(double d) {
  const std::uint32_t control = fpControl();
  if (kFpControlKnown && known_ == Known::kOrder && control_ == control && std::isfinite(d)) {
    // The nearest far start, moved as it is about to be: by the same
    // monotony no far start comes nearer than it.
    const double nearestFar = nearestFar_ - d;
    if (nearestFar >= kSectionSortHorizon) {
      const std::size_t moved = moveInOrder(pairs_.data(), pairs_.size(), near_, d);
      if (moved == pairs_.size()) {
        assert(inSortedOrder(pairs_.data(), pairs_.size()));
        nearestFar_ = nearestFar;
        return SectionOrder{farNaN_};
      }
      return advanceFrom(moved, d, control);
    }
  }
  return advanceFrom(0, d, control);
}

std::optional<SectionOrder> SectionList::advanceFrom(std::size_t moved, double d,
                                                     std::uint32_t control) {
  const std::size_t kept = moveSections(pairs_.data(), moved, pairs_.size(), d);
  pairs_.resize(kept);
  control_ = control;
  SectionOrderWatch watch;
  for (const SectionPair& p : pairs_) {
    watch.see(p[0]);
    if (!watch.ordered()) break;
  }
  if (!watch.ordered()) {
    known_ = Known::kLengths;
    return std::nullopt;
  }
  learnOrder();
  return watch.order();
}

SectionOrder SectionList::sortByStart(std::vector<SectionPair>& scratch) {
  const SectionOrder order = sortSectionsByStart(pairs_, scratch);
  // Sorting checks no length: only a list that advance moved is known.
  if (known_ != Known::kNothing && control_ == fpControl()) {
    learnOrder();
  } else {
    known_ = Known::kNothing;
  }
  return order;
}

void SectionList::learnOrder() {
  // In order, the near starts lead and every later one is far: 9000 m or
  // more ahead, infinitely far or no number, each of which it stays.
  const std::size_t n = pairs_.size();
  std::size_t near = 0;
  while (near < n && pairs_[near][0] < kSectionSortHorizon)
    ++near;
  double nearestFar = std::numeric_limits<double>::infinity();
  bool farNaN = false;
  for (std::size_t i = near; i < n; ++i) {
    const double start = pairs_[i][0];
    if (start < nearestFar) nearestFar = start;
    if (std::isnan(start)) farNaN = true;
  }
  near_ = near;
  nearestFar_ = nearestFar;
  farNaN_ = farNaN;
  known_ = Known::kOrder;
}

std::optional<SectionOrder> Controller::advanceTrackLists() {
  const double d = frameDistance;
  std::optional<SectionOrder> order;
  if (sectionDataValid[0]) {
    advanceSegments(segmentLengths[0], d);
    order = sections.advance(d);
  }
  if (sectionDataValid[1]) advanceSegments(segmentLengths[1], d);
  return order;
}

void Controller::keepTrackListsInOrder(std::optional<SectionOrder> seen) {
  sectionOrder = seen ? *seen : sections.sortByStart(sectionScratch);
  // Nothing to look at unless markers came since the last frame.
  if (crossingsChecked != crossingDistances.size()) dropPassedCrossings();

  // The mode-3 display value, by the mode committed in the previous frame.
  if (activeMode != kSectionMode) {
    sectionModeDisplay = 0;
  } else {
    sectionModeDisplay = reverseRunAllowed ? 2 : 1;
  }
}

void Controller::dropPassedCrossings() {
  // Markers never move, so only those appended since the last frame need a
  // look; a list shorter than what was looked at has been replaced.
  auto& list = crossingDistances;
  if (crossingsChecked > list.size()) {
    crossingsChecked = 0;
    crossingsShownCount = 0;
  }
  std::size_t kept = crossingsChecked;
  for (std::size_t i = crossingsChecked; i < list.size(); ++i) {
    const double dist = list[i];
    if (dist < 0.0) continue;
    list[kept] = dist;
    if (dist <= 1000.0 && crossingsShownCount < crossingsShown.size())
      crossingsShown[crossingsShownCount++] = kept;
    ++kept;
  }
  list.resize(kept);
  crossingsChecked = kept;
}

void Controller::updateDistanceDisplays() {
  keepTrackListsInOrder();
  showDistanceDisplays(authorityDistance[0]);
}

}  // namespace cabguard
