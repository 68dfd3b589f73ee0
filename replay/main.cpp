// cabguard-replay PLUGIN_DIR [LOG]: makes the calls of a call log on the
// plug-in in PLUGIN_DIR and prints one line per Elapse and GetPluginVersion.
// The same source builds the Linux and the Windows program; their outputs for
// one log are identical byte for byte.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "call_executor.h"
#include "call_log.h"
#include "plugin_library.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitMalformed = 2;

int replay(const cabguard::host::PluginExports& exports, std::istream& in, const char* source) {
  cabguard::host::CallExecutor executor(exports);
  cabguard::host::Call call;
  std::string line;
  std::string error;
  long lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    switch (cabguard::host::parseCallLine(line, call, error)) {
      case cabguard::host::LineKind::Empty:
        continue;
      case cabguard::host::LineKind::Malformed:
        std::fflush(stdout);
        std::fprintf(stderr, "cabguard-replay: %s:%ld: %s\n", source, lineNumber, error.c_str());
        return kExitMalformed;
      case cabguard::host::LineKind::Call:
        break;
    }
    if (executor.execute(call)) {
      const std::string& out = executor.output();
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "cabguard-replay: cannot write the output\n");
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Lines end in "\n" on every platform, and a stray Ctrl-Z in a log is data.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: cabguard-replay PLUGIN_DIR [LOG]\n");
    return kExitFailure;
  }
  std::ifstream file;
  const char* source = "<stdin>";
  if (argc == 3) {
    source = argv[2];
    file.open(argv[2], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cabguard-replay: cannot open %s\n", argv[2]);
      return kExitFailure;
    }
  }
  std::string error;
  const auto library = cabguard::host::PluginLibrary::open(argv[1], error);
  if (!library) {
    std::fprintf(stderr, "cabguard-replay: %s\n", error.c_str());
    return kExitFailure;
  }
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  std::istream& in = argc == 3 ? static_cast<std::istream&>(file) : std::cin;
  return replay(library->exports(), in, source);
}
