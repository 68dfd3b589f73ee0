// A recorded frame allocates nothing once the recorder has started: the
// lines are formatted on the stack and gathered in the fixed buffer.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "alloc_counter.h"
#include "plugin_library.h"

namespace cabguard::rec {
namespace {

namespace fs = std::filesystem;

TEST(RecorderAllocations, NonePerFrameOnceStarted) {
  std::string pattern = (fs::temp_directory_path() / "cabguard-rec-alloc-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  fs::copy_file(CABGUARD_RECORDER, dir / "libcabguard-rec.so");
  fs::copy_file(CABGUARD_PLUGIN, dir / "libcabguard.so");
  {
    std::string error;
    auto library = host::PluginLibrary::openFile((dir / "libcabguard-rec.so").string(), error);
    ASSERT_NE(library, nullptr) << error;
    const host::PluginExports& e = library->exports();
    std::array<std::int32_t, 256> panel{};
    std::array<std::int32_t, 32> sound{};
    VehicleState vs{};
    std::size_t atStart = 0;
    {
      // The counter sees the recorder's allocations: starting makes some.
      const test::AllocationCount count;
      e.load();
      atStart = count.allocations();
    }
    EXPECT_GT(atStart, 0u);
    e.setVehicleSpec({8, 3, 0, 1, 6});
    e.initialize(0);
    e.setReverser(1);
    e.setPower(4);
    std::size_t perFrames = 0;
    {
      const test::AllocationCount count;
      // More than one buffer's worth, so that writing it out is measured.
      for (int frame = 1; frame <= 5000; ++frame) {
        vs.timeMs = frame * 16;
        vs.speed = static_cast<float>(frame % 900) / 10.0f;
        vs.location += 0.25;
        e.setBrake(frame % 3);
        e.elapse(vs, panel.data(), sound.data());
      }
      perFrames = count.allocations();
    }
    EXPECT_EQ(perFrames, 0u);
    e.dispose();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace cabguard::rec
