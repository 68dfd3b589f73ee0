// A rounding mode and the SSE flush controls, set for the lifetime of a
// scope, for tests that run the same arithmetic in every floating-point
// environment a host may leave behind.
#pragma once

#include <cfenv>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace cabguard::test {

inline constexpr unsigned kFlushToZero = 0x8000U;
inline constexpr unsigned kDenormalsAreZero = 0x0040U;

class FloatEnvironment {
 public:
  // flush: kFlushToZero and kDenormalsAreZero as wanted, set on top of the
  // controls in force; both are given back at the end of the scope.
  FloatEnvironment(int rounding, unsigned flush) : rounding_(std::fegetround()) {
#if defined(__SSE2__)
    csr_ = _mm_getcsr();
    _mm_setcsr(csr_ | flush);
#else
    (void)flush;
#endif
    std::fesetround(rounding);
  }
  ~FloatEnvironment() {
#if defined(__SSE2__)
    _mm_setcsr(csr_);
#endif
    std::fesetround(rounding_);
  }
  FloatEnvironment(const FloatEnvironment&) = delete;
  FloatEnvironment& operator=(const FloatEnvironment&) = delete;

 private:
  int rounding_;
#if defined(__SSE2__)
  unsigned csr_ = 0;
#endif
};

}  // namespace cabguard::test
