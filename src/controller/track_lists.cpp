// Track lists: the segment and section lists move with the train; the
// sections are kept in order of their start and passed crossing markers go,
// in every frame, whatever the mode.
#include <optional>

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
// A section whose length is below 0 is gone, started or not. The same pass
// tells the sort whether the sections are still in order.
std::optional<SectionOrder> advanceSections(std::vector<SectionPair>& sections, double d) {
  SectionOrderWatch watch;
  const std::size_t n = sections.size();
  SectionPair* pairs = sections.data();
  SectionPair* const end = pairs + n;
  // Usually no section goes: move them in place.
  SectionPair* p = pairs;
  for (; p != end; ++p) {
    const double start = (*p)[0] - d;
    (*p)[0] = start;
    if (start < 0.0) (*p)[1] -= d;
    if ((*p)[1] < 0.0) break;
    watch.see(start);
  }
  std::size_t i = static_cast<std::size_t>(p - pairs);
  if (i < n) {
    // From the first one that goes on, the rest close up behind it.
    std::size_t kept = i;
    for (++i; i < n; ++i) {
      SectionPair p = pairs[i];
      p[0] -= d;
      if (p[0] < 0.0) p[1] -= d;
      if (p[1] < 0.0) continue;
      pairs[kept++] = p;
      watch.see(p[0]);
    }
    sections.resize(kept);
  }
  if (!watch.ordered()) return std::nullopt;
  return watch.order();
}

}  // namespace

std::optional<SectionOrder> Controller::advanceTrackLists() {
  const double d = frameDistance;
  std::optional<SectionOrder> order;
  if (sectionDataValid[0]) {
    advanceSegments(segmentLengths[0], d);
    order = advanceSections(sections, d);
  }
  if (sectionDataValid[1]) advanceSegments(segmentLengths[1], d);
  return order;
}

void Controller::keepTrackListsInOrder(std::optional<SectionOrder> seen) {
  sectionOrder = seen ? *seen : sortSectionsByStart(sections, sectionScratch);
  dropPassedCrossings();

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
