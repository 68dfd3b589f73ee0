// The plain reading of the settings files (oracle/plain_settings.h), which
// the settings fuzzer holds the plug-in's reader against, agrees with the
// plug-in on the settings cases that the Windows build is compared on, so
// it reads the files as the Windows build does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "oracle/plain_settings.h"
#include "plugin/boundary.h"
#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace cabguard::test {
namespace {

std::optional<std::string> contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PlainSettings, AgreesWithThePluginOnTheCasesComparedWithWindows) {
  // The cases within the plain reading's files: no quotes, byte-order marks,
  // NUL bytes, repeated sections, lone CRs or base prefixes.
  for (const char* name : {"cut", "empty", "full", "integers_3", "missing", "numbers", "numbers_2",
                           "spd5k_zero", "unusable_1", "unusable_2", "unusable_3",
                           "wrong_section"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path dir = std::filesystem::path(CABGUARD_SETTINGS_CASES) / name;
    const auto zemka = contentsOf(dir / "ZEMKA.ini");
    const auto tovrik = contentsOf(dir / "TOVRIK.ini");
    const oracle::PlainSettings want = oracle::readPlainSettings(zemka, tovrik);

    Boundary b;
    b.setLibraryDirectory((dir.string() + "/").c_str());
    b.initialize(FileProfileSource(platform::loadRegularFile));
    const Controller& c = b.controller;
    EXPECT_EQ(c.maxSpd, want.maxSpd);
    EXPECT_EQ(c.decelerationB7, want.decelerationB7);
    EXPECT_EQ(c.decelerationEB, want.decelerationEB);
    EXPECT_EQ(c.rTimeB4, want.rTimeB4);
    EXPECT_EQ(c.rTimeB5, want.rTimeB5);
    EXPECT_EQ(c.rTimeB6, want.rTimeB6);
    EXPECT_EQ(c.rTimeB7, want.rTimeB7);
    EXPECT_EQ(c.rTimeEB, want.rTimeEB);
    EXPECT_EQ(c.secNum, want.secNum);
    EXPECT_EQ(c.stpSecNum, want.stpSecNum);
    EXPECT_EQ(c.crssNum, want.crssNum);
    EXPECT_EQ(b.spd5k, want.spd5k);
    EXPECT_EQ(c.patternSpeed, want.patternSpeed);
    EXPECT_EQ(c.patternDeceleration, want.patternDeceleration);
    EXPECT_EQ(c.patternRTime, want.patternRTime);
  }
}

}  // namespace
}  // namespace cabguard::test
