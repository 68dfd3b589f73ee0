// Runs independent pieces of work on several threads: the runs of a batch or
// a sweep, each with its own privately loaded plug-in. One implementation
// per platform (parallel_posix.cpp, parallel_win32.cpp).
#pragma once

#include <cstddef>
#include <functional>

namespace cabguard::sim {

// The number of threads to use when -j is not given: every core.
unsigned defaultJobs();

// Calls work(i) once for every i below count, on at most jobs threads; returns
// when all are done. Work items must not throw.
void runParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

// Runs work while no other thread runs work through this function.
void runExclusive(const std::function<void()>& work);

}  // namespace cabguard::sim
