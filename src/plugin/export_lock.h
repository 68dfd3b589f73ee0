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

// POSIX: one word, 0 free, 1 held. The host's calls never overlap, so a call
// takes the lock with one atomic instruction and gives it back with a plain
// release store. A caller that finds it held does not sleep on the word
// (nobody would wake it): it yields until the word is free and takes it then.
// Constant-initialised: ready before the library's load notification and
// before any call.
extern constinit std::atomic<int> exportLockWord;
void waitForExportLock();

class ExportGuard {
 public:
  ExportGuard() {
    int expected = 0;
    if (!exportLockWord.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
      waitForExportLock();
    }
  }
  ~ExportGuard() { exportLockWord.store(0, std::memory_order_release); }
  ExportGuard(const ExportGuard&) = delete;
  ExportGuard& operator=(const ExportGuard&) = delete;
};

#endif

}  // namespace cabguard::platform
