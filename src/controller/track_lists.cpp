// Track lists: the segment and section lists move with the train; the
// sections are kept in order of their start and passed crossing markers go,
// in every frame, whatever the mode.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/fp_control.h"
#include "common/numeric.h"
#include "controller/controller.h"
#include "controller/section_sort.h"

namespace cabguard {

namespace {

// The current segment shrinks by the run; once it is passed, the next one
// becomes current and the overshoot is dropped.
void advanceSegments(SegmentLengths& lengths, double d) {
  if (lengths.empty()) return;
  double& current = lengths.front();
  current -= d;
  if (current < 0.0) {
    if (lengths.size() > 1) {
      lengths.popFront();
    } else {
      current = 0.0;
    }
  }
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
// under the present controls, and a finite d. Subtracting the same d from
// two starts keeps their order (rounding is monotone in every mode, and so
// are flushing and denormals read as zero), so the first `near` stay in
// order, none becomes no number, and their passed starts lead; the far ones
// keep the order only while they stay 9000 m or more ahead (which no number
// is not). A length that has not moved is still not below 0. Returns the
// index of the first pair this cannot move (one that goes, or a far one
// that comes nearer); all before it are moved.
std::size_t moveInOrder(SectionPair* pairs, std::size_t n, std::size_t near, double d) {
  std::size_t i = 0;
  for (; i < near; ++i) {
    const double start = pairs[i][0] - d;
    if (!(start < 0.0)) break;
    const double rest = pairs[i][1] - d;
    if (rest < 0.0) return i;
    pairs[i] = {start, rest};
  }
#pragma GCC unroll 4
  for (; i < near; ++i)
    pairs[i][0] -= d;
  for (; i < n; ++i) {
    const double start = pairs[i][0] - d;
    if (!(start >= kSectionSortHorizon)) return i;
    pairs[i][0] = start;
  }
  return n;
}

}  // namespace

std::optional<SectionOrder> SectionList::advance(double d) {
  const std::uint32_t control = fpControl();
  SectionPair* const pairs = pairs_.data();
  const std::size_t n = pairs_.size();
  std::size_t moved = 0;
  if (kFpControlKnown && known_ == Known::kOrder && control_ == control && std::isfinite(d)) {
    moved = moveInOrder(pairs, n, near_, d);
    // Still in order, and no start is no number.
    if (moved == n) return SectionOrder{};
  }
  if (moved < n) {
    const std::size_t kept = moveSections(pairs, moved, n, d);
    pairs_.resize(kept);
  }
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
  // In order, the near starts lead and every later one is far.
  std::size_t near = 0;
  while (near < pairs_.size() && pairs_[near][0] < kSectionSortHorizon)
    ++near;
  near_ = near;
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
