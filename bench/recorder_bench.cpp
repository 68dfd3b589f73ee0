// Cost of recording: one Elapse through cabguard-rec (which forwards it to
// the plug-in and writes the call and its results into its buffer, and the
// buffer to the log when full) against the same Elapse made on the plug-in
// directly. The time per frame includes the writes of the full buffer; the
// log's growth per frame shows as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "plugin_library.h"

namespace cabguard::bench {
namespace {

namespace fs = std::filesystem;

// A frame is 1/60 s; about 55 minutes of driving, so that the log stays
// near 10 MB however fast the machine.
constexpr int kFrames = 200000;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "cabguard-rec-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void drive(benchmark::State& state, bool recorded) {
  Folder dir;
  fs::copy_file(CABGUARD_SO_PATH, dir.path() / "libcabguard.so");
  if (recorded) fs::copy_file(CABGUARD_REC_SO_PATH, dir.path() / "libcabguard-rec.so");
  std::string error;
  auto library = host::PluginLibrary::openFile(
      (dir.path() / (recorded ? "libcabguard-rec.so" : "libcabguard.so")).string(), error);
  if (library == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const host::PluginExports& e = library->exports();
  e.load();
  e.getPluginVersion();
  e.setVehicleSpec({8, 3, 0, 1, 6});
  e.initialize(0);
  e.setReverser(1);
  e.setPower(4);
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  VehicleState vs{};
  std::int64_t frame = 0;
  for ([[maybe_unused]] auto _ : state) {
    ++frame;
    vs.timeMs = static_cast<std::int32_t>(frame * 1000 / 60);
    // Speed that drifts, so that the displays change now and then.
    vs.speed = static_cast<float>(60.0 + 10.0 * std::sin(static_cast<double>(frame) / 600.0));
    vs.location += static_cast<double>(vs.speed) / 216.0;
    benchmark::DoNotOptimize(e.elapse(vs, panel.data(), sound.data()));
  }
  e.dispose();
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(dir.path() / "cabguard-logs", ec))
    bytes += f.file_size();
  state.counters["log_bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frame);
}

void BM_DirectElapse(benchmark::State& state) {
  drive(state, false);
}
BENCHMARK(BM_DirectElapse)->Iterations(kFrames);

void BM_RecorderElapse(benchmark::State& state) {
  drive(state, true);
}
BENCHMARK(BM_RecorderElapse)->Iterations(kFrames);

}  // namespace
}  // namespace cabguard::bench

BENCHMARK_MAIN();
