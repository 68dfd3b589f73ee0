// The slow path of the exports' lock on POSIX systems, taken only when two
// calls overlap: yield until the holder has stored 0, then take the word. The
// holder's release is a plain store that wakes nobody, so no caller may ever
// sleep on the word; yielding lets the holder run on a busy machine.
#include "plugin/export_lock.h"

#include <thread>

namespace cabguard::platform {

constinit std::atomic<int> exportLockWord{0};

void waitForExportLock() {
  for (;;) {
    // Read before trying, so that waiters do not fight over the line with
    // atomic writes while the holder runs.
    if (exportLockWord.load(std::memory_order_relaxed) == 0) {
      int expected = 0;
      if (exportLockWord.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
        return;
      }
    }
    std::this_thread::yield();
  }
}

}  // namespace cabguard::platform
