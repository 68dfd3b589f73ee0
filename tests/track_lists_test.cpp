// Track lists moving with the train, and the section-mode distance displays.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#if defined(__SSE2_MATH__)
#include <xmmintrin.h>
#endif

#include "common/numeric.h"
#include "controller/section_sort.h"
#include "rig.h"

namespace cabguard::test {
namespace {

using Lists = std::vector<double>;
using Sections = std::vector<SectionPair>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TrackLists, SegmentsAdvanceAndTheOvershootIsDropped) {
  struct Case {
    Lists before;
    double run;
    Lists after;
  };
  const Case cases[] = {
      {{5.0}, 8.0, {0.0}},
      {{5.0, 100.0}, 8.0, {100.0}},
      {{50.0, 100.0}, 8.0, {42.0, 100.0}},
      {{5.0}, -3.0, {8.0}},               // running backwards
      {{5.0, 100.0}, 5.0, {0.0, 100.0}},  // used up to exactly 0: still current
  };
  for (const Case& k : cases) {
    Rig rig;
    Controller& c = rig.c();
    c.sectionDataValid = {true, true};
    c.segmentLengths = {k.before, k.before};
    c.frameDistance = k.run;
    c.advanceTrackLists();
    EXPECT_EQ(c.segmentLengths[0], k.after);
    EXPECT_EQ(c.segmentLengths[1], k.after);
  }
}

TEST(TrackLists, OnlyChannelsWithSectionDataMoveTheirLists) {
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {false, true};
  c.segmentLengths = {Lists{50.0}, Lists{50.0}};
  c.sections = {{100.0, 10.0}};
  c.crossingDistances = {300.0};
  c.frameDistance = 10.0;
  c.advanceTrackLists();
  EXPECT_EQ(c.segmentLengths[0], Lists{50.0});
  EXPECT_EQ(c.segmentLengths[1], Lists{40.0});
  EXPECT_EQ(c.sections, (Sections{{100.0, 10.0}})) << "sections move with channel 0";
  EXPECT_EQ(c.crossingDistances, Lists{300.0}) << "markers never move";
}

TEST(TrackLists, SectionsShrinkOncePassedAndGoWhenTheirLengthIsBelowZero) {
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {true, true};
  c.sections = {{5.0, 20.0}, {100.0, 50.0}, {-10.0, 3.0}, {200.0, -1.0}, {50.0, 0.0}};
  c.frameDistance = 8.0;
  c.advanceTrackLists();
  // The pair with a negative length goes although its start is still ahead.
  EXPECT_EQ(c.sections, (Sections{{-3.0, 12.0}, {92.0, 50.0}, {42.0, 0.0}}));
}

// The sections ordered the way the panel wants them, by the plain repeated
// search for the nearest remaining start below 9000 m.
Sections referenceOrder(const Sections& in) {
  Sections out;
  std::vector<bool> taken(in.size(), false);
  for (;;) {
    std::size_t best = in.size();
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (taken[i] || !(in[i][0] < 9000.0)) continue;
      if (best == in.size() || in[i][0] < in[best][0]) best = i;
    }
    if (best == in.size()) break;
    taken[best] = true;
    out.push_back(in[best]);
  }
  for (std::size_t i = 0; i < in.size(); ++i)
    if (!taken[i]) out.push_back(in[i]);
  return out;
}

bool sameOrder(const Sections& a, const Sections& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int j = 0; j < 2; ++j) {
      const bool same = std::isnan(a[i][j]) ? std::isnan(b[i][j]) : a[i][j] == b[i][j];
      if (!same) return false;
    }
  }
  return true;
}

TEST(SectionSort, TiesKeepTheirOrderAndFarOrNaNStartsComeLast) {
  // Element 1 tags each pair.
  const Sections in = {{9500.0, 1}, {300.0, 2},  {kNaN, 3},  {100.0, 4},
                       {300.0, 5},  {9000.0, 6}, {-20.0, 7}, {8999.9, 8}};
  const Sections expected = {{-20.0, 7},  {100.0, 4},  {300.0, 2}, {300.0, 5},
                             {8999.9, 8}, {9500.0, 1}, {kNaN, 3},  {9000.0, 6}};
  Sections pairs = in;
  Sections scratch;
  sortSectionsByStart(pairs, scratch);
  EXPECT_TRUE(sameOrder(pairs, expected));
  EXPECT_TRUE(sameOrder(referenceOrder(in), expected));
}

