// The exports' lock on POSIX systems: a standard mutex. Its constructor is
// constexpr, so it is ready before the library's load notification runs and
// before any call, whatever the order of dynamic initialisation.
#include <mutex>

#include "plugin/export_lock.h"

namespace cabguard::platform {
namespace {

constinit std::mutex exportMutex;

}  // namespace

ExportGuard::ExportGuard() {
  exportMutex.lock();
}

ExportGuard::~ExportGuard() {
  exportMutex.unlock();
}

}  // namespace cabguard::platform
