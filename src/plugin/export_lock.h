// The one lock every exported function holds for the length of its call. The
// host calls from one thread; calls that overlap anyway run one after the
// other instead of tearing the shared state. The lock is not recursive: a call
// made from inside a call (a signal handler, say) would wait for itself.
#pragma once

#if !defined(_WIN32)
#include <atomic>
#endif

namespace cabguard::platform {

#if defined(_WIN32)

class ExportGuard {
 public:
  ExportGuard();
  ~ExportGuard();
  ExportGuard(const ExportGuard&) = delete;
  ExportGuard& operator=(const ExportGuard&) = delete;
};

#else

// POSIX: one word, 0 free, 1 held, 2 held with a caller possibly asleep on
// it. The host's calls never overlap, so a call takes and gives the lock with
// one atomic instruction each and sleeps or wakes only when another call
// really runs at the same time. Constant-initialised: ready before the
// library's load notification and before any call.
extern constinit std::atomic<int> exportLockWord;
void waitForExportLock();
void wakeExportLockWaiter();

class ExportGuard {
 public:
  ExportGuard() {
    int expected = 0;
    if (!exportLockWord.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
      waitForExportLock();
    }
  }
  ~ExportGuard() {
    if (exportLockWord.exchange(0, std::memory_order_release) == 2) wakeExportLockWaiter();
  }
  ExportGuard(const ExportGuard&) = delete;
  ExportGuard& operator=(const ExportGuard&) = delete;
};

#endif

}  // namespace cabguard::platform