TEST(SectionSort, MatchesTheRepeatedNearestSearchOnLongLists) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> start(-50, 120);  // many ties
  std::uniform_int_distribution<int> rare(0, 19);
  Sections scratch;
  for (int round = 0; round < 50; ++round) {
    Sections in;
    const int n = 1 + round * 7;
    for (int i = 0; i < n; ++i) {
      double s = start(gen) * 100.0;
      if (rare(gen) == 0) s = kNaN;
      in.push_back({s, static_cast<double>(i)});
    }
    Sections pairs = in;
    sortSectionsByStart(pairs, scratch);
    ASSERT_TRUE(sameOrder(pairs, referenceOrder(in))) << "n " << n;
  }
}

// One frame of the sections by the rules alone: every start comes d nearer,
// a passed one's length shrinks by d, a length below 0 goes, and the rest
// stand in the panel's order.
Sections movedAndOrdered(const Sections& in, double d) {
  Sections out;
  for (SectionPair p : in) {
    p[0] -= d;
    if (p[0] < 0.0) p[1] -= d;
    if (!(p[1] < 0.0)) out.push_back(p);
  }
  return referenceOrder(out);
}

TEST(TrackListsCycle, SectionsFrameAfterFrameAsIfMovedAndOrderedAfresh) {
  // Lists mostly in order, with far sections in any order coming under
  // 9000 m, sections passed and going, runs backwards and odd values, lists
  // changed between frames and frames without section data: after every frame the list is what the
  // rules give from the one before, and the display's NaN test holds.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto oddStart = [&] {
    const double odd[] = {kNaN, kInf, -kInf, 1.7e308, -1.7e308, -0.0, 9000.0, 8999.999};
    return odd[gen() % 8];
  };
  const auto pair = [&](double oddShare) {
    double start = unit(gen) < 0.7 ? unit(gen) * 9100.0 - 100.0 : 9000.0 + unit(gen) * 5000.0;
    double length = unit(gen) * 400.0;
    if (unit(gen) < oddShare) start = oddStart();
    if (unit(gen) < oddShare) length = unit(gen) < 0.5 ? -1.0 : kNaN;
    return SectionPair{start, length};
  };
  for (int round = 0; round < 300; ++round) {
    Rig rig;
    Controller& c = rig.c();
    c.sectionDataValid = {true, true};
    const double oddShare = round % 3 == 0 ? 0.05 : 0.0;
    Sections expected;
    const int n = static_cast<int>(gen() % 30);
    for (int i = 0; i < n; ++i)
      expected.push_back(pair(oddShare));
    if (round % 2 == 0) expected = referenceOrder(expected);
    c.sections = expected;
    const double speed = round % 5 == 0 ? -20.0 : 5.0 + unit(gen) * 300.0;
    for (int frame = 0; frame < 80; ++frame) {
      double d = speed * (0.5 + unit(gen));
      const double r = unit(gen);
      if (r < 0.05) d = 0.0;
      if (r < 0.02) d = -0.0;
      if (round % 7 == 0 && r > 0.99) d = unit(gen) < 0.5 ? kNaN : kInf;
      if (frame % 23 == 22) {
        const SectionPair added = pair(oddShare);
        expected.push_back(added);
        c.sections.push_back(added);
      } else if (frame % 31 == 30 && !expected.empty()) {
        expected[gen() % expected.size()][0] = unit(gen) * 9000.0;
        c.sections = expected;
      }
      // Now and then a frame without section data: the sections only sort.
      const bool moving = frame % 46 != 22;
      c.sectionDataValid[0] = moving;
      c.frameDistance = d;
      c.keepTrackListsInOrder(c.advanceTrackLists());
      expected = moving ? movedAndOrdered(expected, d) : referenceOrder(expected);
      Sections shown(c.sections.begin(), c.sections.end());
      ASSERT_TRUE(sameOrder(shown, expected)) << "round " << round << " frame " << frame;
      bool anyNaN = false;
      bool allFinite = true;
      for (const SectionPair& p : expected) {
        anyNaN = anyNaN || std::isnan(p[0]);
        allFinite = allFinite && std::isfinite(p[0]);
      }
      // A start that is no number must be shown whatever stands before it.
      if (anyNaN) {
        ASSERT_TRUE(c.sectionOrder.farNaN) << "round " << round << " frame " << frame;
      }
      if (allFinite) {
        ASSERT_FALSE(c.sectionOrder.farNaN) << "round " << round << " frame " << frame;
      }
    }
  }
}

