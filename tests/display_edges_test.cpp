// The distance displays at their edges: sections at the far edge of the
// 1000 m display (the five 200 m blocks are the only ones written, whatever a
// section's start and end), display scales at the ends of their range, and a
// target distance infinitely far behind.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <limits>
#include <vector>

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

using Eleven = std::array<std::int32_t, 11>;
using Five = std::array<std::int32_t, 5>;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Shown {
  Eleven bars;
  Five markers;
  Five digits;
};

// 1600 m cleared, so the authority decides X up to 1000 m; one section from
// 250 m to 750 m and markers at 500 m and 1000 m.
Shown shownFor(std::int32_t secNum, std::int32_t stpSecNum, std::int32_t crssNum, double authority,
               const SectionPair& section = {250.0, 500.0}) {
  Controller c;
  c.reset();
  c.secNum = secNum;
  c.stpSecNum = stpSecNum;
  c.crssNum = crssNum;
  c.segmentLengths[0] = {400.0, 400.0, 400.0, 400.0};
  c.signalSegmentCode = 104;
  c.authorityDistance[0] = authority;
  c.sections = {section};
  c.crossingDistances = {500.0, 1000.0};
  c.updateDistanceDisplays();
  return {c.distanceBars, c.crossingMarkers, c.distanceDigits};
}

