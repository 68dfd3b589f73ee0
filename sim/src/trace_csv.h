// The per-frame trace as CSV: one header line, then one row per frame.
#pragma once

#include <cstdio>

#include "simulation.h"

namespace cabguard::sim {

// Column numbers (from 1) that the plot reads.
namespace trace_column {
inline constexpr int kPosition = 2;
inline constexpr int kSpeed = 3;
inline constexpr int kDriverBrake = 4;
inline constexpr int kDriverPower = 5;
inline constexpr int kBrake = 6;
inline constexpr int kPower = 7;
inline constexpr int kMode = 9;
}  // namespace trace_column

class TraceWriter : public FrameObserver {
 public:
  explicit TraceWriter(std::FILE* out);
  void onFrame(const FrameRow& row) override;

 private:
  std::FILE* out_;
};

}  // namespace cabguard::sim
