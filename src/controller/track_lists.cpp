// Track lists and distance displays: the segment and section lists move with
// the train, and section mode shows the target distance, the sections ahead,
// the crossing markers and the stop-distance bar.
#include <array>

#include "controller/controller.h"
#include "controller/numeric.h"
#include "controller/section_sort.h"

namespace cabguard {

namespace {

// The current segment shrinks by the run; once it is passed, the next one
// becomes current and the overshoot is dropped.
void advanceSegments(std::vector<double>& lengths, double d) {
  if (lengths.empty()) return;
  lengths[0] -= d;
  if (lengths[0] < 0.0) {
    if (lengths.size() > 1) {
      lengths.erase(lengths.begin());
    } else {
      lengths[0] = 0.0;
    }
  }
}

// A section's start comes nearer; once passed, its remaining length shrinks.
// A section whose length is below 0 is gone, started or not.
void advanceSections(std::vector<SectionPair>& sections, double d) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    SectionPair p = sections[i];
    p[0] -= d;
    if (p[0] < 0.0) p[1] -= d;
    if (p[1] < 0.0) continue;
    sections[kept++] = p;
  }
  sections.resize(kept);
}

// One 200 m block of the section bars, positions within the block.
struct Block {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

}  // namespace

void Controller::advanceTrackLists() {
  const double d = frameDistance;
  if (sectionDataValid[0]) {
    advanceSegments(segmentLengths[0], d);
    advanceSections(sections, d);
  }
  if (sectionDataValid[1]) advanceSegments(segmentLengths[1], d);
}

void Controller::updateDistanceDisplays() {
  // 1. Target distance: the nearer of the cleared segments' end and the
  // authority limit, which is shown 50 m short.
  const auto& lengths = segmentLengths[0];
  const std::int32_t cleared = modInt32(signalSegmentCode, 100);
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < lengths.size() && static_cast<std::int64_t>(i) < cleared; ++i)
    sum = truncToInt32(static_cast<double>(sum) + lengths[i]);
  const double a = authorityDistance[0];
  double x = sum > a ? a : static_cast<double>(sum);
  if (x == a) x = a - 50.0;
  if (x >= 1000.0) x = 1000.0;

  // 2. Target-distance bars: bar 4 the first 200 m, bar 0 800 to 1000 m.
  distanceBars.fill(0);
  const double steps = static_cast<double>(secNum);
  for (int i = 0; i < 5; ++i) {
    double q = (x - (800.0 - 200.0 * i)) / (200.0 / steps);
    if (q < 0.0) q = 0.0;
    if (q > steps) q = steps;
    distanceBars[i] = truncToInt32(q);
  }

  // 3. Sections in ascending order of their start.
  sortSectionsByStart(sections, sortedSections);
  sortedSections.assign(sections.begin(), sections.end());

  // 4. Sections less than 20 m apart are shown as one.
  mergedSections.clear();
  for (const SectionPair& p : sortedSections) {
    if (mergedSections.empty()) {
      mergedSections.push_back(p);
      continue;
    }
    SectionPair& last = mergedSections.back();
    double ext = (p[0] + p[1]) - (last[0] + last[1]);
    if (!(ext > 0.0)) ext = 0.0;
    const double s = last[0] > 0.0 ? last[0] : 0.0;
    if (s + last[1] + 20.0 > p[0]) {
      last[1] += ext;
    } else {
      mergedSections.push_back(p);
    }
  }

  // 5. Which stretch of each 200 m block the sections cover, up to X.
  std::array<Block, 5> blocks{};
  for (const SectionPair& p : mergedSections) {
    if (p[0] > x) continue;
    const double s = p[0] > 0.0 ? p[0] : 0.0;
    const std::int32_t k = truncToInt32(s / 200.0);
    if (k < 5) blocks[k].start = modInt32(truncToInt32(s), 200);
    double e = s + p[1];
    if (!(x > e)) e = x;
    const std::int32_t m = truncToInt32(e / 200.0);
    // The block of the end shows the section's own end, even past X.
    if (m >= 0 && m < 5) blocks[m].end = modInt32(truncToInt32(s + p[1]), 200);
    if (m > k && k < 5) blocks[k].end = 200;
    for (std::int32_t j = k + 1; j < m && j < 5; ++j)
      blocks[j] = Block{0, 200};
  }

  // 6. Section bars: up to secNum a block covered from its start, above
  // secNum one covered to its end.
  for (int b = 0; b < 5; ++b) {
    const std::int32_t from = modInt32(blocks[b].start, 201);
    const std::int32_t to = modInt32(blocks[b].end, 201);
    const double value = blocks[b].start <= 0 ? static_cast<double>(to) / 200.0 * steps
                                              : static_cast<double>(from) / 200.0 * steps + steps;
    distanceBars[5 + b] = truncToInt32(value);
  }

  // 7. Crossing markers: the first four within 1000 m; passed ones go.
  std::int32_t count = 0;
  for (std::size_t i = 0; i < crossingDistances.size();) {
    const double dist = crossingDistances[i];
    if (dist < 0.0) {
      crossingDistances.erase(crossingDistances.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (dist <= 1000.0 && count < 4) {
      crossingMarkers[count] = truncToInt32(static_cast<double>(crssNum) / 1000.0 * dist);
      ++count;
    }
    ++i;
  }

  // 8. Stop-distance bar. A scale of 0 or above 1000 steps gives no step
  // length; the bar then stays dark.
  const std::int32_t stepLength = divInt32(1000, stpSecNum);
  if (x < 1000.0 && stepLength != 0) {
    double v = x / static_cast<double>(stepLength);
    if (!(v > 1.0)) v = 1.0;
    distanceBars[10] = truncToInt32(v);
  } else {
    distanceBars[10] = 0;
  }

  // 9. Mode-3 display value.
  if (activeMode != kSectionMode) {
    sectionModeDisplay = 0;
  } else {
    sectionModeDisplay = reverseRunAllowed ? 2 : 1;
  }

  // 10. Digits of X: thousands, hundreds, tens, units, tenths.
  const std::int32_t xi = truncToInt32(x);
  distanceDigits[0] = xi / 1000;
  distanceDigits[1] = xi / 100 - 10 * distanceDigits[0];
  distanceDigits[2] = xi / 10 - 100 * distanceDigits[0] - 10 * distanceDigits[1];
  distanceDigits[3] = modInt32(xi, 10);
  distanceDigits[4] = modInt32(truncToInt32(x * 10.0), 10);
}

}  // namespace cabguard
