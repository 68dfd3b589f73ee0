// The distance displays of section mode: the target distance as bars and
// digits, the sections ahead, the crossing markers and the stop-distance bar.
// Only section mode shows them, so the cycle builds them only in a frame that
// commits section mode, from the lists as they stood before the channels'
// update.
#include <array>

#include "common/numeric.h"
#include "controller/cleared_segments.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

// One 200 m block of the section bars, positions within the block.
struct Block {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// Which stretch of each 200 m block a (merged) section covers, up to the
// target distance x.
void coverBlocks(std::array<Block, 5>& blocks, const SectionPair& p, double x) {
  if (p[0] > x) return;
  const double s = p[0] > 0.0 ? p[0] : 0.0;
  const std::int32_t k = truncToInt32(s / 200.0);
  if (k < 5) blocks[k].start = modInt32(truncToInt32(s), 200);
  double e = s + p[1];
  if (!(x > e)) e = x;
  const std::int32_t m = truncToInt32(e / 200.0);
  // The block of the end shows the section's own end, even past X.
  if (m >= 0 && m < 5) blocks[m].end = modInt32(truncToInt32(s + p[1]), 200);
  if (m > k && k < 5) blocks[k].end = 200;
  for (std::int32_t j = k + 1; j < m && j < 5; ++j)
    blocks[j] = Block{0, 200};
}

}  // namespace

void Controller::showDistanceDisplays(double authority) {
  // Target distance: the nearer of the cleared segments' end and the
  // authority limit, which is shown 50 m short.
  const std::int32_t sum = clearedSegmentSum(segmentLengths[0], signalSegmentCode);
  double x = sum > authority ? authority : static_cast<double>(sum);
  if (x == authority) x = authority - 50.0;
  if (x >= 1000.0) x = 1000.0;

  // Target-distance bars: bar 4 the first 200 m, bar 0 800 to 1000 m.
  distanceBars.fill(0);
  const double steps = static_cast<double>(secNum);
  for (int i = 0; i < 5; ++i) {
    double q = (x - (800.0 - 200.0 * i)) / (200.0 / steps);
    if (q < 0.0) q = 0.0;
    if (q > steps) q = steps;
    distanceBars[i] = truncToInt32(q);
  }

  // Sections less than 20 m apart are shown as one; each merged section
  // covers its blocks once no further section joins it. The sections are in
  // order of their start, so once a merged section starts beyond X (at most
  // 1000 m) every later one does too, and none is shown; only a start that is
  // no number (which sorts among the far ones) would still be, so then every
  // section is looked at.
  std::array<Block, 5> blocks{};
  SectionPair merged{};
  bool open = false;
  for (const SectionPair& p : sections) {
    if (!open) {
      merged = p;
      open = true;
      if (p[0] > x && !sectionOrder.farNaN) break;
      continue;
    }
    double ext = (p[0] + p[1]) - (merged[0] + merged[1]);
    if (!(ext > 0.0)) ext = 0.0;
    const double s = merged[0] > 0.0 ? merged[0] : 0.0;
    if (s + merged[1] + 20.0 > p[0]) {
      merged[1] += ext;
      continue;
    }
    coverBlocks(blocks, merged, x);
    merged = p;
    if (p[0] > x && !sectionOrder.farNaN) {
      open = false;
      break;
    }
  }
  if (open) coverBlocks(blocks, merged, x);

  // Section bars: up to secNum a block covered from its start, above secNum
  // one covered to its end. The positions are taken modulo 201, which leaves
  // them as they are: each is 0, 200 or a remainder of a division by 200.
  for (int b = 0; b < 5; ++b) {
    const Block& block = blocks[b];
    const double value = block.start <= 0
                             ? static_cast<double>(block.end) / 200.0 * steps
                             : static_cast<double>(block.start) / 200.0 * steps + steps;
    distanceBars[5 + b] = truncToInt32(value);
  }

  // Crossing markers: the first four within 1000 m, found by the list upkeep.
  for (std::size_t k = 0; k < crossingsShownCount; ++k) {
    const double dist = crossingDistances[crossingsShown[k]];
    crossingMarkers[k] = truncToInt32(static_cast<double>(crssNum) / 1000.0 * dist);
  }

  // Stop-distance bar. A scale of 0 or above 1000 steps gives no step length;
  // the bar then stays dark.
  const std::int32_t stepLength = divInt32(1000, stpSecNum);
  if (x < 1000.0 && stepLength != 0) {
    double v = x / static_cast<double>(stepLength);
    if (!(v > 1.0)) v = 1.0;
    distanceBars[10] = truncToInt32(v);
  } else {
    distanceBars[10] = 0;
  }

  // Digits of X: thousands, hundreds, tens, units, tenths.
  const std::int32_t xi = truncToInt32(x);
  distanceDigits[0] = xi / 1000;
  distanceDigits[1] = xi / 100 - 10 * distanceDigits[0];
  distanceDigits[2] = xi / 10 - 100 * distanceDigits[0] - 10 * distanceDigits[1];
  distanceDigits[3] = modInt32(xi, 10);
  distanceDigits[4] = modInt32(truncToInt32(x * 10.0), 10);
}

}  // namespace cabguard
