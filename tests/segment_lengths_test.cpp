// The sum of the segment lengths: an int32 truncated after every addition,
// whether the list takes it from its running totals of whole segments or
// element by element.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/numeric.h"
#include "controller/segment_lengths.h"

namespace cabguard {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rule itself, one addition at a time.
std::int32_t foldedSum(const std::vector<double>& lengths, std::size_t n) {
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < n && i < lengths.size(); ++i)
    sum = truncToInt32(static_cast<double>(sum) + lengths[i]);
  return sum;
}

void expectSums(const SegmentLengths& list, const std::vector<double>& values, const char* what) {
  for (std::size_t n = 0; n <= values.size() + 1; ++n)
    ASSERT_EQ(list.sumOfFirst(n), foldedSum(values, n)) << what << ", first " << n;
}

TEST(SegmentLengths, SumsAsTheRuleDoes) {
  const struct {
    const char* name;
    std::vector<double> lengths;
  } cases[] = {
      {"empty", {}},
      {"current only", {120.7}},
      {"fractions truncated one by one", {120.7, 80.0, 0.6}},
      {"negative segments", {300.5, -400.0, 50.0}},
      {"no number first", {kNaN, 100.0, 200.0}},
      {"no number behind", {100.0, kNaN, 200.0}},
      // Partial sums that leave the int32 range saturate and come back.
      {"above the range and back", {2e9, 2e9, -3e9, 5.0}},
      {"below the range and back", {-2e9, -2e9, 3e9}},
      {"current beyond the range", {1e12, -1e9, 7.0}},
      {"whole numbers too large", {1.0, 1e10, -1e10}},
  };
  for (const auto& k : cases) {
    const SegmentLengths list(k.lengths);
    expectSums(list, k.lengths, k.name);
  }
}

TEST(SegmentLengths, RunningTotalFollowsEveryChange) {
  // Random whole segments with, now and then, a fraction or a value that
  // leaves the range; the list is appended to, its current segment counted
  // down and passed, and replaced.
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> step(0, 9);
  std::uniform_int_distribution<std::int64_t> whole(-3000000000LL, 3000000000LL);
  std::uniform_real_distribution<double> fraction(-500.0, 500.0);
  std::vector<double> values{300.0};
  SegmentLengths list{300.0};
  for (int n = 0; n < 20000; ++n) {
    const int s = step(rng);
    if (s < 4) {
      // Mostly whole metres that keep the sums in range.
      double v = static_cast<double>(whole(rng) / 1000);
      if (n % 97 == 0) v = fraction(rng);
      if (n % 89 == 0) v = static_cast<double>(whole(rng));
      values.push_back(v);
      list.push_back(v);
    } else if (s < 6) {
      const double d = fraction(rng) / 100.0;
      values.front() -= d;
      list.front() -= d;
    } else if (s < 9 && values.size() > 1) {
      values.erase(values.begin());
      list.popFront();
    } else if (s == 9 && n % 50 == 0) {
      values.assign(1, fraction(rng));
      list.assign(1, values.front());
    }
    ASSERT_EQ(list, values);
    ASSERT_EQ(list.sumOfFirst(values.size()), foldedSum(values, values.size())) << n;
    ASSERT_EQ(list.sumOfFirst(3), foldedSum(values, 3)) << n;
    const std::size_t some = rng() % (values.size() + 1);
    ASSERT_EQ(list.sumOfFirst(some), foldedSum(values, some)) << n << ", first " << some;
  }
}

TEST(SegmentLengths, ClearedSumFollowsTheCodeAndEveryChangeOfTheList) {
  // The signal clears (code mod 100) segments, none for a remainder not
  // above 0; the count must follow the list as it grows and shrinks.
  SegmentLengths list{120.5, 300.0, 400.0};
  const struct {
    std::int32_t code;
    std::int32_t sum;
  } asked[] = {{102, 420}, {102, 420}, {103, 820}, {-101, 0},
               {199, 820}, {200, 0},   {5, 820},   {kInt32Min, 0}};
  for (const auto& a : asked)
    EXPECT_EQ(list.sumOfCleared(a.code), a.sum) << a.code;
  EXPECT_EQ(list.sumOfCleared(5), 820);
  list.push_back(500.0);
  EXPECT_EQ(list.sumOfCleared(5), 1320) << "a segment joins";
  list.popFront();
  EXPECT_EQ(list.sumOfCleared(5), 1200) << "the current one is passed";
  list.front() = 50.7;
  EXPECT_EQ(list.sumOfCleared(5), 950) << "the current one shrinks";
  list.assign(1, 7.0);
  EXPECT_EQ(list.sumOfCleared(5), 7) << "a new list";
  list = std::vector<double>{10.0, 20.0};
  EXPECT_EQ(list.sumOfCleared(5), 30) << "a replaced list";
  list = {};
  EXPECT_EQ(list.sumOfCleared(5), 0) << "an empty list";
}

}  // namespace
}  // namespace cabguard
