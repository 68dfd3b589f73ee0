/*
 * Checks how the plug-in library is found, loaded and driven, using the real library and a partial
 * one whose folders come in as macros. The loader tests compare paths, error texts and the
 * version; the folder tests follow a private copy from creation to removal. The executor tests
 * send text lines through parseCallLine into a Call, execute it, and compare the words of the
 * output line with the executor's own arrays. Load, SetVehicleSpec, Initialize and SetBrake are
 * sent before the first Elapse, in that order.
 */
#include "plugin_library.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cabguard_version.h"
#include "call_executor.h"
#include "plugin_folder.h"

namespace cabguard::host {
namespace {

// Splits on runs of white space, so a doubled or trailing space in an output line goes unnoticed
// by the tests using it.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

TEST(PluginLibrary, PathAddsOneSeparator) {
  EXPECT_EQ(pluginPath("/a/b"), "/a/b/libcabguard.so");
  EXPECT_EQ(pluginPath("/a/b/"), "/a/b/libcabguard.so");
  EXPECT_EQ(pluginPath(""), "libcabguard.so");
}

TEST(PluginLibrary, ErrorsNameTheFileOrTheMissingExports) {
  std::string error;
  EXPECT_EQ(PluginLibrary::open("/nonexistent-dir", error), nullptr);
  EXPECT_NE(error.find("cannot load /nonexistent-dir/libcabguard.so"), std::string::npos) << error;

  // Emptied so that the text of the first failure cannot satisfy the checks on the second.
  error.clear();
  EXPECT_EQ(PluginLibrary::open(CABGUARD_PARTIAL_PLUGIN_DIR, error), nullptr);
  // The partial library exports Load and GetPluginVersion, so the other fourteen names are
  // expected in one message, in this order.
  EXPECT_NE(error.find("does not export Dispose, SetVehicleSpec, Initialize, Elapse, SetPower, "
                       "SetBrake, SetReverser, KeyDown, KeyUp, HornBlow, DoorOpen, DoorClose, "
                       "SetSignal, SetBeaconData"),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find("Load,"), std::string::npos) << error;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so absence has to be tested with fs::exists instead.
std::string contentsOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own with the library and the settings beside it, a file
// laid in or taken out later, and nothing left once the folder is gone.
TEST(PluginFolder, HoldsTheLibraryAndItsFilesUntilDestroyed) {
  namespace fs = std::filesystem;
  PluginSetup setup = PluginSetup::of(pluginPath(CABGUARD_PLUGIN_DIR));
  setup.tovrikText = "[MaxSpd]\nSpeed=60\n";
  std::string error;
  // The third argument is the start of the folder's name; what follows it is left open, so only
  // the prefix is compared below.
  auto folder = PluginFolder::create(setup, error, "cabguard-hostlib-");
  ASSERT_NE(folder, nullptr) << error;
  const fs::path dir = folder->path();
  EXPECT_EQ(dir.filename().string().rfind("cabguard-hostlib-", 0), 0U) << dir;
  EXPECT_TRUE(fs::is_regular_file(dir / pluginFileName()));
  EXPECT_EQ(contentsOf(dir / "TOVRIK.ini"), "[MaxSpd]\nSpeed=60\n");
  // The setup gave no text for this file, so none may appear; setFile adds it later.
  EXPECT_FALSE(fs::exists(dir / "ZEMKA.ini"));
  EXPECT_EQ(folder->exports().getPluginVersion(), 131072);

  ASSERT_TRUE(folder->setFile("ZEMKA.ini", "[SetSpec]\n", error)) << error;
  EXPECT_EQ(contentsOf(dir / "ZEMKA.ini"), "[SetSpec]\n");
  // nullopt removes the file, while a string, as for ZEMKA.ini above, writes it.
  ASSERT_TRUE(folder->setFile("TOVRIK.ini", std::nullopt, error)) << error;
  EXPECT_FALSE(fs::exists(dir / "TOVRIK.ini"));

  // Destroying the object is what deletes the folder, including ZEMKA.ini, which was added after
  // creation.
  folder.reset();
  EXPECT_FALSE(fs::exists(dir));
}

TEST(PluginFolder, NamesTheFileGivenWhenItCannotBeLaidIn) {
  std::string error;
  EXPECT_EQ(PluginFolder::create(PluginSetup::of("/nonexistent/libcabguard.so"), error), nullptr);
  // The message names the source path the caller gave, not a place in the new folder.
  EXPECT_EQ(error, "/nonexistent/libcabguard.so: no such file");
}

// The executor against the real plug-in: the output line is the returned
// handles and exactly the arrays as the plug-in left them.
TEST(CallExecutor, PrintsHandlesAndBothArrays) {
  std::string error;
  // Declared before the executor that uses its exports, so it is destroyed after it.
  const auto library = PluginLibrary::open(CABGUARD_PLUGIN_DIR, error);
  ASSERT_NE(library, nullptr) << error;
  CallExecutor executor(library->exports());
  Call call;
  std::string parseErr;
  for (const char* line : {"Load", "SetVehicleSpec 8 0 0 0 0", "Initialize 0", "SetBrake 9"}) {
    ASSERT_EQ(parseCallLine(line, call, parseErr), LineKind::Call);
    // execute returns true only when the call has an output line: false for these four, true for
    // GetPluginVersion and Elapse below.
    EXPECT_FALSE(executor.execute(call));
  }
  ASSERT_EQ(parseCallLine("GetPluginVersion", call, parseErr), LineKind::Call);
  ASSERT_TRUE(executor.execute(call));
  EXPECT_EQ(executor.output(), "V 131072");

  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(parseCallLine("Elapse 0 0 " + std::to_string(100 * (frame + 1)), call, parseErr),
              LineKind::Call);
    ASSERT_TRUE(executor.execute(call));
    const std::vector<std::string> w = words(executor.output());
    // One word for E, four handles, a bar, the panel, a bar, the sound. So the handles are words 1
    // to 4, the first bar is word 5, the panel starts at 6, and the sound starts at 7 plus the
    // panel size.
    ASSERT_EQ(w.size(), 1U + 4 + 1 + kHostPanelSize + 1 + kHostSoundSize);
    EXPECT_EQ(w[0], "E");
    EXPECT_EQ(w[1], "9");  // the driver's emergency notch passes through
    EXPECT_EQ(w[5], "|");
    EXPECT_EQ(w[6 + kHostPanelSize], "|");
    for (std::size_t i = 0; i < kHostPanelSize; ++i) {
      EXPECT_EQ(w[6 + i], std::to_string(executor.panel()[i])) << "panel " << i;
    }
    for (std::size_t i = 0; i < kHostSoundSize; ++i) {
      EXPECT_EQ(w[7 + kHostPanelSize + i], std::to_string(executor.sound()[i])) << "sound " << i;
    }
    // The last elements are the host's own: the fill shows through.
    EXPECT_EQ(executor.panel()[255], kArrayFill);
    EXPECT_EQ(executor.sound()[31], kArrayFill);
  }
}

// The readable form: each frame lists what it changed, the arrays kept as a
// host keeps them, so that applying the lines in turn to arrays of the fill
// gives the arrays the plug-in left.
TEST(CallExecutor, ListsOnlyWhatEachFrameChanged) {
  std::string error;
  const auto library = PluginLibrary::open(CABGUARD_PLUGIN_DIR, error);
  ASSERT_NE(library, nullptr) << error;
  CallExecutor executor(library->exports(), OutputForm::Changes);
  Call call;
  for (const char* line : {"Load", "SetVehicleSpec 8 0 0 0 0", "Initialize 0", "SetBrake 3"}) {
    ASSERT_EQ(parseCallLine(line, call, error), LineKind::Call);
    executor.execute(call);
  }
  // A reader's copy of the arrays, built from the output lines alone. It starts at the fill value
  // because the first frame's changes are counted from there, and it must persist between frames
  // since an unchanged element is not listed again.
  std::array<std::int32_t, kHostPanelSize> panel{};
  std::array<std::int32_t, kHostSoundSize> sound{};
  panel.fill(kArrayFill);
  sound.fill(kArrayFill);
  std::vector<std::size_t> listed;
  for (int frame = 0; frame < 40; ++frame) {
    // Frames 0 to 19 stand still and 20 to 39 run at 30, so frame 10, checked at the end, lies
    // well inside the standstill.
    const float speed = frame < 20 ? 0.0f : 30.0f;  // the displays change as it starts
    ASSERT_EQ(
        parseCallLine("Elapse 0 " + std::to_string(speed) + " " + std::to_string(100 * (frame + 1)),
                      call, error),
        LineKind::Call);
    ASSERT_TRUE(executor.execute(call));
    const std::vector<std::string> w = words(executor.output());
    // E, four handles and the two bars make seven words even when a frame changed nothing.
    ASSERT_GE(w.size(), 7u);
    EXPECT_EQ(w[0], "E");
    EXPECT_EQ(w[1], "3");
    std::size_t n = 0;
    bool inSound = false;
    // Word 5 is the first bar, so entries start at 6. Each is index=value and belongs to the panel
    // until the second bar switches to the sound; \"12=5\" before that bar sets panel[12] to 5.
    for (std::size_t i = 6; i < w.size(); ++i) {
      if (w[i] == "|") {
        inSound = true;
        continue;
      }
      const std::size_t eq = w[i].find('=');
      ASSERT_NE(eq, std::string::npos) << w[i];
      const std::size_t index = std::stoul(w[i].substr(0, eq));
      (inSound ? sound[index] : panel[index]) = std::stoi(w[i].substr(eq + 1));
      ++n;
    }
    EXPECT_TRUE(inSound) << executor.output();
    listed.push_back(n);
    // The whole arrays are compared, so a change left out of the line fails here just as a wrong
    // value does.
    EXPECT_EQ(panel, executor.panel()) << "frame " << frame;
    EXPECT_EQ(sound, executor.sound()) << "frame " << frame;
  }
  // Everything the plug-in writes at first, far less once it stands still.
  EXPECT_GT(listed[0], 40u);
  EXPECT_LT(listed[10], 10u);
}

TEST(PluginLibrary, CarriesTheProjectsVersion) {
  std::string error;
  const auto library = PluginLibrary::open(CABGUARD_PLUGIN_DIR, error);
  ASSERT_NE(library, nullptr) << error;
  EXPECT_EQ(library->buildVersion(), CABGUARD_VERSION_TEXT);
}

}  // namespace
}  // namespace cabguard::host
