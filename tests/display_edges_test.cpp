// Sections at the far edge of the 1000 m display: the five 200 m blocks are
// the only ones written, whatever a section's start and end.
#include <gtest/gtest.h>

#include <array>

#include "controller/controller.h"

namespace cabguard {
namespace {

std::array<std::int32_t, 5> sectionBarsFor(const SectionPair& section) {
  Controller c;
  c.reset();
  c.secNum = 20;
  c.segmentLengths[0] = {400.0, 400.0, 400.0, 400.0};
  c.signalSegmentCode = 104;  // 1600 m cleared: the target distance is 1000 m
  c.authorityDistance[0] = 5000.0;
  c.sections = {section};
  c.updateDistanceDisplays();
  return {c.distanceBars[5], c.distanceBars[6], c.distanceBars[7], c.distanceBars[8],
          c.distanceBars[9]};
}

TEST(DisplayEdges, SectionsAtTheThousandMetreEdge) {
  using Five = std::array<std::int32_t, 5>;
  // Starting exactly at the edge: its block would be the sixth, so nothing.
  EXPECT_EQ(sectionBarsFor({1000.0, 50.0}), (Five{0, 0, 0, 0, 0}));
  // Starting just inside: the last block covered from 199 m to its end.
  EXPECT_EQ(sectionBarsFor({999.5, 50.0}), (Five{0, 0, 0, 0, 199 * 20 / 200 + 20}));
  // Ending exactly at the edge: the last block covered from 100 m to its end.
  EXPECT_EQ(sectionBarsFor({900.0, 100.0}), (Five{0, 0, 0, 0, 100 * 20 / 200 + 20}));
}

}  // namespace
}  // namespace cabguard
