// Which files the settings reader reads, and how often: only regular files,
// each once per Initialize.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "plugin/settings_file.h"
#include "rig.h"
#include "settings/profile_file.h"

namespace cabguard::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTovrik = "[MaxSpd]\nSpeed=60\n";
constexpr const char* kZemka = "[SetSpec]\nMaxSpd=80\n";

// Initialize must come back at once, whatever lies under the file's name. A
// reader that opened the FIFO would wait for a writer or for the end of the
// data; after a grace period the test lets it go (release) and fails.
template <typename Release>
void initializeWithoutBlocking(Rig& rig, const char* what, Release release) {
  auto done = std::async(std::launch::async, [&rig] { rig.initialize(); });
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "Initialize blocked: " << what;
    release();
    done.wait();
  }
}

TEST(SettingsFileKinds, AFifoCountsAsMissing) {
  const struct {
    const char* what;
    bool zemka;   // which of the two names the FIFO takes; the other file is read as usual
    bool writer;  // a writer holds the FIFO open, with settings in it
  } cases[] = {
      {"FIFO as ZEMKA.ini", true, false},
      {"FIFO as TOVRIK.ini", false, false},
      {"FIFO with settings in it as ZEMKA.ini", true, true},
      {"FIFO with settings in it as TOVRIK.ini", false, true},
  };
  for (const auto& c : cases) {
    RigOptions options;
    options.initialize = false;
    Rig rig(options);
    const fs::path fifo = rig.dir().path() / (c.zemka ? "ZEMKA.ini" : "TOVRIK.ini");
    rig.dir().write(c.zemka ? "TOVRIK.ini" : "ZEMKA.ini", c.zemka ? kTovrik : kZemka);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << c.what;
    int writer = -1;
    if (c.writer) {
      writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // does not wait for a reader
      ASSERT_GE(writer, 0);
      const std::string text = c.zemka ? "[SetSpec]\nMaxSpd=33\n" : "[MaxSpd]\nSpeed=33\n";
      ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    initializeWithoutBlocking(rig, c.what, [&] {
      if (writer >= 0) {
        ::close(writer);
        writer = -1;
      } else {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    });
    if (writer >= 0) ::close(writer);
    if (c.zemka) {
      EXPECT_EQ(rig.c().maxSpd, 100.0) << c.what;
      EXPECT_EQ(rig.c().patternSpeed, 60.0) << c.what << ": the other file is still read";
    } else {
      EXPECT_EQ(rig.c().patternSpeed, 120.0) << c.what;
      EXPECT_EQ(rig.c().maxSpd, 80.0) << c.what << ": the other file is still read";
    }
  }
}

TEST(SettingsFileKinds, OnlyRegularFilesAreLoaded) {
  TempDir dir;
  dir.write("file.ini", kZemka);
  fs::create_directory(dir.path() / "folder.ini");
  fs::create_symlink(dir.path() / "file.ini", dir.path() / "link.ini");
  fs::create_symlink("/dev/zero", dir.path() / "device.ini");
  const struct {
    const char* name;
    bool loaded;
  } cases[] = {{"file.ini", true},
               {"link.ini", true},
               {"folder.ini", false},
               {"device.ini", false},
               {"absent.ini", false}};
  for (const auto& c : cases) {
    std::string contents = "stale";
    EXPECT_EQ(platform::loadRegularFile((dir.path() / c.name).c_str(), contents), c.loaded)
        << c.name;
    EXPECT_EQ(contents, c.loaded ? kZemka : "") << c.name;
  }
}

// Every load through the platform's reader, by path.
std::map<std::string, int>& loads() {
  static std::map<std::string, int> counts;
  return counts;
}

bool countingLoad(const char* path, std::string& contents) {
  ++loads()[fs::path(path).filename().string()];
  return platform::loadRegularFile(path, contents);
}

TEST(SettingsFileKinds, EachFileIsReadOncePerInitialize) {
  Rig rig(files(kZemka, kTovrik));
  const FileProfileSource source(countingLoad);
  loads().clear();
  rig.boundary().initialize(source);
  EXPECT_EQ(rig.c().maxSpd, 80.0);
  EXPECT_EQ(rig.c().patternSpeed, 60.0);
  EXPECT_EQ(loads(), (std::map<std::string, int>{{"TOVRIK.ini", 1}, {"ZEMKA.ini", 1}}));
  rig.dir().write("TOVRIK.ini", "[MaxSpd]\nSpeed=70\n");
  rig.boundary().initialize(source);
  EXPECT_EQ(rig.c().patternSpeed, 70.0) << "the next Initialize reads the file anew";
  EXPECT_EQ(loads(), (std::map<std::string, int>{{"TOVRIK.ini", 2}, {"ZEMKA.ini", 2}}));
}

}  // namespace
}  // namespace cabguard::test