TEST(TrackListsCycle, AFarSectionComingUnderTheHorizonIsSortedIn) {
  // The far sections stand in any order; the nearer one (9200 m) comes
  // under 9000 m in the fourth frame and must then go before the other.
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {true, true};
  Sections expected = {{100.0, 50.0}, {9500.0, 10.0}, {9200.0, 10.0}};
  c.sections = expected;
  for (int frame = 0; frame < 6; ++frame) {
    c.frameDistance = 60.0;
    c.keepTrackListsInOrder(c.advanceTrackLists());
    expected = movedAndOrdered(expected, 60.0);
    Sections shown(c.sections.begin(), c.sections.end());
    ASSERT_TRUE(sameOrder(shown, expected)) << "frame " << frame;
  }
}

#if defined(__SSE2_MATH__)
TEST(TrackListsCycle, ALengthReadAsZeroUnderOneFramesControlsGoesUnderTheNext) {
  // With denormals read as zero a length just below 0 is not below 0, so
  // the section stays; in the next frame, with the controls back, it goes.
  constexpr unsigned kDenormalsAreZero = 0x40;
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {true, true};
  const double tiny = -std::numeric_limits<double>::denorm_min();
  c.sections = {{100.0, 10.0}, {200.0, tiny}, {300.0, 10.0}};
  c.frameDistance = 1.0;
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | kDenormalsAreZero);
  c.keepTrackListsInOrder(c.advanceTrackLists());
  _mm_setcsr(saved);
  EXPECT_EQ(c.sections.size(), 3U);
  c.keepTrackListsInOrder(c.advanceTrackLists());
  EXPECT_EQ(c.sections, (Sections{{98.0, 10.0}, {298.0, 10.0}}));
}
#endif

// A controller showing the displays of section mode.
struct Displays : ::testing::Test {
  Rig rig;
  Controller& c = rig.c();
  void SetUp() override {
    c.activeMode = kSectionMode;
    c.signalSegmentCode = 103;
    c.segmentLengths[0] = {120.5, 300.0, 400.0, 500.0};
    c.authorityDistance[0] = 5000.0;
  }
  std::array<std::int32_t, 5> targetBars() const {
    return {c.distanceBars[0], c.distanceBars[1], c.distanceBars[2], c.distanceBars[3],
            c.distanceBars[4]};
  }
  std::array<std::int32_t, 5> sectionBars() const {
    return {c.distanceBars[5], c.distanceBars[6], c.distanceBars[7], c.distanceBars[8],
            c.distanceBars[9]};
  }
};

using Five = std::array<std::int32_t, 5>;

TEST_F(Displays, TargetDistanceBarsAndDigits) {
  struct Case {
    std::int32_t code;
    double authority;
    Five bars;
    Five digits;
    std::int32_t stopBar;
  };
  const Case cases[] = {
      {103, 5000.0, {2, 20, 20, 20, 20}, {0, 8, 2, 0, 0}, 41},  // X = 820
      {103, 700.0, {0, 5, 20, 20, 20}, {0, 6, 5, 0, 0}, 32},    // 650, 50 short
      {103, 820.0, {0, 17, 20, 20, 20}, {0, 7, 7, 0, 0}, 38},   // 770: equal to the sum
      {103, 704.3, {0, 5, 20, 20, 20}, {0, 6, 5, 4, 3}, 32},    // 654.3
      {104, 5000.0, {20, 20, 20, 20, 20}, {1, 0, 0, 0, 0}, 0},  // 1320 limited to 1000
      {100, 5000.0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1},       // nothing cleared
      {103, 30.0, {0, 0, 0, 0, 0}, {0, 0, -2, 0, 0}, 1},        // -20 m
  };
  for (const Case& k : cases) {
    c.signalSegmentCode = k.code;
    c.authorityDistance[0] = k.authority;
    c.updateDistanceDisplays();
    EXPECT_EQ(targetBars(), k.bars) << k.authority << " code " << k.code;
    EXPECT_EQ(c.distanceDigits, k.digits) << k.authority << " code " << k.code;
    EXPECT_EQ(c.distanceBars[10], k.stopBar) << k.authority << " code " << k.code;
  }
}

