// The exports' lock on Windows: a slim reader/writer lock taken exclusively
// (the toolchain's thread model has no std::mutex). SRWLOCK_INIT is a
// constant, so the lock is ready before DllMain and needs no teardown.
#include <windows.h>

#include "plugin/export_lock.h"

namespace cabguard::platform {
namespace {

constinit SRWLOCK exportLock = SRWLOCK_INIT;

}  // namespace

ExportGuard::ExportGuard() {
  AcquireSRWLockExclusive(&exportLock);
}

ExportGuard::~ExportGuard() {
  ReleaseSRWLockExclusive(&exportLock);
}

}  // namespace cabguard::platform
