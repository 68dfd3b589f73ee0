// Under AddressSanitizer the sanitizer's own operator new stays in place (it
// checks new/delete pairing) and its allocation hook does the counting;
// otherwise the global operator new is replaced by one that counts and then
// allocates as the library's does (malloc, the new-handler loop, bad_alloc).
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for __has_feature stands in an outer #if of its own because a compiler without that
// macro could not parse the call on the same line.
#define CABGUARD_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CABGUARD_ASAN 1
#endif

#if defined(CABGUARD_ASAN)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships the sanitizer runtime with this hook but not its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif
#endif

namespace {

// One flag and one total serve the whole process, so scopes must not nest or overlap: an inner
// scope would zero the outer one's count and, on closing, stop its counting.
std::atomic<bool> counting{false};
std::atomic<std::size_t> count{0};

// Runs inside every counted allocation, so it must not allocate itself. Relaxed order is enough
// because only the tally matters and no other data is published through it.
void noteAllocation() {
  if (counting.load(std::memory_order_relaxed)) count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(CABGUARD_ASAN)

namespace {
void onMalloc(const volatile void* /*ptr*/, std::size_t /*size*/) {
  noteAllocation();
}
// Frees are not counted; the installer takes hooks in pairs, so this one does nothing.
void onFree(const volatile void* /*ptr*/) {}
// The variable exists only so that its initializer installs the hooks during static
// initialization.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}  // namespace

#else

namespace {

// Counts a request once, before the first attempt, so retries after the new-handler add nothing.
void* allocate(std::size_t size) {
  noteAllocation();
  // malloc(0) may return null, which the loop would take for exhausted memory.
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    // A handler that returns may have freed memory or installed another handler, hence the retry
    // and the fresh lookup on each pass.
    handler();
  }
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  noteAllocation();
  const auto a = static_cast<std::size_t>(align);
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    // posix_memalign rejects alignments below pointer size, so with 8-byte pointers a request for
    // 4 is raised to 8. Its blocks may be released with free, as the aligned deletes below do.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size) == 0) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The function is noexcept, so a bad_alloc let through would end the program instead of giving
  // null.
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return allocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
// Every replaced delete ends in free, matching malloc and posix_memalign; size and alignment are
// not needed.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

#endif

namespace cabguard::test {

AllocationCount::AllocationCount() {
  // Zeroed before the flag opens, so no allocation counted in this scope is wiped.
  count.store(0);
  counting.store(true);
}
AllocationCount::~AllocationCount() {
  // The total stays as it is until the next scope opens.
  counting.store(false);
}
std::size_t AllocationCount::allocations() const {
  return count.load();
}

}  // namespace cabguard::test
