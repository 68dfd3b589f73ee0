// Outputs never destroy what the user had: targets that are not regular
// files, inputs of the run or another output are refused before anything is
// written; a replaced file keeps its mode; an interrupted run leaves nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;

// Sets up scratch folders holding things the command must not harm, runs it, and compares
// listings, contents, file types and modes with what was there before. The first two tests call
// test::cli, while the interruption test starts the emulator as its own process, because the
// signal that ends the run would otherwise end the test program. Listings are sorted before they
// are compared, so no test depends on the order in which a folder is read.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Outputs, RefusesTargetsThatAreNotNewNamesOrRegularFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;  // after "run SCENARIO"; @ is the scratch folder
    std::string named;               // in the message
    std::string why;
  };
  // Two rows lean on names given elsewhere. "the same path twice" collides with the t.csv trace
  // that the loop adds, and "a derived name twice" with s.svg, the plot name --output-dir derives
  // from s.json.
  const Case cases[] = {
      {"device", {"--trace", "/dev/null"}, "/dev/null", "it is a device"},
      {"fifo", {"--trace", "@/pipe"}, "@/pipe", "it is a FIFO"},
      {"symlink", {"--plot", "@/link.svg"}, "@/link.svg", "it is a symbolic link"},
      {"folder", {"--record", "@/out"}, "@/out", "it is a folder"},
      {"the scenario", {"--trace", "@/s.json"}, "@/s.json", "it is the scenario"},
      {"the scenario by another name",
       {"--record", "@/out/../s.json"},
       "@/out/../s.json",
       "it is the scenario"},
      {"a settings file",
       {"--trace", "@/ZEMKA.ini"},
       "@/ZEMKA.ini",
       "it is the ZEMKA.ini settings file"},
      {"the library",
       {"--trace", defaultLibrary().string()},
       defaultLibrary().string(),
       "it is the plug-in library"},
      {"the same path twice", {"--plot", "@/t.csv"}, "@/t.csv", "it is also the trace"},
      {"a derived name twice",
       {"--output-dir", "@", "--record", "@/s.svg"},
       "@/s.svg",
       "it is also the plot"},
      {"a missing folder", {"--record", "@/none/r.log"}, "@/none/r.log", "there is no folder"},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    const std::string at = dir.path().string();
    // Only a leading @ is replaced, so /dev/null and the library's path pass unchanged. It serves
    // the arguments and the expected message alike, which keeps the two in step.
    const auto expand = [&](std::string s) {
      if (!s.empty() && s[0] == '@') s.replace(0, 1, at);
      return s;
    };
    const auto scenario = dir.write("s.json", test::scenarioText());
    dir.write("ZEMKA.ini", "[SetSpec]\n");
    dir.write("real.svg", "the user's drawing");
    fs::create_directory(dir.path() / "out");
    fs::create_symlink("real.svg", dir.path() / "link.svg");
    ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0644), 0);
    // Taken once everything is in place, so any later difference comes from the command.
    const auto before = sorted(dir.entries());

    std::vector<std::string> args{"run", scenario.string(), "--quiet"};
    for (const std::string& f : c.flags)
      args.push_back(expand(f));
    // A trace beside it shows that nothing at all is written.
    if (std::find(c.flags.begin(), c.flags.end(), "--trace") == c.flags.end() &&
        std::find(c.flags.begin(), c.flags.end(), "--output-dir") == c.flags.end()) {
      args.insert(args.end(), {"--trace", at + "/t.csv"});
    }
    const auto result = test::cli(args);
    EXPECT_EQ(result.status, 2) << c.what;
    EXPECT_NE(result.err.find(expand(c.named) + ": " + c.why), std::string::npos)
        << c.what << ": " << result.err;
    EXPECT_EQ(sorted(dir.entries()), before) << c.what;
    // The listing above names out but does not show what is in it, so it is checked by itself.
    EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << c.what;
    // symlink_status looks at the link itself; status would follow it and report the regular file
    // behind it.
    EXPECT_EQ(fs::symlink_status(dir.path() / "link.svg").type(), fs::file_type::symlink);
    EXPECT_EQ(fs::status(dir.path() / "pipe").type(), fs::file_type::fifo);
    // Writing through link.svg would leave the listing and the link as they were and show only
    // here.
    EXPECT_EQ(contents(dir.path() / "real.svg"), "the user's drawing");
    EXPECT_EQ(contents(scenario), test::scenarioText());
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
  }
}

TEST(Outputs, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  test::ScratchDir dir;
  const auto scenario = dir.write("s.json", test::scenarioText());
  const auto old = dir.write("t.csv", "old");
  fs::permissions(old, fs::perms(0640));
  const mode_t mask = umask(027);
  const auto result = test::cli({"run", scenario.string(), "--quiet", "--trace", old.string(),
                                 "--record", (dir.path() / "r.log").string()});
  // The mask belongs to the whole process, so it is put back before the first check that can leave
  // the test.
  umask(mask);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(contents(old), "old");
  EXPECT_EQ(fs::status(old).permissions(), fs::perms(0640));
  // Mask 027 takes write from the group and everything from others: 0666 becomes 0640.
  EXPECT_EQ(fs::status(dir.path() / "r.log").permissions(), fs::perms(0640));
  // The exact list also shows that no temporary file stays behind after a successful run.
  EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"r.log", "s.json", "t.csv"}));
}

// The emulator as its own process, with its temporary folder in tmp.
pid_t startEmulator(const std::vector<std::string>& args, const fs::path& tmp) {
  std::vector<std::string> all{CABGUARD_SIM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of all, so all must not grow or change from here until
  // the process is started.
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string tmpdir = "TMPDIR=" + tmp.string();
  // The child gets this one variable and inherits nothing else from the test's environment.
  char* envp[] = {tmpdir.data(), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // posix_spawn returns its error number, with 0 for success. A failure becomes -1, which the
  // caller must rule out before using the id with kill or waitpid.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST(Outputs, AnInterruptedRunLeavesNothingBehind) {
  for (int signal : {SIGTERM, SIGINT}) {
    test::ScratchDir dir;
    fs::create_directory(dir.path() / "tmp");
    // Long enough never to end by itself within the test.
    const auto scenario =
        dir.write("long.json", test::scenarioText("", "", "", R"("time": 1000000)"));
    const auto old = dir.write("kept.csv", "the previous trace");
    const pid_t pid = startEmulator(
        {"run", scenario.string(), "--trace", old.string(), "--plot",
         (dir.path() / "p.svg").string(), "--record", (dir.path() / "r.log").string()},
        dir.path() / "tmp");
    ASSERT_GT(pid, 0);
    // Interrupted mid-run, once its files and folder exist.
    for (int i = 0; i < 200 && fs::is_empty(dir.path() / "tmp"); ++i)
      usleep(10000);
    sleep(1);
    EXPECT_FALSE(fs::is_empty(dir.path() / "tmp"));
    // Three entries are the test's own: tmp, long.json and kept.csv. The partial files of trace,
    // plot and record make six.
    EXPECT_EQ(dir.entries().size(), 6u);  // three hidden partial files
    kill(pid, signal);
    int status = 0;
    // The folders may be checked only after the process has ended, since its clearing up happens
    // between the signal and its end.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The process must end by the signal itself; clearing up and then exiting with an ordinary
    // status would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(sorted(dir.entries()), (std::vector<std::string>{"kept.csv", "long.json", "tmp"}));
    // The old trace survives because the new one was still in its partial file when the signal
    // came.
    EXPECT_EQ(contents(old), "the previous trace");
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
  }
}

}  // namespace
}  // namespace cabguard::sim
