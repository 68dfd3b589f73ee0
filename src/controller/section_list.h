// The track sections ahead (channel 0's), nearest start first once in order,
// and what the list upkeep last learnt of their order.
//
// Every change from outside the upkeep (a beacon, the reset, a replaced list)
// forgets that knowledge, so the upkeep can trust it frame after frame: a
// list in order stays in order when every start comes the same distance
// nearer, and then only the sections 9000 m or more ahead need a look.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace cabguard {

// A track section: [0] distance to its start, [1] its length (once the start is
// passed, the length still ahead), metres.
using SectionPair = std::array<double, 2>;
// Whether, once the list is in order, a start among the sections 9000 m or
// more ahead may be no number (so that the display looks at every section):
// true whenever one is; with none, looking at every section shows the same,
// so it may then be either.
struct SectionOrder {
  bool farNaN = false;
};

class SectionList {
 public:
  using value_type = SectionPair;
  using const_iterator = std::vector<SectionPair>::const_iterator;

  SectionList() = default;
  SectionList(std::initializer_list<SectionPair> pairs) : pairs_(pairs) {}
  SectionList& operator=(std::initializer_list<SectionPair> pairs) {
    pairs_.assign(pairs);
    known_ = Known::kNothing;
    return *this;
  }
  SectionList& operator=(const std::vector<SectionPair>& pairs) {
    pairs_.assign(pairs.begin(), pairs.end());
    known_ = Known::kNothing;
    return *this;
  }

  std::size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  const SectionPair* data() const { return pairs_.data(); }
  const SectionPair& operator[](std::size_t i) const { return pairs_[i]; }
  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }

  void assign(std::size_t n, const SectionPair& pair) {
    pairs_.assign(n, pair);
    known_ = Known::kNothing;
  }
  void push_back(const SectionPair& pair) {
    pairs_.push_back(pair);
    known_ = Known::kNothing;
  }
  void clear() {
    pairs_.clear();
    known_ = Known::kNothing;
  }

  // The upkeep of every frame (track_lists.cpp). advance moves the sections
  // on by d and returns their order when they are still in order; otherwise
  // sortByStart, with the scratch list, puts them in order.
  std::optional<SectionOrder> advance(double d);
  SectionOrder sortByStart(std::vector<SectionPair>& scratch);

  friend bool operator==(const SectionList& a, const std::vector<SectionPair>& b) {
    return a.pairs_ == b;
  }
  friend bool operator==(const SectionList& a, const SectionList& b) {
    return a.pairs_ == b.pairs_;
  }

 private:
  enum class Known : std::uint8_t {
    kNothing,
    // Moved by advance: no length is below 0.
    kLengths,
    // Also in order: each of the first near_ starts at least the one before,
    // every later one 9000 m or more ahead (nearestFar_ the nearest of them)
    // or no number (farNaN_ whether one is).
    kOrder,
  };
  // The move the old way from pair `moved` on, and a look at every start.
  std::optional<SectionOrder> advanceFrom(std::size_t moved, double d, std::uint32_t control);
  // What the upkeep knows holds under the floating-point controls it was
  // learnt under (comparisons of denormals depend on them).
  void learnOrder();

  std::vector<SectionPair> pairs_;
  Known known_ = Known::kNothing;
  std::size_t near_ = 0;
  double nearestFar_ = 0.0;
  bool farNaN_ = false;
  std::uint32_t control_ = 0;
};

}  // namespace cabguard
