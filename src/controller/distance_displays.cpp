// The distance displays of section mode: the target distance as bars and
// digits, the sections ahead, the crossing markers and the stop-distance bar.
// Only section mode shows them, so the cycle builds them only in a frame that
// commits section mode, from the lists as they stood before the channels'
// update.
//
// The target distance X is always a number and never above 1000 m (see
// targetDistance); much of the range checking below rests on that. The
// assertions state each such step; the sanitizer build checks them, and
// tests/display_reference_test.cpp compares every display with the plain
// rules in every floating-point environment.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/fp_control.h"
#include "common/numeric.h"
#include "controller/cleared_segments.h"
#include "controller/controller.h"

namespace cabguard {

namespace {

using Block = SectionBlock;
using Blocks = SectionBlocks;

// The nearer of the cleared segments' end and the authority limit, which is
// shown 50 m short (a sum equal to the limit counts as the limit), and at most
// 1000 m. Against an authority that is no number every comparison is false,
// which leaves the sum, so X is always a number.
double targetDistance(std::int32_t sum, double authority) {
  const double x = sum >= authority ? authority - 50.0 : static_cast<double>(sum);
  const double shown = x < 1000.0 ? x : 1000.0;
  assert(!std::isnan(shown) && shown <= 1000.0);
  return shown;
}

// A target-distance bar: the steps of X past the bar's near end, limited
// to 0 and secNum. Taken as a maximum and then a minimum, the limits also
// turn the one quotient that is no number (a step of infinite length with X
// infinitely far behind, secNum 0) into 0, as before; what is left lies
// between 0 and secNum or is secNum, so it truncates without a range check.
std::int32_t targetBar(double x, double nearEnd, double stepLength, double steps) {
  double q = (x - nearEnd) / stepLength;
  q = q > 0.0 ? q : 0.0;
  q = q < steps ? q : steps;
  assert((q >= 0.0 && q <= steps) || q == steps);
  return static_cast<std::int32_t>(q);
}

// The blocks as the sections are walked: the five shown and one past the
// display's far end, where a position of 1000 m lands (or, rounded upward,
// one just short of it) and which nothing shows. With it no block found for
// a position up to 1000 m needs a look at the far end.
using WalkedBlocks = std::array<Block, 6>;

// Which stretch of each 200 m block a (merged) section covers, up to X, for
// a section that does not start beyond X (those cover nothing), from s, its
// start or 0 where that is not above 0, and its end s + length. The start is
// at most X or no number, so s lies between 0 and 1000 m and neither s nor
// its block k needs a range check. The end, limited to X, lies in block 5 at
// most, so the blocks from k up to it are all in the table.
//
// Short of 1000 m, a block found by dividing by 200 is the truncated
// position's whole 200 m in every rounding: a position short of 200 n (n up
// to 4) gives a quotient short of n by more than the doubles' spacing below
// n, so no rounding reaches n; only just short of 1000 can upward rounding
// give block 5, which is not shown. So in a shown block the position's
// metres into it are the truncated position less the block's start.
void coverBlocks(WalkedBlocks& blocks, double s, double end, double x) {
  assert(s >= 0.0 && s <= 1000.0);
  const auto k = static_cast<std::ptrdiff_t>(s / 200.0);
  assert(k >= 0 && k <= 5);
  assert(k == 5 ||
         static_cast<std::ptrdiff_t>(s) - 200 * k == static_cast<std::ptrdiff_t>(s) % 200);
  blocks[k].start = static_cast<std::int16_t>(static_cast<std::ptrdiff_t>(s) - 200 * k);
  std::ptrdiff_t m = 0;
  if (x > end) {
    // The usual section, ending short of X: its end is a number below
    // 1000 m. From 200 m behind the train on, its quotient lies above -1
    // (downward rounding included), so its block is 0 to 5, and the end's
    // metres into it are what is left of the truncated end (0 or below in
    // block 0). Further behind, its block would be below 0: nothing to show.
    if (!(end > -200.0)) return;
    m = static_cast<std::ptrdiff_t>(end / 200.0);
    assert(m >= 0 && m <= 5);
    assert(m == 5 ||
           static_cast<std::ptrdiff_t>(end) - 200 * m == static_cast<std::ptrdiff_t>(end) % 200);
    blocks[m].end = static_cast<std::int16_t>(static_cast<std::ptrdiff_t>(end) - 200 * m);
  } else {
    m = truncToInt32(x / 200.0);
    assert(m <= 5);
    // The block of X shows the section's own end, even past X.
    if (m >= 0) blocks[m].end = static_cast<std::int16_t>(modInt32(truncToInt32(end), 200));
  }
  if (m > k) {
    blocks[k].end = 200;
    for (std::ptrdiff_t j = k + 1; j < m; ++j)
      blocks[j] = Block{0, 200};
  }
}

// The sections after a merged one, from next on, that join it: those that
// start less than 20 m past its end, s + length (length grown by each that
// reaches further than its start plus length). Returns the first that does
// not join.
const SectionPair* joinFollowing(const SectionPair* next, const SectionPair* last, double start,
                                 double s, double& length) {
  for (; next != last && s + length + 20.0 > (*next)[0]; ++next) {
    double ext = ((*next)[0] + (*next)[1]) - (start + length);
    if (!(ext > 0.0)) ext = 0.0;
    length += ext;
  }
  return next;
}

// The start of a merged section for its blocks: 0 where it is not above 0
// (no number included).
double clippedStart(double start) {
  return std::max(0.0, start);
}

// The merged section from next on, which does not start beyond X: covers its
// blocks. Returns the section after it.
const SectionPair* coverSection(WalkedBlocks& blocks, const SectionPair* next,
                                const SectionPair* last, double x) {
  const double start = (*next)[0];
  double length = (*next)[1];
  const double s = clippedStart(start);
  next = joinFollowing(next + 1, last, start, s, length);
  coverBlocks(blocks, s, s + length, x);
  return next;
}

// The merged section from next on, which starts beyond X and covers nothing.
// Returns the section after it.
const SectionPair* passSection(const SectionPair* next, const SectionPair* last) {
  const double start = (*next)[0];
  double length = (*next)[1];
  return joinFollowing(next + 1, last, start, clippedStart(start), length);
}

// Section bar of one block: up to secNum a block covered from its start,
// above secNum one covered to its end. A block not reached shows exactly 0
// and one covered whole exactly secNum: 0 / 200 and 200 / 200 are exact, and
// so are their products with secNum.
std::int32_t sectionBar(const Block& block, double steps, std::int32_t secNum) {
  if (std::bit_cast<std::uint32_t>(block) == 0) return 0;
  if (block.start > 0)
    return truncToInt32(static_cast<double>(block.start) / 200.0 * steps + steps);
  if (block.end == 200) return secNum;
  assert(block.end > -200 && block.end < 200);
  // Any other end (negative for a section that ends behind the train) is
  // less than 200 in size, so the value is smaller in size than secNum and
  // truncates without a range check.
  return static_cast<std::int32_t>(static_cast<double>(block.end) / 200.0 * steps);
}

// Digits of X: thousands, hundreds, tens, units, tenths, from X and ten
// times X truncated. Truncating division by 10 three times is division by
// 1000, so each digit is what is left of one quotient after ten times the
// next; in unsigned arithmetic where both are 0 or more.
template <typename Int>
void splitDigits(std::array<std::int32_t, 5>& digits, Int whole, Int tenths) {
  const Int tens = whole / 10;
  const Int hundreds = tens / 10;
  const Int thousands = hundreds / 10;
  digits[0] = static_cast<std::int32_t>(thousands);
  digits[1] = static_cast<std::int32_t>(hundreds - 10 * thousands);
  digits[2] = static_cast<std::int32_t>(tens - 10 * hundreds);
  digits[3] = static_cast<std::int32_t>(whole - 10 * tens);
  digits[4] = static_cast<std::int32_t>(tenths % 10);
}

// The target-distance bars (bar 4 the first 200 m, bar 0 800 to 1000 m),
// the stop-distance bar and the digits of X.
void buildTargetDisplays(std::array<std::int32_t, 11>& bars, std::array<std::int32_t, 5>& digits,
                         double x, std::int32_t secNum, std::int32_t stpSecNum) {
  const double steps = static_cast<double>(secNum);
  const double barStep = 200.0 / steps;
  bars[0] = targetBar(x, 800.0, barStep, steps);
  bars[1] = targetBar(x, 600.0, barStep, steps);
  bars[2] = targetBar(x, 400.0, barStep, steps);
  bars[3] = targetBar(x, 200.0, barStep, steps);
  bars[4] = targetBar(x, 0.0, barStep, steps);

  // A scale of 0 or above 1000 steps gives no step length; the bar then
  // stays dark.
  const std::int32_t stepLength = divInt32(1000, stpSecNum);
  if (x < 1000.0 && stepLength != 0) {
    double v = x / static_cast<double>(stepLength);
    if (!(v > 1.0)) v = 1.0;
    bars[10] = truncToInt32(v);
  } else {
    bars[10] = 0;
  }

  // X at most 1000 m, so from 0 up both truncations lie in the int32 range.
  if (x >= 0.0) {
    splitDigits<std::uint32_t>(digits, static_cast<std::uint32_t>(static_cast<std::int32_t>(x)),
                               static_cast<std::uint32_t>(static_cast<std::int32_t>(x * 10.0)));
  } else {
    splitDigits<std::int32_t>(digits, truncToInt32(x), truncToInt32(x * 10.0));
  }
}

// The bar scale and the stop-distance scale in one word, for one comparison.
std::uint64_t bothScales(std::int32_t secNum, std::int32_t stpSecNum) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(stpSecNum)) << 32 |
         static_cast<std::uint32_t>(secNum);
}

}  // namespace