TEST_F(Displays, OneSectionAcrossThreeBlocks) {
  c.signalSegmentCode = 104;  // X = 1000
  c.sections = {{250.0, 500.0}};
  c.updateDistanceDisplays();
  // Block 1 from 50 m to its end, block 2 whole, block 3 up to 150 m.
  EXPECT_EQ(sectionBars(), (Five{0, 50 * 20 / 200 + 20, 20, 150 * 20 / 200, 0}));
}

TEST_F(Displays, SectionsBeyondTheTargetAreNotShownAndItsEndIsTheSections) {
  // X = 820: a section from 900 m is skipped; one from 700 m to 950 m ends
  // in block 4 by X, and that block shows the section's own end, 150.
  c.sections = {{900.0, 50.0}, {700.0, 250.0}};
  c.updateDistanceDisplays();
  EXPECT_EQ(sectionBars(), (Five{0, 0, 0, 100 * 20 / 200 + 20, 150 * 20 / 200}));
}

TEST_F(Displays, NearSectionsMergeIntoOne) {
  // X = 820 m. Each list shows exactly what its merged form shows alone.
  struct Case {
    Sections sections;
    Sections merged;
  };
  const Case cases[] = {
      {{{300.0, 100.0}, {410.0, 50.0}}, {{300.0, 160.0}}},  // 300 + 100 + 20 > 410
      {{{300.0, 100.0}, {430.0, 50.0}}, {{300.0, 100.0}, {430.0, 50.0}}},
      {{{300.0, 100.0}, {350.0, 20.0}}, {{300.0, 100.0}}},  // inside: no extension
      {{{-50.0, 60.0}, {25.0, 10.0}}, {{-50.0, 85.0}}},     // passed start counts as 0
      {{{410.0, 50.0}, {300.0, 100.0}}, {{300.0, 160.0}}},  // sorted first
      // A section beyond X still lengthens the one it joins.
      {{{500.0, 300.0}, {810.0, 150.0}}, {{500.0, 460.0}}},
      // Far sections come after the near ones, and one may join the last.
      {{{9500.0, 500.0}, {700.0, 9000.0}}, {{700.0, 9300.0}}},
  };
  for (const Case& k : cases) {
    c.sections = k.merged;
    c.updateDistanceDisplays();
    const Five alone = sectionBars();
    c.sections = k.sections;
    c.updateDistanceDisplays();
    EXPECT_EQ(sectionBars(), alone) << k.sections[0][0] << " " << k.sections[1][0];
  }
}

TEST_F(Displays, OnlyTheSectionsUpToTheTargetAreShownWhateverFollows) {
  // X = 820 m: after a section beyond X nothing more is shown, except a
  // section whose start is no number (it counts as starting here).
  c.sections = {{100.0, 50.0}, {900.0, 10.0}, {950.0, 10.0}, {9100.0, 5.0}};
  c.updateDistanceDisplays();
  EXPECT_EQ(sectionBars(), (Five{100 * 20 / 200 + 20, 0, 0, 0, 0}));
  // The section of no number start covers block 0 from 0 m to 30 m, over
  // what the first one wrote.
  c.sections.push_back({kNaN, 30.0});
  c.updateDistanceDisplays();
  EXPECT_EQ(sectionBars(), (Five{30 * 20 / 200, 0, 0, 0, 0}));
  c.sections = {{100.0, 50.0}, {900.0, 10.0}, {kNaN, 170.0}};
  c.updateDistanceDisplays();
  EXPECT_EQ(sectionBars(), (Five{170 * 20 / 200, 0, 0, 0, 0}));
}

TEST_F(Displays, ModeDisplayValue) {
  const struct {
    std::int32_t mode;
    bool reverseAllowed;
    std::int32_t value;
  } cases[] = {{3, false, 1}, {3, true, 2}, {0, true, 0}, {1, false, 0}};
  for (const auto& k : cases) {
    c.activeMode = k.mode;
    c.reverseRunAllowed = k.reverseAllowed;
    c.updateDistanceDisplays();
    EXPECT_EQ(c.sectionModeDisplay, k.value) << k.mode;
  }
}