TEST(DisplayEdges, ScalesAtTheEndsOfTheirRange) {
  const struct {
    std::int32_t secNum, stpSecNum, crssNum;
    Eleven bars;
    Five markers;
  } cases[] = {
      // A negative bar scale: every step counts backwards, so each target bar
      // is held at the scale, and the section's blocks read 50 m, whole and
      // 150 m of it backwards.
      {-4, 50, 50, {-4, -4, -4, -4, -4, 0, -5, -4, -3, 0, 0}, {25, 50, 0, 0, 0}},
      // The largest scale: full bars at the scale, a block covered from 50 m
      // beyond the int32 range and so at its end; the markers at the largest
      // and smallest scales, 1000 m at the ends of the range.
      {kMax,
       50,
       kMax,
       {kMax, kMax, kMax, kMax, kMax, 0, kMax, kMax, 1610612735, 0, 0},
       {1073741823, kMax, 0, 0, 0}},
      {20, 50, kMin, {20, 20, 20, 20, 20, 0, 25, 20, 15, 0, 0}, {-1073741824, kMin, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    const Shown shown = shownFor(k.secNum, k.stpSecNum, k.crssNum, 5000.0);
    EXPECT_EQ(shown.bars, k.bars) << k.secNum << " " << k.crssNum;
    EXPECT_EQ(shown.markers, k.markers) << k.secNum << " " << k.crssNum;
    EXPECT_EQ(shown.digits, (Five{1, 0, 0, 0, 0})) << k.secNum << " " << k.crssNum;
  }
}

TEST(DisplayEdges, TargetDistanceInfinitelyFarBehind) {
  // An authority of minus infinity makes X minus infinity: every target bar
  // empty (with a bar scale of 0 too, where the step is infinitely long), the
  // digits of the most negative int32 and, with a negative step length, a
  // stop-distance bar of infinitely many steps, saturated.
  const struct {
    std::int32_t secNum, stpSecNum;
    std::int32_t stopBar;
  } cases[] = {{20, 50, 1}, {0, 50, 1}, {20, -1, kMax}, {-4, -7, kMax}};
  for (const auto& k : cases) {
    const Shown shown = shownFor(k.secNum, k.stpSecNum, 50, -kInf);
    const std::int32_t empty = k.secNum < 0 ? k.secNum : 0;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(shown.bars[i], empty) << k.secNum << " bar " << i;
    EXPECT_EQ(shown.bars[10], k.stopBar) << k.stpSecNum;
    EXPECT_EQ(shown.digits, (Five{-2147483, -6, -4, -8, -8}));
  }
}

TEST(DisplayEdges, SectionEndingBehindTheTrain) {
  // A length below 0 puts the section's end behind the train: its block
  // shows that end, backwards, unless the section's start lies inside it.
  using Bars = std::array<std::int32_t, 5>;
  EXPECT_EQ(sectionBarsFor({0.0, -150.0}), (Bars{-15, 0, 0, 0, 0}));
  EXPECT_EQ(sectionBarsFor({100.0, -150.0}), (Bars{100 * 20 / 200 + 20, 0, 0, 0, 0}));
}

TEST(DisplayEdges, SectionsAtBlockEdgesUnderEachRounding) {
  // X is 1000 m. A position 2^-43 m short of 1000 m divides by 200 to just
  // below 5, which upward rounding makes 5: a section ending there fills its
  // last block to the end, and one starting there starts beyond the shown
  // blocks. An end 200 m or more behind the train shows nothing of itself.
  constexpr double kShort = 0x1p-43;
  const struct {
    SectionPair section;
    Five bars;  // to the nearest, downwards and towards zero
    Five upwards;
  } cases[] = {
      {{800.0, 200.0 - kShort}, {0, 0, 0, 0, 199 * 20 / 200}, {0, 0, 0, 0, 20}},
      {{1000.0 - kShort, 10.0}, {0, 0, 0, 0, 199 * 20 / 200 + 20}, {0, 0, 0, 0, 0}},
      {{0.0, -200.0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {{0.0, -199.5}, {-19, 0, 0, 0, 0}, {-19, 0, 0, 0, 0}},
      {{100.0, -301.0}, {100 * 20 / 200 + 20, 0, 0, 0, 0}, {100 * 20 / 200 + 20, 0, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    for (const int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_TOWARDZERO, FE_UPWARD}) {
      std::fesetround(rounding);
      const Five bars = sectionBarsFor(k.section);
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(bars, rounding == FE_UPWARD ? k.upwards : k.bars)
          << k.section[0] << " " << k.section[1] << " rounding " << rounding;
    }
  }
}

// The bars and digits of a frame with X = 200 m from one cleared segment and
// a section from 20 m to 70 m, under the given rounding.
struct FrameShown {
  Eleven bars;
  Five digits;
  bool operator==(const FrameShown&) const = default;
};

FrameShown frameShownFor(Controller& c, std::int32_t secNum, std::int32_t stpSecNum, int rounding) {
  c.secNum = secNum;
  c.stpSecNum = stpSecNum;
  c.segmentLengths[0] = {200.0};
  c.signalSegmentCode = 101;
  c.authorityDistance[0] = 5000.0;
  c.sections = {{20.0, 50.0}};
  std::fesetround(rounding);
  c.updateDistanceDisplays();
  std::fesetround(FE_TONEAREST);
  return {c.distanceBars, c.distanceDigits};
}

TEST(DisplayEdges, DisplaysFollowTheScalesAndRoundingOfTheirOwnFrame) {
  // The same X and sections frame after frame, with a scale or the rounding
  // changed in between: each frame shows what a controller that never saw
  // the one before shows. The rounding matters here: with 11 steps the first
  // 200 m bar comes to 10 steps to the nearest and 11 downwards, and with 10
  // steps the section's block from 20 m to 11 steps and 10.
  const struct {
    std::int32_t secNum, stpSecNum;
    int rounding;
  } frames[] = {{11, 50, FE_TONEAREST}, {11, 50, FE_DOWNWARD}, {11, 50, FE_TONEAREST},
                {10, 50, FE_TONEAREST}, {10, 50, FE_DOWNWARD}, {10, 50, FE_TONEAREST},
                {20, 50, FE_TONEAREST}, {20, 7, FE_TONEAREST}, {11, 7, FE_UPWARD},
                {11, 7, FE_TOWARDZERO}, {11, 7, FE_TONEAREST}};
  Controller running;
  running.reset();
  for (const auto& f : frames) {
    Controller fresh;
    fresh.reset();
    EXPECT_EQ(frameShownFor(running, f.secNum, f.stpSecNum, f.rounding),
              frameShownFor(fresh, f.secNum, f.stpSecNum, f.rounding))
        << f.secNum << " " << f.stpSecNum << " rounding " << f.rounding;
  }
  const auto shownAlone = [](std::int32_t secNum, int rounding) {
    Controller c;
    c.reset();
    return frameShownFor(c, secNum, 50, rounding).bars;
  };
  EXPECT_NE(shownAlone(11, FE_TONEAREST)[4], shownAlone(11, FE_DOWNWARD)[4]);
  EXPECT_NE(shownAlone(10, FE_TONEAREST)[5], shownAlone(10, FE_DOWNWARD)[5]);
}

TEST(DisplayEdges, DisplaysComeBackAfterAFrameThatClearedThem) {
  // A frame outside section mode blanks the digits and darkens the bars, and
  // a reset sets the digits to 0; the next section-mode frame with the same
  // inputs as the last one shows what it showed.
  for (const std::int32_t digit : {10, 0}) {
    Controller c;
    c.reset();
    const FrameShown shown = frameShownFor(c, 20, 50, FE_TONEAREST);
    ASSERT_NE(shown.bars[5], 0);
    c.clearDistanceDisplays(digit);
    EXPECT_EQ(frameShownFor(c, 20, 50, FE_TONEAREST), shown) << digit;
  }
}

}  // namespace
}  // namespace cabguard
