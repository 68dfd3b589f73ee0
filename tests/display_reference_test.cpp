// The list upkeep and the section-mode distance displays against a plain
// reference written from the rules alone: every list moved element by
// element, sorted by a repeated search for the nearest start, the segment
// sums added one by one, the sections merged and laid into blocks, the bars,
// digits and markers formed as the rules say. The fast code keeps running
// totals, order knowledge, displays built only when their inputs change and
// range checks left out where a proof in its comments says they cannot
// matter; here both run side by side on random lists frame after frame, in
// every rounding mode and with denormals flushed and read as zero, and every
// list, sum and display must agree to the bit.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "controller/controller.h"
#include "float_environment.h"

namespace cabguard {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// ---------------------------------------------------------------------------
// The reference.

// A double to an int32: toward zero, outside the range to its nearer end,
// no number to 0.
std::int32_t toInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// Remainder with the dividend's sign (a divisor of 0 or -1 gives 0).
std::int32_t rem(std::int32_t a, std::int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

struct Pair {
  double start;
  double length;
};

struct Reference {
  std::vector<double> segments[2];
  std::vector<Pair> sections;
  std::vector<double> crossings;
  std::int32_t bars[11] = {};
  std::int32_t markers[5] = {};
  std::int32_t digits[5] = {};

  void reset() {
    segments[0] = {0.0};
    segments[1] = {0.0};
    sections.clear();
    crossings.clear();
    clear(0);
  }

  // The commit outside section mode.
  void clear(std::int32_t digit) {
    for (std::int32_t& b : bars)
      b = 0;
    for (std::int32_t& m : markers)
      m = 0;
    for (std::int32_t& g : digits)
      g = digit;
  }

  static void advanceSegments(std::vector<double>& list, double d) {
    if (list.empty()) return;
    list[0] -= d;
    if (list[0] < 0.0) {
      if (list.size() > 1) {
        list.erase(list.begin());
      } else {
        list[0] = 0.0;
      }
    }
  }

  void advance(bool valid0, bool valid1, double d) {
    if (valid0) {
      advanceSegments(segments[0], d);
      std::vector<Pair> kept;
      for (Pair p : sections) {
        p.start -= d;
        if (p.start < 0.0) p.length -= d;
        if (p.length < 0.0) continue;
        kept.push_back(p);
      }
      sections = kept;
    }
    if (valid1) advanceSegments(segments[1], d);
  }

  // Nearest start first, taken one at a time; 9000 m or more (or no number)
  // after all the others, as they stood.
  void sort() {
    std::vector<bool> taken(sections.size(), false);
    std::vector<Pair> sorted;
    for (;;) {
      std::size_t best = sections.size();
      for (std::size_t i = 0; i < sections.size(); ++i) {
        if (taken[i] || !(sections[i].start < 9000.0)) continue;
        if (best == sections.size() || sections[i].start < sections[best].start) best = i;
      }
      if (best == sections.size()) break;
      taken[best] = true;
      sorted.push_back(sections[best]);
    }
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (!taken[i]) sorted.push_back(sections[i]);
    sections = sorted;
  }

  std::int32_t sum(int ch, std::int32_t code) const {
    std::int32_t c = rem(code, 100);
    if (c < 0) c = 0;
    std::int32_t s = 0;
    for (std::int32_t i = 0; i < c && static_cast<std::size_t>(i) < segments[ch].size(); ++i)
      s = toInt32(static_cast<double>(s) + segments[ch][static_cast<std::size_t>(i)]);
    return s;
  }

  void show(std::int32_t code, double authority, std::int32_t secNum, std::int32_t stpSecNum,
            std::int32_t crssNum) {
    // Target distance.
    const std::int32_t s = sum(0, code);
    double x = static_cast<double>(s) > authority ? authority : static_cast<double>(s);
    if (x == authority) x = authority - 50.0;
    if (x >= 1000.0) x = 1000.0;

    // Target-distance bars.
    for (std::int32_t& b : bars)
      b = 0;
    const double steps = static_cast<double>(secNum);
    for (int i = 0; i < 5; ++i) {
      double q = (x - (800.0 - 200.0 * i)) / (200.0 / steps);
      if (!(q > 0.0)) q = 0.0;
      if (q > steps) q = steps;
      bars[i] = toInt32(q);
    }

    // Merged sections.
    std::vector<Pair> merged;
    for (const Pair& p : sections) {
      if (merged.empty()) {
        merged.push_back(p);
        continue;
      }
      Pair& last = merged.back();
      double ext = (p.start + p.length) - (last.start + last.length);
      if (!(ext > 0.0)) ext = 0.0;
      const double from = last.start > 0.0 ? last.start : 0.0;
      if (from + last.length + 20.0 > p.start) {
        last.length += ext;
      } else {
        merged.push_back(p);
      }
    }

    // Blocks of 200 m.
    struct Block {
      std::int32_t start = 0;
      std::int32_t end = 0;
    } blocks[5];
    for (const Pair& p : merged) {
      if (p.start > x) continue;
      const double from = p.start > 0.0 ? p.start : 0.0;
      const std::int32_t k = toInt32(from / 200.0);
      if (k < 5) blocks[k].start = rem(toInt32(from), 200);
      double e = from + p.length;
      if (!(x > e)) e = x;
      const std::int32_t m = toInt32(e / 200.0);
      if (m >= 0 && m < 5) blocks[m].end = rem(toInt32(from + p.length), 200);
      if (m > k && k < 5) blocks[k].end = 200;
      for (std::int32_t j = k + 1; j < m && j < 5; ++j)
        blocks[j] = {0, 200};
    }
    for (int b = 0; b < 5; ++b) {
      const double a = rem(blocks[b].start, 201);
      const double z = rem(blocks[b].end, 201);
      const double value = blocks[b].start <= 0 ? z / 200.0 * steps : a / 200.0 * steps + steps;
      bars[5 + b] = toInt32(value);
    }

    // Markers: passed ones go, the first four within 1000 m are shown.
    std::size_t count = 0;
    for (std::size_t i = 0; i < crossings.size();) {
      if (crossings[i] < 0.0) {
        crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (crossings[i] <= 1000.0 && count < 4)
        markers[count++] = toInt32(static_cast<double>(crssNum) / 1000.0 * crossings[i]);
      ++i;
    }

    // Stop-distance bar.
    const std::int32_t divisor = stpSecNum == 0 ? 0 : 1000 / stpSecNum;
    if (x < 1000.0 && divisor != 0) {
      double v = x / static_cast<double>(divisor);
      if (!(v > 1.0)) v = 1.0;
      bars[10] = toInt32(v);
    } else {
      bars[10] = 0;
    }

    // Digits.
    const std::int32_t whole = toInt32(x);
    digits[0] = whole / 1000;
    digits[1] = whole / 100 - 10 * digits[0];
    digits[2] = whole / 10 - 100 * digits[0] - 10 * digits[1];
    digits[3] = rem(whole, 10);
    digits[4] = rem(toInt32(x * 10.0), 10);
  }

  // Only passed markers go in a frame without the displays.
  void dropPassedCrossings() {
    std::vector<double> kept;
    for (double c : crossings)
      if (!(c < 0.0)) kept.push_back(c);
    crossings = kept;
  }
};

// ---------------------------------------------------------------------------
// Random lists that reach the edges the fast code's reasoning rests on.

class Draw {
 public:
  explicit Draw(std::uint64_t seed) : rng_(seed) {}

  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
  bool chance(double p) { return unit() < p; }
  std::int32_t integer(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }
  template <typename T, std::size_t N>
  T pick(const T (&values)[N]) {
    return values[static_cast<std::size_t>(integer(0, static_cast<std::int32_t>(N) - 1))];
  }

  // Whole metres, a value one step off them, or one of the odd values.
  double nudge(double v) {
    switch (integer(0, 5)) {
      case 0:
        return std::nextafter(v, kInf);
      case 1:
        return std::nextafter(v, -kInf);
      case 2:
        return v + unit();
      default:
        return v;
    }
  }
  double odd() {
    static const double values[] = {kNaN, kInf,   -kInf,  1.7e308, -1.7e308, -0.0,
                                    0.0,  kTiny,  -kTiny, 2e-308,  -2e-308,  8999.999999,
                                    9000, 1000.0, 200.0,  -200.0,  1e-300};
    return pick(values);
  }
  // A start: mostly within the display, on and around block edges and 1000 m,
  // passed ones, far ones and, now and then, an odd one.
  double start(double oddShare) {
    if (chance(oddShare)) return odd();
    const double r = unit();
    if (r < 0.3) return nudge(200.0 * integer(-2, 6));
    if (r < 0.75) return nudge(std::floor(unit() * 1300.0 - 250.0));
    if (r < 0.9) return nudge(8990.0 + std::floor(unit() * 20.0));
    return 9000.0 + unit() * 5000.0;
  }
  double length(double oddShare) {
    if (chance(oddShare)) return chance(0.5) ? odd() : -unit() * 10.0;
    const double r = unit();
    if (r < 0.3) return nudge(std::floor(unit() * 25.0));
    if (r < 0.5) return nudge(200.0 * integer(0, 5));
    return nudge(std::floor(unit() * 700.0));
  }
  // Metres run in a frame: usually a little forward; standing, backward, a
  // denormal, far, infinite or no number now and then. Whole metres keep
  // whole starts whole, so that starts and ends reach 0 and the block edges
  // exactly.
  double run(double speed, bool whole) {
    const double r = unit();
    if (whole && r >= 0.07) return std::floor(speed * (0.5 + unit()) + 0.5);
    if (r < 0.04) return chance(0.5) ? 0.0 : -0.0;
    if (r < 0.06) return chance(0.5) ? kTiny : -kTiny;
    if (r < 0.07) return pick({kNaN, kInf, -kInf, 1e300, 2e-308});
    if (r < 0.15) return nudge(std::floor(unit() * 30.0));
    return speed * (0.5 + unit());
  }
  double segment(double oddShare) {
    if (chance(oddShare)) return pick({kNaN, kInf, 1e10, -1e10, 3e9, 0.5, -0.0});
    return std::floor(unit() * 600.0) - (chance(0.1) ? 300.0 : 0.0);
  }

 private:
  std::mt19937_64 rng_;
};

// ---------------------------------------------------------------------------
// Comparison.

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Environment {
  int rounding;
  unsigned flush;
  const char* name;
};

constexpr unsigned kFlush = test::kFlushToZero | test::kDenormalsAreZero;
const Environment kEnvironments[] = {
    {FE_TONEAREST, 0, "nearest"},
    {FE_UPWARD, 0, "upward"},
    {FE_DOWNWARD, 0, "downward"},
    {FE_TOWARDZERO, 0, "toward zero"},
    {FE_TONEAREST, kFlush, "nearest, FTZ/DAZ"},
    {FE_UPWARD, kFlush, "upward, FTZ/DAZ"},
    {FE_DOWNWARD, kFlush, "downward, FTZ/DAZ"},
    {FE_TOWARDZERO, kFlush, "toward zero, FTZ/DAZ"},
};

// Where fast and reference part, or an empty string.
std::string difference(const Controller& c, const Reference& r, bool shown) {
  std::ostringstream out;
  if (c.sections.size() != r.sections.size()) {
    out << "sections: " << c.sections.size() << " pairs, reference " << r.sections.size();
    return out.str();
  }
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    if (!sameBits(c.sections[i][0], r.sections[i].start) ||
        !sameBits(c.sections[i][1], r.sections[i].length)) {
      out << "section " << i << ": (" << c.sections[i][0] << ", " << c.sections[i][1]
          << "), reference (" << r.sections[i].start << ", " << r.sections[i].length << ")";
      return out.str();
    }
  }
  for (int ch = 0; ch < 2; ++ch) {
    const auto& fast = c.segmentLengths[ch];
    bool same = fast.size() == r.segments[ch].size();
    for (std::size_t i = 0; same && i < fast.size(); ++i)
      same = sameBits(fast[i], r.segments[ch][i]);
    if (!same) {
      out << "segment lengths of channel " << ch << " differ";
      return out.str();
    }
    for (std::int32_t code : {c.signalSegmentCode, 0, 1, 3, 99, 150, -7}) {
      if (fast.sumOfCleared(code) != r.sum(ch, code)) {
        out << "channel " << ch << ", code " << code << ": sum " << fast.sumOfCleared(code)
            << ", reference " << r.sum(ch, code);
        return out.str();
      }
    }
  }
  bool same = c.crossingDistances.size() == r.crossings.size();
  for (std::size_t i = 0; same && i < r.crossings.size(); ++i)
    same = sameBits(c.crossingDistances[i], r.crossings[i]);
  if (!same) return "crossing markers' list differs";
  if (!shown) return "";
  for (int i = 0; i < 11; ++i)
    if (c.distanceBars[static_cast<std::size_t>(i)] != r.bars[i])
      out << " bar " << i << ": " << c.distanceBars[static_cast<std::size_t>(i)] << ", reference "
          << r.bars[i] << ";";
  for (int i = 0; i < 5; ++i)
    if (c.crossingMarkers[static_cast<std::size_t>(i)] != r.markers[i])
      out << " marker " << i << ": " << c.crossingMarkers[static_cast<std::size_t>(i)]
          << ", reference " << r.markers[i] << ";";
  for (int i = 0; i < 5; ++i)
    if (c.distanceDigits[static_cast<std::size_t>(i)] != r.digits[i])
      out << " digit " << i << ": " << c.distanceDigits[static_cast<std::size_t>(i)]
          << ", reference " << r.digits[i] << ";";
  return out.str();
}

std::string describe(const Reference& r, double authority, std::int32_t code, std::int32_t secNum,
                     std::int32_t stpSecNum, std::int32_t crssNum) {
  std::ostringstream out;
  out.precision(17);
  out << "authority " << authority << ", code " << code << ", scales " << secNum << "/" << stpSecNum
      << "/" << crssNum << "; segments";
  for (double s : r.segments[0])
    out << " " << s;
  out << "; sections";
  for (const Pair& p : r.sections)
    out << " (" << p.start << ", " << p.length << ")";
  out << "; markers";
  for (double m : r.crossings)
    out << " " << m;
  return out.str();
}

#if defined(__SANITIZE_ADDRESS__)
// The instrumented build runs a tenth of the states: the same code paths,
// in the time its other tests take.
constexpr int kRounds = 25;
#else
constexpr int kRounds = 250;
#endif
constexpr int kFrames = 500;

TEST(DisplayReference, ListsSumsAndDisplaysAgreeWithThePlainRulesInEveryEnvironment) {
  Draw draw(20270104);
  long states = 0;
  long shownFrames = 0;
  for (std::size_t e = 0; e < std::size(kEnvironments); ++e) {
    for (int round = 0; round < kRounds; ++round) {
      Controller c;
      c.reset();
      Reference r;
      r.reset();
      const double oddShare = round % 4 == 0 ? 0.05 : 0.0;
      const double speed = round % 9 == 0 ? -15.0 : 0.5 + draw.unit() * 4.0;
      std::int32_t secNum = 20;
      std::int32_t stpSecNum = 50;
      std::int32_t crssNum = 50;
      if (round % 5 == 0) {
        secNum = draw.pick({0, 1, 7, -5, 1000, 2147483647, -2147483647 - 1});
        stpSecNum = draw.pick({0, 1, 7, 1000, 1001, -3, 2147483647});
        crssNum = draw.pick({0, 9, -7, 2147483647});
      }
      c.secNum = secNum;
      c.stpSecNum = stpSecNum;
      c.crssNum = crssNum;
      for (int frame = 0; frame < kFrames; ++frame) {
        // What beacons, signals and the other channel's update change
        // between frames.
        if (draw.chance(0.04)) {
          const SectionPair p{draw.start(oddShare), draw.length(oddShare)};
          c.sections.push_back(p);
          r.sections.push_back({p[0], p[1]});
        }
        if (draw.chance(0.01)) {
          std::vector<SectionPair> list;
          r.sections.clear();
          const int n = draw.integer(0, 24);
          for (int i = 0; i < n; ++i) {
            list.push_back({draw.start(oddShare), draw.length(oddShare)});
            r.sections.push_back({list.back()[0], list.back()[1]});
          }
          c.sections = list;
        }
        for (int ch = 0; ch < 2; ++ch) {
          if (draw.chance(0.03)) {
            const double s = draw.segment(oddShare);
            c.segmentLengths[ch].push_back(s);
            r.segments[ch].push_back(s);
          }
          if (draw.chance(0.004)) {
            std::vector<double> list{draw.unit() * 300.0};
            const int n = draw.integer(0, 12);
            for (int i = 0; i < n; ++i)
              list.push_back(draw.segment(oddShare));
            c.segmentLengths[ch] = list;
            r.segments[ch] = list;
          }
        }
        if (draw.chance(0.02)) {
          const double m = static_cast<double>(
              draw.chance(0.7) ? draw.integer(-50, 1100)
                               : draw.pick({1000, 1001, -1, 2147483647, -2147483647 - 1}));
          c.crossingDistances.push_back(m);
          r.crossings.push_back(m);
        }
        if (draw.chance(0.02)) c.signalSegmentCode = draw.integer(-120, 310);
        if (draw.chance(0.05)) {
          // The authority against the sum: equal, a step off it, far, odd.
          const double sum = static_cast<double>(r.sum(0, c.signalSegmentCode));
          const double a[] = {sum,        draw.nudge(sum), sum + 50.0, draw.unit() * 2000.0 - 500.0,
                              draw.odd(), 1050.0,          1049.999};
          c.authorityDistance[0] = draw.pick(a);
        }
        if (draw.chance(0.002)) {
          c.reset();
          c.secNum = secNum;
          c.stpSecNum = stpSecNum;
          c.crssNum = crssNum;
          r.reset();
        }
        const bool valid0 = !draw.chance(0.05);
        const bool valid1 = !draw.chance(0.3);
        const bool shown = !draw.chance(0.1);
        const double d = draw.run(speed, round % 3 == 1);
        // Mostly the round's environment; now and then another, as a host
        // may leave behind for one frame.
        const Environment& env = draw.chance(0.05)
                                     ? kEnvironments[static_cast<std::size_t>(draw.integer(0, 7))]
                                     : kEnvironments[e];
        std::string diff;
        {
          const test::FloatEnvironment scope(env.rounding, env.flush);
          c.sectionDataValid = {valid0, valid1};
          c.frameDistance = d;
          const double authority = c.authorityDistance[0];
          c.keepTrackListsInOrder(c.advanceTrackLists());
          r.advance(valid0, valid1, d);
          r.sort();
          if (shown) {
            c.showDistanceDisplays(authority);
            r.show(c.signalSegmentCode, authority, secNum, stpSecNum, crssNum);
          } else {
            c.clearDistanceDisplays(kDigitBlank);
            r.dropPassedCrossings();
            r.clear(kDigitBlank);
          }
          diff = difference(c, r, shown);
        }
        ASSERT_EQ(diff, "") << env.name << ", round " << round << ", frame " << frame << ", run "
                            << d << (shown ? "" : ", displays cleared") << "\n  "
                            << describe(r, c.authorityDistance[0], c.signalSegmentCode, secNum,
                                        stpSecNum, crssNum);
        ++states;
        if (shown) ++shownFrames;
      }
    }
  }
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_GE(states, 1000000);
#endif
  EXPECT_GT(shownFrames, states * 8 / 10);
}

}  // namespace
}  // namespace cabguard
