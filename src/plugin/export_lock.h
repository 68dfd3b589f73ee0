// The one lock every exported function holds for the length of its call. The
// host calls from one thread; calls that overlap anyway run one after the
// other instead of tearing the shared state. The lock is not recursive: a call
// made from inside a call (a signal handler, say) would wait for itself.
#pragma once

namespace cabguard::platform {

class ExportGuard {
 public:
  ExportGuard();
  ~ExportGuard();
  ExportGuard(const ExportGuard&) = delete;
  ExportGuard& operator=(const ExportGuard&) = delete;
};

}  // namespace cabguard::platform
