/*
 * Redraws one line on standard error when the whole percentage changes, so frequent updates cost
 * little output.
 */
#include "progress.h"

#include <algorithm>

#include "platform.h"

namespace cabguard::sim {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(300);
constexpr int kWidth = 40;

}  // namespace

ProgressBar::ProgressBar(bool wanted)
    : enabled_(wanted && platform::stderrIsTerminal()), start_(std::chrono::steady_clock::now()) {}

void ProgressBar::update(double fraction) {
  if (!enabled_) return;
  // The wait applies only before the first drawing; a run that finishes sooner prints nothing, not
  // even the line break.
  if (!shown_ && std::chrono::steady_clock::now() - start_ < kQuietStart) return;
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  shown_ = true;
  // A fraction of 0.378 gives 37 percent, hence 14 marks and 26 spaces.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
               kWidth - filled, "", percent);
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (shown_) std::fputs("\n", stderr);
  shown_ = false;
}

}  // namespace cabguard::sim
