// Helpers shared by the pattern tests: setting the frame inputs that the
// Controller reads without running a cycle, and comparing records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "rig.h"

namespace cabguard {

inline bool operator==(const PatternRecord& a, const PatternRecord& b) {
  return a.kind == b.kind && a.limit == b.limit && a.distance == b.distance &&
         a.length == b.length && a.gradient == b.gradient;
}

inline std::ostream& operator<<(std::ostream& os, const PatternRecord& r) {
  return os << "{kind " << r.kind << ", limit " << r.limit << ", distance " << r.distance
            << ", length " << r.length << ", gradient " << r.gradient << "}";
}

namespace test {

// The speed and frame time of "the last Elapse" as updatePattern reads them.
inline void lastFrame(Rig& rig, float speed, std::int32_t frameTimeMs) {
  rig.boundary().vehicleState.speed = speed;
  rig.boundary().frameTimeMs = frameTimeMs;
}

}  // namespace test
}  // namespace cabguard
