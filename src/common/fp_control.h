// The processor's floating-point controls, for values kept between frames:
// a kept value is taken over only when it was formed under the same
// controls, since the same operations on the same operands then give it.
#pragma once

#include <cstdint>
#if defined(__SSE2_MATH__)
#include <xmmintrin.h>
#endif

namespace cabguard {

// Double arithmetic on the SSE unit follows its control register alone:
// rounding, flushing and denormal handling, and the exception masks; the
// status flags below them, which operations raise, decide nothing. Where the
// doubles are not on that unit the controls cannot be read, and nothing kept
// is ever taken over.
#if defined(__SSE2_MATH__)
inline constexpr bool kFpControlKnown = true;
inline std::uint32_t fpControl() {
  constexpr std::uint32_t kStatusFlags = 0x3F;
  return _mm_getcsr() & ~kStatusFlags;
}
#else
inline constexpr bool kFpControlKnown = false;
inline std::uint32_t fpControl() {
  return 0;
}
#endif

}  // namespace cabguard
