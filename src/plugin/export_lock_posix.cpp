// The slow path of the exports' lock on POSIX systems, taken only when two
// calls overlap: the futex-style lock of a single word, on the standard
// library's atomic wait and notify.
#include "plugin/export_lock.h"

namespace cabguard::platform {

constinit std::atomic<int> exportLockWord{0};

// Another call holds the lock. Mark it contended (2) whenever trying to take
// it, so that its holder wakes a sleeper on release; whoever takes it that
// way holds it marked contended, which costs at most one needless wake.
void waitForExportLock() {
  while (exportLockWord.exchange(2, std::memory_order_acquire) != 0) {
    exportLockWord.wait(2, std::memory_order_relaxed);
  }
}

void wakeExportLockWaiter() {
  exportLockWord.notify_one();
}

}  // namespace cabguard::platform
