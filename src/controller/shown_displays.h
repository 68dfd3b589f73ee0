// The distance displays of section mode as the last frame built them, with
// what they follow from. The positions that decide them are whole metres,
// so the same inputs come back frame after frame while the train runs; a
// frame that has them copies what was built, since the same operations on
// the same operands under the same floating-point control give the same
// values (distance_displays.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace cabguard {

// The processor's floating-point control register never reads all ones (its
// upper half is reserved and zero), so a display kept with this matches no
// frame: none has been built yet.
inline constexpr std::uint32_t kNoFpControl = 0xFFFFFFFFU;

// The target distance's bars, stop-distance bar and digits, from the target
// distance (bit for bit) and the two scales.
struct TargetDistanceDisplays {
  std::uint64_t xBits = 0;
  std::int32_t secNum = 0;
  std::int32_t stpSecNum = 0;
  std::uint32_t fpControl = kNoFpControl;
  std::array<std::int32_t, 5> bars{};
  std::int32_t stopBar = 0;
  std::array<std::int32_t, 5> digits{};
};

// Which stretch of one 200 m block of the section bars the sections cover,
// positions within the block: whole metres from -199 to 200.
struct SectionBlock {
  std::int16_t start = 0;
  std::int16_t end = 0;
};
using SectionBlocks = std::array<SectionBlock, 5>;

// The section bars, from the blocks and the bar scale.
struct SectionBars {
  SectionBlocks blocks{};
  std::int32_t secNum = 0;
  std::uint32_t fpControl = kNoFpControl;
  std::array<std::int32_t, 5> bars{};
};

}  // namespace cabguard
