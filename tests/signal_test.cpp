// Signal aspects: code, validity and clear-segment count on both channels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rig.h"

namespace cabguard::test {
namespace {

// Feeds signal aspects to a controller and checks the code, validity, segment code and end target
// speed they leave behind. One test runs a table of aspects, each on its own controller; the other
// goes through the rig to see what an initialize after a signal keeps and what it clears.
struct AspectRow {
  std::int32_t aspect;
  std::int32_t code;  // 0 = no code
  std::int32_t segmentCode;
};

TEST(SignalAspect, CodeValidityAndSegmentCodeOnBothChannels) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // Aspects 32 and 34 share code 12 while 33 between them has none; 100 gives segment code 0, but
  // 101 and above give the aspect itself.
  const AspectRow rows[] = {
      {9, 1, 0},     {10, 3, 0},   {13, 4, 0},      {15, 5, 0},  {19, 6, 0},  {21, 7, 0},
      {23, 8, 0},    {25, 9, 0},   {28, 10, 0},     {30, 11, 0}, {32, 12, 0}, {34, 12, 0},
      {0, 0, 0},     {11, 0, 0},   {33, 0, 0},      {-9, 0, 0},  {100, 0, 0}, {101, 0, 101},
      {109, 0, 109}, {kMin, 0, 0}, {kMax, 0, kMax},
  };
  for (const AspectRow& r : rows) {
    Controller c;
    c.reset();
    // Start from the opposite state so that every field is seen to be written.
    c.signalCode = {99, 99};
    c.signalCodeValid = {r.code == 0, r.code == 0};
    // No row expects 7, so a skipped write fails even where the result is 0.
    c.signalSegmentCode = 7;
    c.endTargetSpeed = {45, 45};
    c.applySignalAspect(r.aspect);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(c.signalCode[k], r.code) << "aspect " << r.aspect;
      EXPECT_EQ(c.signalCodeValid[k], r.code != 0) << "aspect " << r.aspect;
      EXPECT_EQ(c.endTargetSpeed[k], -1) << "aspect " << r.aspect;
    }
    EXPECT_EQ(c.signalSegmentCode, r.segmentCode) << "aspect " << r.aspect;
  }
}

TEST(SignalAspect, EndTargetSpeedSurvivesInitialize) {
  Rig rig;
  rig.signal(kAspectCode5);
  rig.initialize();
  EXPECT_EQ(rig.c().endTargetSpeed[0], -1);
  EXPECT_EQ(rig.c().endTargetSpeed[1], -1);
  // Unlike the end target speed, code and validity do not outlast the initialize.
  EXPECT_FALSE(rig.c().signalCodeValid[0]);
  EXPECT_EQ(rig.c().signalCode[1], 0);
}

}  // namespace
}  // namespace cabguard::test
