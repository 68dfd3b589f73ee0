// What the distance displays of section mode on show were built from. The
// positions that decide them are whole metres, so the same inputs come back
// frame after frame while the train runs; a frame that has them leaves the
// displays as they are, since the same operations on the same operands under
// the same floating-point control give the same values
// (distance_displays.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace cabguard {

// The processor's floating-point control register never reads all ones (its
// upper half is reserved and zero), so displays kept with this match no
// frame: none are on show.
inline constexpr std::uint32_t kNoFpControl = 0xFFFFFFFFU;

// Which stretch of one 200 m block of the section bars the sections cover,
// positions within the block: whole metres from -199 to 200.
struct SectionBlock {
  std::int16_t start = 0;
  std::int16_t end = 0;
};
using SectionBlocks = std::array<SectionBlock, 5>;

struct ShownDistanceDisplays {
  // The target distance's bars, stop-distance bar and digits come from the
  // target distance (bit for bit), the two scales and the controls; the
  // section bars from the blocks, the bar scale and the controls.
  std::uint64_t xBits = 0;
  std::uint32_t targetControl = kNoFpControl;
  std::uint32_t barsControl = kNoFpControl;
  std::uint64_t scales = 0;  // secNum in the low half, stpSecNum in the high
  SectionBlocks blocks{};
  std::int32_t barsSecNum = 0;

  // The displays were cleared: none on show. Only the target displays are
  // marked (in every frame outside section mode); the frame that builds
  // them again marks the section bars.
  void forget() { targetControl = kNoFpControl; }
};

}  // namespace cabguard
