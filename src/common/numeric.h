// Defined integer arithmetic for the protection core.
//
// The host feeds whatever the route and the driver produce, so every place
// where a double becomes an int32, or an int32 could overflow, goes through
// these helpers. The rule is one for all of them:
//   - a double becomes an int32 by truncation toward zero; a value outside the
//     int32 range saturates to INT32_MIN or INT32_MAX; NaN becomes 0;
//   - timers and counters add with saturation at the int32 range, so a timer
//     that has counted for weeks stays at its limit instead of changing sign.
// For every finite value in range the result is what plain C++ gives.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cabguard {

inline constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Truncation toward zero, saturating, NaN to 0.
inline std::int32_t truncToInt32(double x) {
#if defined(__SSE2__)
  // The processor's truncation gives INT32_MIN for every value outside the
  // range and for NaN, so only that result needs a second look.
  const std::int32_t t = _mm_cvttsd_si32(_mm_set_sd(x));
  if (t != kInt32Min) return t;
#else
  // Every value strictly between these bounds truncates into the range.
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
#endif
  if (std::isnan(x)) return 0;
  return x < 0.0 ? kInt32Min : kInt32Max;
}

// a + b, saturating at the int32 range. The 32-bit sum with its overflow
// flag is the same value as the 64-bit sum clamped: an overflow goes past the
// limit on the side of b's sign.
inline std::int32_t addSaturated(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? kInt32Min : kInt32Max;
  return sum;
}

// a - b, saturating at the int32 range, in the same way.
inline std::int32_t subSaturated(std::int32_t a, std::int32_t b) {
  std::int32_t diff = 0;
  if (__builtin_sub_overflow(a, b, &diff)) return b > 0 ? kInt32Min : kInt32Max;
  return diff;
}

// a - b in 32-bit two's complement: the elapsed time between two readings of
// the host's millisecond clock stays right across a wrap of that clock.
inline std::int32_t subWrapping(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Integer division and remainder truncating toward zero, defined for every
// pair: a zero divisor gives 0, and INT32_MIN / -1 saturates.
inline std::int32_t divInt32(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (a == kInt32Min && b == -1) return kInt32Max;
  return a / b;
}
inline std::int32_t modInt32(std::int32_t a, std::int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

}  // namespace cabguard
