// A progress bar on standard error, shown only on a terminal and only once a
// run has lasted long enough to be worth watching.
#pragma once

#include <chrono>
#include <cstdio>

namespace cabguard::sim {

class ProgressBar {
 public:
  explicit ProgressBar(bool wanted);
  void update(double fraction);
  void finish();

 private:
  bool enabled_;
  bool shown_ = false;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace cabguard::sim