TEST_F(Displays, ScalesOutOfRangeGiveDarkBarsInsteadOfAFault) {
  // X = 820. A stop-distance scale of 0 or above 1000 leaves no step length;
  // a bar scale of 0 makes every step infinitely long.
  const struct {
    std::int32_t secNum, stpSecNum;
    std::int32_t firstBar, stopBar;
  } cases[] = {{20, 0, 2, 0}, {20, 1001, 2, 0}, {20, 1000, 2, 820}, {0, 50, 0, 41}};
  for (const auto& k : cases) {
    c.secNum = k.secNum;
    c.stpSecNum = k.stpSecNum;
    c.sections = {{250.0, 500.0}};
    c.updateDistanceDisplays();
    EXPECT_EQ(c.distanceBars[0], k.firstBar) << k.secNum << " " << k.stpSecNum;
    EXPECT_EQ(c.distanceBars[10], k.stopBar) << k.secNum << " " << k.stpSecNum;
    if (k.secNum == 0) {
      EXPECT_EQ(sectionBars(), (Five{0, 0, 0, 0, 0}));
    }
  }
}

TEST_F(Displays, DistancesThatAreNoNumberOrInfinite) {
  // An authority of no number leaves the segments to decide; an infinitely
  // negative one reaches the digits saturated, not as undefined values.
  c.authorityDistance[0] = kNaN;
  c.sections = {{kNaN, 100.0}};
  c.crossingDistances = {kNaN};
  c.updateDistanceDisplays();
  EXPECT_EQ(c.distanceDigits, (Five{0, 8, 2, 0, 0}));
  EXPECT_EQ(c.crossingDistances.size(), 1U);
  c.authorityDistance[0] = -std::numeric_limits<double>::infinity();
  c.updateDistanceDisplays();
  EXPECT_EQ(targetBars(), (Five{0, 0, 0, 0, 0}));
  EXPECT_EQ(c.distanceBars[10], 1);
  EXPECT_EQ(c.distanceDigits[0], kInt32Min / 1000);
}

TEST(TrackListsCycle, ListsKeepTheirStorageFromFrameToFrame) {
  // Once the lists have their size, a frame does not reallocate them.
  Rig rig;
  Controller& c = rig.c();
  c.sectionDataValid = {true, true};
  c.sections = {{900.0, 10.0}, {300.0, 40.0}, {500.0, 30.0}, {320.0, 10.0}};
  c.crossingDistances = {400.0, 400.0};
  rig.frame(0.0F);
  const auto* sections = c.sections.data();
  const auto* scratch = c.sectionScratch.data();
  for (int i = 0; i < 20; ++i)
    rig.frame(36.0F);
  EXPECT_EQ(c.sections.data(), sections);
  EXPECT_EQ(c.sectionScratch.data(), scratch);
  EXPECT_EQ(c.sections.size(), 4U);
  EXPECT_EQ(c.sections[0][0], 300.0 - 20 * 1.0);
}

TEST(TrackListsCycle, CrossingMarkersAppendedBetweenFramesAndAfterAReset) {
  // The upkeep looks at each marker once; markers added later, passed ones
  // among them, and a list emptied by the reset must all still show right.
  Rig rig;
  Controller& c = rig.c();
  c.activeMode = kSectionMode;
  c.crssNum = 50;
  c.crossingDistances = {2000.0, 100.0};
  c.updateDistanceDisplays();
  c.crossingDistances.insert(c.crossingDistances.end(), {-1.0, 200.0, 1500.0, 300.0, 400.0, 500.0});
  c.updateDistanceDisplays();
  EXPECT_EQ(c.crossingMarkers, (Five{5, 10, 15, 20, 0}));
  EXPECT_EQ(c.crossingDistances, (Lists{2000.0, 100.0, 200.0, 1500.0, 300.0, 400.0, 500.0}));
  c.reset();
  c.activeMode = kSectionMode;
  c.crossingDistances = {600.0};
  c.updateDistanceDisplays();
  EXPECT_EQ(c.crossingMarkers, (Five{30, 0, 0, 0, 0}));
  // A marker at exactly 0 m is not yet passed.
  c.crossingDistances.insert(c.crossingDistances.end(), {0.0, -0.0});
  c.updateDistanceDisplays();
  EXPECT_EQ(c.crossingDistances, (Lists{600.0, 0.0, -0.0}));
}

}  // namespace
}  // namespace cabguard::test
