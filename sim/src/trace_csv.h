// The per-frame trace as CSV: one header line, then one row per frame. Column
// names carry their unit; a display that shows nothing, a notch the plug-in
// did not impose and a sound without a new command are empty fields.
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
inline constexpr int kImposed = 10;
}  // namespace trace_column

class TraceWriter : public FrameObserver {
 public:
  explicit TraceWriter(std::FILE* out);
  void onFrame(const FrameRow& row) override;

 private:
  std::FILE* out_;
};

}  // namespace cabguard::sim
