// The built libcabguard.so as a host loads it: a copy in a folder of its own
// with settings files beside it, loaded through the host kit, the sixteen
// functions resolved by name. Also the bounds of the settings paths.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "loaded_library.h"
#include "plugin/boundary.h"
#include "plugin/exports.h"
#include "plugin_library.h"
#include "rig.h"

namespace cabguard::test {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kExports = {
    "Load",     "Dispose",   "GetPluginVersion", "SetVehicleSpec", "Initialize", "Elapse",
    "SetPower", "SetBrake",  "SetReverser",      "KeyDown",        "KeyUp",      "HornBlow",
    "DoorOpen", "DoorClose", "SetSignal",        "SetBeaconData"};

TEST(Library, ExportsExactlyTheSixteenFunctions) {
  const std::string command = std::string("nm -D --defined-only ") + CABGUARD_SO_PATH;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    char type = 0;
    std::array<char, 256> name{};
    if (std::sscanf(line.data(), "%*s %c %255s", &type, name.data()) == 2)
      names.insert(name.data());
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(names, kExports);
}

// Works in another folder for the lifetime of the object.
class WorkIn {
 public:
  explicit WorkIn(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~WorkIn() { fs::current_path(previous_); }
  WorkIn(const WorkIn&) = delete;
  WorkIn& operator=(const WorkIn&) = delete;

 private:
  fs::path previous_;
};

struct SettingsCase {
  const char* name;
  const char* what;
  std::optional<std::string> besideLibrary;  // TOVRIK.ini next to the copy
  std::optional<std::string> inWorkDir;      // TOVRIK.ini in the working folder
  bool relativeLoad;                         // loaded by a path relative to the work folder
  bool expectServiceBrake;                   // at 70 km/h: line speed below 70
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.what;
}

class LibrarySettings : public ::testing::TestWithParam<SettingsCase> {};

// The line speed of TOVRIK.ini [MaxSpd] Speed is supervised from the first
// frames in pattern mode: at 70 km/h, 60 brings the full service brake within
// a few frames while the default 120 lets the driver's notches pass. So the
// handles show which file the library has read.
TEST_P(LibrarySettings, AreReadBesideTheLibraryNotInTheWorkingFolder) {
  const SettingsCase& c = GetParam();
  TempDir root;
  const fs::path plug = root.path() / "plug";
  const fs::path work = root.path() / "work";
  fs::create_directories(plug);
  fs::create_directories(work);
  fs::copy_file(CABGUARD_SO_PATH, plug / "libcabguard.so");
  if (c.besideLibrary) root.write("plug/TOVRIK.ini", *c.besideLibrary);
  if (c.inWorkDir) root.write("work/TOVRIK.ini", *c.inWorkDir);

  std::optional<WorkIn> atLoad;
  if (c.relativeLoad) atLoad.emplace(root.path());
  std::string error;
  // Every one of the sixteen exports resolves by its plain name, or nothing
  // loads.
  const std::unique_ptr<host::PluginLibrary> lib = host::PluginLibrary::openFile(
      c.relativeLoad ? "./plug/libcabguard.so" : (plug / "libcabguard.so").string(), error);
  atLoad.reset();
  ASSERT_NE(lib, nullptr) << error;
  WorkIn elsewhere(work);
  const host::PluginExports& e = lib->exports();

  EXPECT_EQ(e.getPluginVersion(), 131072);
  e.load();
  e.setVehicleSpec(VehicleSpec{8, 0, 0, 0, 0});
  e.initialize(0);
  e.setReverser(1);
  e.setPower(3);
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
  Handles out{};
  for (int i = 1; i <= 10; ++i) {
    VehicleState state{};
    state.speed = 70.0F;
    state.timeMs = i * 100;
    out = e.elapse(state, panel.data(), sound.data());
  }
  if (c.expectServiceBrake) {
    EXPECT_EQ(out.brake, 8) << c.what;
    EXPECT_EQ(out.power, 0) << c.what;
  } else {
    EXPECT_EQ(out.brake, 0) << c.what;
    EXPECT_EQ(out.power, 3) << c.what;
  }
  EXPECT_EQ(out.reverser, 1);
  e.dispose();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibrarySettings,
    ::testing::Values(SettingsCase{"BesideLibrary", "beside the library", "[MaxSpd]\nSpeed=60\n",
                                   "[MaxSpd]\nSpeed=200\n", false, true},
                      SettingsCase{"OnlyInWorkingFolder", "only in the working folder",
                                   std::nullopt, "[MaxSpd]\nSpeed=60\n", false, false},
                      SettingsCase{"RelativeLoad",
                                   "loaded by a relative path, then the host works elsewhere",
                                   "[MaxSpd]\nSpeed=60\n", std::nullopt, true, true}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// Directory lengths around the 260-byte buffers: "TOVRIK.ini" is the longer
// name, so a directory of 249 characters is the longest that fits; one more
// and both paths stay empty, rather than one file read and the other not.
TEST(LibraryPaths, FitTheirBuffersOrStayEmpty) {
  struct Case {
    std::size_t dirLength;
    bool fits;
  };
  for (const Case c :
       {Case{1, true}, Case{249, true}, Case{250, false}, Case{259, false}, Case{1000, false}}) {
    std::string dir(c.dirLength - 1, 'd');
    dir += '/';
    const auto b = std::make_unique<Boundary>();
    b->setLibraryDirectory(dir.c_str());
    const std::string zemka = b->mainSettingsPath.data();
    const std::string tovrik = b->patternSettingsPath.data();
    if (c.fits) {
      EXPECT_EQ(zemka, dir + "ZEMKA.ini") << c.dirLength;
      EXPECT_EQ(tovrik, dir + "TOVRIK.ini") << c.dirLength;
    } else {
      EXPECT_EQ(zemka, "") << c.dirLength;
      EXPECT_EQ(tovrik, "") << c.dirLength;
    }
    EXPECT_EQ(b->mainSettingsPath.back(), '\0');
    EXPECT_EQ(b->patternSettingsPath.back(), '\0');
  }
}

}  // namespace
}  // namespace cabguard::test
