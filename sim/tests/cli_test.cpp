// The command line's conventions: --version, mistakes named with the nearest
// known command or option, and "-" for a scenario on standard input.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "cabguard_version.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

TEST(CommandLine, VersionIsTheProjectsVersion) {
  const auto result = test::cli({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("cabguard-sim ") + CABGUARD_VERSION_TEXT + "\n");
}

TEST(CommandLine, MistakesAreNamedWithTheNearestKnownName) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"foo"},
       "unknown command 'foo'; the commands are run, sweep, audit, validate, settings, report, encode, "
       "decode"},
      {{"reprot", "x.log"}, "unknown command 'reprot' (did you mean 'report'?)"},
      {{"report", "x.log", "--ouptut", "x.html"},
       "report: unknown option '--ouptut' (did you mean '--output'?)"},
      {{"valdiate", "x.json"}, "unknown command 'valdiate' (did you mean 'validate'?)"},
      {{"run", "x.json", "--trac", "t.csv"},
       "run: unknown option '--trac' (did you mean '--trace'?)"},
      {{"run", "x.json", "--output-dri=o"},
       "run: unknown option '--output-dri' (did you mean '--output-dir'?)"},
      {{"encode", "6", "--limt", "45"},
       "encode: unknown option '--limt' (did you mean '--limit'?)"},
      {{"--verison"}, "unknown option '--verison' (did you mean '--version'?)"},
      {{"run", "x.json", "--zzzzzz"}, "run: unknown option '--zzzzzz'\n"},
  };
  for (const Case& c : cases) {
    const auto result = test::cli(c.args);
    EXPECT_EQ(result.status, 2) << c.says;
    EXPECT_NE(result.err.find("cabguard-sim: " + c.says), std::string::npos) << c.says << "\n"
                                                                             << result.err;
  }
}

class StandardInput {
 public:
  explicit StandardInput(const std::string& text) : in_(text), old_(std::cin.rdbuf(in_.rdbuf())) {}
  ~StandardInput() { std::cin.rdbuf(old_); }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  std::istringstream in_;
  std::streambuf* old_;
};

TEST(CommandLine, ADashReadsTheScenarioFromStandardInput) {
  test::ScratchDir dir;
  {
    StandardInput in(test::scenarioText());
    const auto result = test::cli({"run", "-", "--quiet", "--output-dir", dir.path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "stdin.csv"));
  {
    StandardInput in("{\"vehicle\": 1}");
    const auto result = test::cli({"validate", "-"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("<stdin>: /vehicle: expected an object"), std::string::npos)
        << result.out;
  }
}

}  // namespace
}  // namespace cabguard::sim
