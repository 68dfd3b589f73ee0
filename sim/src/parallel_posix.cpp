/*
 * Threads draw item indexes from one shared atomic counter until it reaches count, so a slow item
 * holds up only its own thread.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel.h"

namespace cabguard::sim {

unsigned defaultJobs() {
  // hardware_concurrency() may return 0 when the number is not known.
  return std::max(1u, std::thread::hardware_concurrency());
}

void runParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work) {
  // Jobs 8 and count 3 give 3 threads; jobs 0 is taken as 1.
  const std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
  std::atomic<std::size_t> next{0};
  const auto worker = [&]() {
    for (std::size_t i = next++; i < count; i = next++)
      work(i);
  };
  if (threads <= 1) {
    worker();
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t)
    pool.emplace_back(worker);
  for (std::thread& t : pool)
    t.join();
}

void runExclusive(const std::function<void()>& work) {
  static std::mutex lock;
  const std::lock_guard<std::mutex> held(lock);
  work();
}

}  // namespace cabguard::sim