void Controller::showDistanceDisplays(double authority) {
  const double x =
      targetDistance(clearedSegmentSum(segmentLengths[0], signalSegmentCode), authority);

  // The displays of X alone change far less often than X's frame: X is a
  // whole number of metres while the authority is beyond the cleared
  // segments. They are built straight into the outputs, which only a frame
  // outside section mode (or a reset) touches otherwise, by clearing them and
  // forgetting what they were built from.
  ShownDistanceDisplays& shown = shownDisplays;
  const std::uint64_t xBits = std::bit_cast<std::uint64_t>(x);
  const std::uint32_t control = fpControl();
  const std::uint64_t scales = bothScales(secNum, stpSecNum);
  if (!kFpControlKnown || shown.targetControl != control || shown.xBits != xBits ||
      shown.scales != scales) [[unlikely]] {
    // Cleared since they were built: so were the section bars.
    if (shown.targetControl == kNoFpControl) shown.barsControl = kNoFpControl;
    buildTargetDisplays(distanceBars, distanceDigits, x, secNum, stpSecNum);
    shown.xBits = xBits;
    shown.scales = scales;
    shown.targetControl = control;
  }

  // Sections less than 20 m apart are shown as one; each merged section
  // covers its blocks once no further section joins it. The sections are in
  // order of their start, so once a merged section starts beyond X (at most
  // 1000 m) every later one does too, and none is shown; only a start that is
  // no number (which sorts among the far ones) would still be, so then every
  // section is looked at.
  WalkedBlocks walked{};
  const SectionPair* next = sections.data();
  const SectionPair* const last = next + sections.size();
  const bool lookAtAll = sectionOrder.farNaN;
  while (next != last) {
    if (!((*next)[0] > x)) {
      next = coverSection(walked, next, last, x);
    } else if (lookAtAll) {
      next = passSection(next, last);
    } else {
      break;
    }
  }
  // The shown blocks hold whole metres, so they too change far less often
  // than the frame. They have no padding: equal bytes are equal blocks.
  static_assert(std::has_unique_object_representations_v<Blocks>);
  if (!kFpControlKnown || shown.barsControl != control || shown.barsSecNum != secNum ||
      std::memcmp(shown.blocks.data(), walked.data(), sizeof shown.blocks) != 0) [[unlikely]] {
    std::memcpy(shown.blocks.data(), walked.data(), sizeof shown.blocks);
    const double steps = static_cast<double>(secNum);
#pragma GCC unroll 5
    for (std::size_t b = 0; b < shown.blocks.size(); ++b)
      distanceBars[5 + b] = sectionBar(shown.blocks[b], steps, secNum);
    shown.barsSecNum = secNum;
    shown.barsControl = control;
  }

  // Crossing markers: the first four within 1000 m, found by the list upkeep,
  // written one by one without a loop. From 0 to 1000 m a marker's value
  // stays within crssNum of 0 (rounding aside, less than 1 past either end of
  // the int32 range), so it truncates without a range check.
  const std::size_t shownCount = crossingsShownCount;
  if (shownCount == 0) return;
  const double scale = static_cast<double>(crssNum) / 1000.0;
  const auto showMarker = [&](std::size_t k) {
    const double dist = crossingDistances[crossingsShown[k]];
    assert(dist >= 0.0 && dist <= 1000.0);
    crossingMarkers[k] = static_cast<std::int32_t>(scale * dist);
  };
  switch (shownCount) {
    case 4:
      showMarker(3);
      [[fallthrough]];
    case 3:
      showMarker(2);
      [[fallthrough]];
    case 2:
      showMarker(1);
      [[fallthrough]];
    case 1:
      showMarker(0);
  }
}

}  // namespace cabguard
