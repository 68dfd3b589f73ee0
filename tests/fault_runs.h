// A run with a fault in its inputs against the same run without it: the
// protection may brake more for the fault, never less, and never later.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "rig.h"

namespace cabguard::test {

// One run: the rig and the handles of every frame.
class Drive {
 public:
  Drive(bool faulty, RigOptions options) : faulty(faulty), rig(std::move(options)) {}

  Handles frame(float speed, std::int32_t dtMs = 100) {
    out.push_back(rig.frame(speed, dtMs));
    return out.back();
  }
  void run(float speed, int frames, std::int32_t dtMs = 100) {
    for (int i = 0; i < frames; ++i)
      frame(speed, dtMs);
  }

  const bool faulty;
  Rig rig;
  std::vector<Handles> out;
};

using Script = std::function<void(Drive&)>;

// Runs the script with and without the fault and expects, frame by frame, a
// brake notch at least as high and a power notch at most as high in the run
// with the fault. The run without it must itself brake to at least
// `cleanBrakes` somewhere, or the comparison would prove nothing.
inline void expectBrakesAtLeastAsMuch(const Script& script, std::int32_t cleanBrakes,
                                      const RigOptions& faultyOptions = {},
                                      const RigOptions& cleanOptions = {}) {
  Drive faulty(true, faultyOptions);
  Drive clean(false, cleanOptions);
  script(faulty);
  script(clean);
  ASSERT_EQ(faulty.out.size(), clean.out.size());
  std::int32_t strongest = 0;
  for (std::size_t i = 0; i < clean.out.size(); ++i) {
    const Handles& f = faulty.out[i];
    const Handles& c = clean.out[i];
    EXPECT_GE(f.brake, c.brake) << "frame " << i;
    EXPECT_LE(f.power, c.power) << "frame " << i;
    strongest = std::max(strongest, c.brake);
  }
  EXPECT_GE(strongest, cleanBrakes) << "the run without the fault never brakes";
}

}  // namespace cabguard::test
