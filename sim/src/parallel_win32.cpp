/*
 * The calling thread and the threads it creates draw item indexes from one shared atomic counter,
 * and the caller then waits for each created thread.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "parallel.h"

namespace cabguard::sim {
namespace {

// Lives on the stack of runParallel(), which must not return while a thread still uses it.
struct Shared {
  std::size_t count;
  std::atomic<std::size_t> next{0};
  const std::function<void(std::size_t)>* work;
};

DWORD WINAPI worker(LPVOID arg) {
  Shared& s = *static_cast<Shared*>(arg);
  for (std::size_t i = s.next++; i < s.count; i = s.next++)
    (*s.work)(i);
  return 0;
}

SRWLOCK exclusiveLock = SRWLOCK_INIT;

}  // namespace

unsigned defaultJobs() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::max<unsigned>(1u, info.dwNumberOfProcessors);
}

void runParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
  Shared shared;
  shared.count = count;
  shared.work = &work;
  const std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
  std::vector<HANDLE> pool;
  // Starts at 1 because the caller works too: jobs 4 and count 10 create 3 threads.
  for (std::size_t t = 1; t < threads; ++t) {
    HANDLE h = CreateThread(nullptr, 0, worker, &shared, 0, nullptr);
    if (h != nullptr) pool.push_back(h);  // fewer threads still do all the work
  }
  worker(&shared);
  for (HANDLE h : pool) {
    // Waiting for one handle at a time avoids the 64-handle limit of WaitForMultipleObjects.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
}

void runExclusive(const std::function<void()>& work) {
  // The lock is not recursive, so work must not call runExclusive() itself.
  AcquireSRWLockExclusive(&exclusiveLock);
  work();
  ReleaseSRWLockExclusive(&exclusiveLock);
}

}  // namespace cabguard::sim
