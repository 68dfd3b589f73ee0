// A host that dies mid-drive: loads the recorder, makes the calls of a call
// log on it with arrays it keeps from frame to frame, as a simulator does,
// and after FRAMES frames prints "<frames> <frames at least 1 s before the
// last> <host time of the last>" and kills itself at once (SIGKILL on
// Linux, TerminateProcess on Windows): no unload, no destructor, no flush.
//
//   cabguard_rec_crash_host RECORDER LOG FRAMES
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "call_executor.h"
#include "call_log.h"
#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void dieNow() {
  std::fflush(stdout);
#if defined(_WIN32)
  TerminateProcess(GetCurrentProcess(), 9);
#else
  kill(getpid(), SIGKILL);
#endif
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cabguard_rec_crash_host RECORDER LOG FRAMES\n");
    return 2;
  }
  std::string error;
  auto library = cabguard::host::PluginLibrary::openFile(argv[1], error);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const long frames = std::strtol(argv[3], nullptr, 10);
  const cabguard::host::PluginExports& e = library->exports();
  cabguard::host::CallExecutor executor(e);
  std::array<std::int32_t, cabguard::host::kHostPanelSize> panel{};
  std::array<std::int32_t, cabguard::host::kHostSoundSize> sound{};
  std::vector<std::int32_t> times;
  std::string line;
  cabguard::host::Call call;
  while (std::getline(in, line)) {
    if (cabguard::host::parseCallLine(line, call, error) != cabguard::host::LineKind::Call) {
      continue;
    }
    if (call.kind != cabguard::host::CallKind::Elapse) {
      executor.execute(call);
      continue;
    }
    e.elapse(call.state, panel.data(), sound.data());
    times.push_back(call.state.timeMs);
    if (static_cast<long>(times.size()) < frames) continue;
    long settled = 0;
    for (std::int32_t t : times)
      settled += t <= times.back() - 1000 ? 1 : 0;
    std::printf("%ld %ld %ld\n", static_cast<long>(times.size()), settled,
                static_cast<long>(times.back()));
    dieNow();
  }
  std::fprintf(stderr, "the log has fewer than %ld frames\n", frames);
  return 2;
}
