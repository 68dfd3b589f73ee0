// One channel's segment lengths (metres, nearest first; element 0 is what is
// left of the current segment), and their sum as the segment beacons and the
// end of authority take it: accumulated in an int32 that is truncated after
// every addition.
//
// Every segment behind the current one is a whole number of metres (a beacon
// value less an int32 sum), so the list keeps the running totals of those:
// the sum of any number of them then costs the same however long the list is,
// and a run of segment beacons costs time linear in its length. Where a
// segment is not a whole number, or a partial sum would leave the int32
// range, the sum is taken element by element.
#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/numeric.h"

namespace cabguard {

class SegmentLengths {
 public:
  using value_type = double;
  using const_iterator = std::vector<double>::const_iterator;

  SegmentLengths() = default;
  SegmentLengths(std::initializer_list<double> lengths) : lengths_(lengths) { recount(); }
  SegmentLengths(const std::vector<double>& lengths) : lengths_(lengths) {  // NOLINT: a list
    recount();
  }
  SegmentLengths& operator=(std::initializer_list<double> lengths) {
    lengths_.assign(lengths);
    recount();
    return *this;
  }
  SegmentLengths& operator=(const std::vector<double>& lengths) {
    lengths_.assign(lengths.begin(), lengths.end());
    recount();
    return *this;
  }

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  double operator[](std::size_t i) const { return lengths_[i]; }
  const_iterator begin() const { return lengths_.begin(); }
  const_iterator end() const { return lengths_.end(); }
  // The current segment, the one element that changes in place.
  double& front() { return lengths_.front(); }
  const std::vector<double>& values() const { return lengths_; }

  void assign(std::size_t n, double length) {
    lengths_.assign(n, length);
    recount();
  }
  void push_back(double length) {
    lengths_.push_back(length);
    clearedKnown_ = false;
    if (lengths_.size() > 1) count(length);
  }
  // The current segment is passed: the next one becomes current.
  void popFront() {
    lengths_.erase(lengths_.begin());
    recount();
  }

  // The sum of the first n lengths (all of them when n is larger).
  std::int32_t sumOfFirst(std::size_t n) const {
    if (n > lengths_.size()) n = lengths_.size();
    return sumOfFirstKnown(n);
  }
  // The sum of the first (segmentCode mod 100) lengths, none when that is
  // not above 0: what a signal with this segment code clears. The count is
  // kept for the last code asked while the list keeps its length, since
  // the code changes far less often than it is asked (three times a frame
  // in section mode).
  std::int32_t sumOfCleared(std::int32_t segmentCode) const {
    if (!clearedKnown_ || clearedCode_ != segmentCode) countCleared(segmentCode);
    return sumOfFirstKnown(clearedCount_);
  }

  friend bool operator==(const SegmentLengths& a, const std::vector<double>& b) {
    return a.lengths_ == b;
  }
  friend bool operator==(const SegmentLengths& a, const SegmentLengths& b) {
    return a.lengths_ == b.lengths_;
  }

 private:
  // Whole numbers this large keep every partial sum exact in a double.
  static constexpr double kLargestWhole = 8589934592.0;  // 2^33

  // The sum of the first n lengths, n at most the list's length.
  std::int32_t sumOfFirstKnown(std::size_t n) const {
    if (n == 0) return 0;
    const std::int32_t first = truncToInt32(lengths_[0]);
    // Whole numbers add exactly, and no partial sum saturates: the running
    // total is the sum.
    assert(!(first >= firstLow_ && first <= firstHigh_) ||
           static_cast<std::int32_t>(first + totals_[n - 1]) == sumOneByOne(first, n));
    if (first >= firstLow_ && first <= firstHigh_)
      return static_cast<std::int32_t>(first + totals_[n - 1]);
    std::int32_t sum = first;
    for (std::size_t i = 1; i < n; ++i)
      sum = truncToInt32(static_cast<double>(sum) + lengths_[i]);
    return sum;
  }
#ifndef NDEBUG
  // The rule itself, for the assertion: each length added in turn.
  std::int32_t sumOneByOne(std::int32_t first, std::size_t n) const {
    std::int32_t sum = first;
    for (std::size_t i = 1; i < n; ++i)
      sum = truncToInt32(static_cast<double>(sum) + lengths_[i]);
    return sum;
  }
#endif
  void countCleared(std::int32_t segmentCode) const {
    const std::int32_t cleared = modInt32(segmentCode, 100);
    std::size_t n = cleared > 0 ? static_cast<std::size_t>(cleared) : 0;
    if (n > lengths_.size()) n = lengths_.size();
    clearedCode_ = segmentCode;
    clearedCount_ = n;
    clearedKnown_ = true;
  }

  void recount() {
    clearedKnown_ = false;
    whole_ = true;
    low_ = high_ = 0;
    // Keeps its capacity: passing a segment in a frame allocates nothing.
    totals_.clear();
    totals_.push_back(0);
    for (std::size_t i = 1; i < lengths_.size(); ++i)
      count(lengths_[i]);
    bound();
  }
  void count(double length) {
    if (!whole_) return;
    if (!(std::fabs(length) <= kLargestWhole && std::trunc(length) == length)) {
      whole_ = false;
      bound();
      return;
    }
    const std::int64_t total = totals_.back() + static_cast<std::int64_t>(length);
    totals_.push_back(total);
    if (total < low_) low_ = total;
    if (total > high_) high_ = total;
    bound();
  }
  // The whole metres of the current segment with which no partial sum
  // leaves the int32 range (none unless all behind it are whole): first +
  // low_ and first + high_ within the range.
  void bound() {
    if (!whole_) {
      firstLow_ = 1;
      firstHigh_ = 0;
      return;
    }
    firstLow_ = kInt32Min - low_;
    firstHigh_ = kInt32Max - high_;
  }

  std::vector<double> lengths_;
  // Over the segments behind the current one: whether all are whole numbers,
  // their running totals (element i the sum of lengths 1 to i, element 0 the
  // empty sum 0, while all are whole), the lowest and highest of those, and
  // from them the current segment's whole metres that take the running total.
  bool whole_ = true;
  std::vector<std::int64_t> totals_{0};
  std::int64_t low_ = 0;
  std::int64_t high_ = 0;
  std::int64_t firstLow_ = kInt32Min;
  std::int64_t firstHigh_ = kInt32Max;
  // The segment code last asked for and how many lengths it clears, while
  // clearedKnown_ (until the list changes its length).
  mutable bool clearedKnown_ = false;
  mutable std::int32_t clearedCode_ = 0;
  mutable std::size_t clearedCount_ = 0;
};

}  // namespace cabguard
