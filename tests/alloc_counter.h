// Counts heap allocations made by this process while a counting scope is
// open. Outside a scope nothing is counted, and allocation itself behaves as
// the standard library's does.
#pragma once

#include <cstddef>

namespace cabguard::test {

class AllocationCount {
 public:
  AllocationCount();  // opens the scope, from zero
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  std::size_t allocations() const;
};

}  // namespace cabguard::test
