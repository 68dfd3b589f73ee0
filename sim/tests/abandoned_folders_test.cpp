// The folders of killed runs are removed at the next start, and nothing
// else: not a living run's, not a link, not a file, not another tool's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "abandoned_folders.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;

// A process id that surely runs no more: a child that has ended and been
// waited for.
unsigned long endedProcess() {
  // The child leaves through _exit, which skips exit handlers and buffered output copied from the
  // parent. Until waitpid collects it, an ended child keeps its process id and would still count
  // as existing.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<unsigned long>(child);
}

TEST(AbandonedFolders, OnlyTheFoldersOfEndedRunsGo) {
  test::ScratchDir dir;
  const fs::path base = dir.path();
  const std::string dead = std::to_string(endedProcess());
  // The parent is a running process other than this test, so keeping its folder cannot rest on the
  // caller recognising its own id.
  const std::string living = std::to_string(getppid());
  const fs::path target = base / "elsewhere";
  fs::create_directories(target);
  std::ofstream(target / "keep.txt") << "kept";

  const fs::path abandoned = base / ("cabguard-sim-" + dead + "-a1B2c3");
  fs::create_directories(abandoned / "inner");
  std::ofstream(abandoned / "cabguard.dll") << "x";
  // Removal must delete this link without following it; keep.txt, checked below, would be lost
  // otherwise.
  fs::create_directory_symlink(target, abandoned / "link");
  // Each name breaks the form of prefix, process id and ending: no number, another prefix, an
  // empty number, a leading zero, eleven digits.
  const char* kept[] = {"cabguard-sim-test-a1B2c3", "cabguard-sweep-1-a1B2c3",
                        "cabguard-sim--a1B2c3", "cabguard-sim-0123-a1B2c3",
                        "cabguard-sim-12345678901-a1B2c3"};
  for (const char* name : kept)
    fs::create_directory(base / name);
  fs::create_directory(base / ("cabguard-sim-" + living + "-a1B2c3"));
  // The ending must have exactly six characters; these two have five and seven.
  fs::create_directory(base / ("cabguard-sim-" + dead + "-a1B2c"));
  fs::create_directory(base / ("cabguard-sim-" + dead + "-a1B2c3d"));
  std::ofstream(base / ("cabguard-sim-" + dead + "-file00")) << "a file";
  fs::create_directory_symlink(target, base / ("cabguard-sim-" + dead + "-link00"));

  EXPECT_EQ(removeAbandonedFolders(base, "cabguard-sim"), 1);
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(target / "keep.txt"));
  for (const char* name : kept)
    EXPECT_TRUE(fs::is_directory(base / name)) << name;
  for (const std::string& name :
       {"cabguard-sim-" + living + "-a1B2c3", "cabguard-sim-" + dead + "-a1B2c",
        "cabguard-sim-" + dead + "-a1B2c3d", "cabguard-sim-" + dead + "-file00",
        "cabguard-sim-" + dead + "-link00"}) {
    // symlink_status looks at the entry itself, where a plain exists would follow the link and
    // answer for its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(base / name))) << name;
  }
}

TEST(AbandonedFolders, ARunNamesItsFolderWithItsProcess) {
  const std::string prefix = ownFolderPrefix("cabguard-sim");
  EXPECT_EQ(folderProcessId(prefix + "Xy12z9", "cabguard-sim"),
            static_cast<unsigned long>(getpid()));
}

}  // namespace
}  // namespace cabguard::sim
