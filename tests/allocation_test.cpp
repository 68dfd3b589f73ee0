// Steady-state frames allocate nothing: once the track lists have their
// size, neither Elapse nor a beacon that only rewrites values touches the
// heap, in any mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_counter.h"
#include "rig.h"

namespace cabguard::test {
namespace {

constexpr float kSpeed = 30.0F;  // 1/6 m per 20 ms frame
constexpr std::int32_t kFrameMs = 20;

// The sizes of every list that beacons grow.
std::vector<std::size_t> listSizes(const Controller& c) {
  std::vector<std::size_t> sizes{c.sections.size(), c.crossingDistances.size()};
  for (int k = 0; k < kChannels; ++k) {
    sizes.push_back(c.segmentLengths[k].size());
    sizes.push_back(c.entryDistance[k].size());
  }
  return sizes;
}

// Puts channel 0 into the mode with pattern slots, `sections` sections (20 m
// long, 30 m apart, from 300 m on), `entries` restriction entries (from 400 m
// on) and four crossing markers, all beyond what 350 frames run.
void feed(Rig& rig, int mode, int sections, int entries) {
  rig.frame(0.0F, kFrameMs);
  rig.beacon(kBeaconRestriction1, 0, 0.0F, 600 * 1000 + 45);
  rig.beacon(kBeaconRestriction2, 0, 0.0F, 800 * 1000 + 60);
  rig.beacon(kBeaconLineSpeed, 0, 0.0F, 90);
  rig.beacon(kBeaconStopSignal, 0, 900.0F, 0);
  if (mode == kSectionMode) rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  rig.beacon(kBeaconSegmentRestart, 0, 300.0F, 0);
  for (int i = 0; i < sections; ++i) {
    const float start = 300.0F + 50.0F * static_cast<float>(i);
    rig.beacon(kBeaconSegmentAppend, 0, start + 20.0F, 1);
    rig.beacon(kBeaconSegmentAppend, 0, start + 50.0F, 0);
  }
  rig.beacon(kBeaconAuthority, 0, 0.0F, 3000);
  rig.beacon(kBeaconSegmentBoundary, 0, 300.0F, 0);
  rig.beacon(kBeaconCrossing, 0, 0.0F, 200);
  rig.beacon(kBeaconCrossing, 0, 0.0F, 400);
  rig.signal(mode == kCodeMode ? 25 : 105);
  rig.frame(kSpeed, 0);  // moving, so that restriction entries are committed
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 200 * 10 + 3);
  for (int i = 0; i < entries; ++i) {
    rig.beacon(kBeaconRestrictionStep, 0, 0.0F, (40 + 10 * (i % 5)) * 10 + 1);
    rig.beacon(kBeaconRestrictionStep, 0, 0.0F, (400 + 50 * i) * 10 + 2);
    rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 0);
  }
  const std::int32_t keys[] = {0, 8, 10, 7};
  if (mode != kPatternMode) {
    if (mode == kRestrictedMode) rig.driver(1, 0);
    rig.key(keys[mode]);
    rig.frame(kSpeed, kFrameMs);
    rig.keyUp(keys[mode]);
    rig.driver(0, 0);
  }
}

struct Case {
  int mode;
  int sections;
  int entries;
};

class SteadyState : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyState, FramesAndValueBeaconsAllocateNothing) {
  const Case tc = GetParam();
  Rig rig;
  feed(rig, tc.mode, tc.sections, tc.entries);
  // Warm-up: every scratch list reaches its size in the first frames.
  rig.run(kSpeed, 40 * kFrameMs, kFrameMs);
  ASSERT_EQ(rig.c().activeMode, tc.mode);
  ASSERT_EQ(rig.c().sections.size(), static_cast<std::size_t>(tc.sections));
  ASSERT_EQ(rig.c().crossingDistances.size(), 4U);
  ASSERT_EQ(rig.c().entryDistance[0].size(), static_cast<std::size_t>(tc.entries) + 2);
  const std::vector<std::size_t> before = listSizes(rig.c());

  std::size_t frames = 0;
  std::size_t beacons = 0;
  {
    AllocationCount counter;
    for (int i = 0; i < 300; ++i)
      rig.frame(kSpeed, kFrameMs);
    frames = counter.allocations();
  }
  {
    AllocationCount counter;
    rig.beacon(kBeaconRestriction1, 0, 0.0F,
               600 * 1000 + 45);  // runs both channels' pattern update
    rig.beacon(kBeaconStopSignal, 3, 900.0F, 12);
    rig.beacon(kBeaconSegmentBoundary, 0, 300.0F, 0);
    rig.beacon(kBeaconAuthority, 0, 0.0F, 3000);
    rig.signal(kAspectSegmentBase + 5);
    rig.key(kKeyPatternRelease);
    rig.keyUp(kKeyPatternRelease);
    rig.frame(kSpeed, kFrameMs);
    beacons = counter.allocations();
  }
  EXPECT_EQ(frames, 0U) << "allocations in 300 steady-state frames";
  EXPECT_EQ(beacons, 0U) << "allocations by beacons that only rewrite values";
  EXPECT_EQ(listSizes(rig.c()), before) << "the lists changed size: not a steady state";
  EXPECT_EQ(rig.c().activeMode, tc.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, SteadyState,
                         ::testing::Values(Case{kPatternMode, 10, 5}, Case{kCodeMode, 10, 5},
                                           Case{kRestrictedMode, 10, 5}, Case{kSectionMode, 10, 5},
                                           Case{kSectionMode, 100, 100}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "Mode" + std::to_string(info.param.mode) + "Lists" +
                                  std::to_string(info.param.sections);
                         });

// The counter itself sees an allocation, so a zero above means something.
TEST(SteadyState, CounterSeesAnAllocation) {
  std::size_t seen = 0;
  {
    AllocationCount counter;
    auto* v = new std::vector<double>(100);
    seen = counter.allocations();
    delete v;
  }
  EXPECT_GE(seen, 2U);
}

}  // namespace
}  // namespace cabguard::test
