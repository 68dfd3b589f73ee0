// The command line's conventions: --version, mistakes named with the nearest
// known command or option, and "-" for a scenario on standard input.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "cabguard_version.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

TEST(CommandLine, VersionIsTheProjectsVersion) {
  const auto result = test::cli({"--version"});
  EXPECT_EQ(result.status, 0);
  // Compared whole, newline included, so nothing else may be printed to standard output.
  EXPECT_EQ(result.out, std::string("cabguard-sim ") + CABGUARD_VERSION_TEXT + "\n");
}

TEST(CommandLine, MistakesAreNamedWithTheNearestKnownName) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // A name close to a known one gets a suggestion, while 'foo' gets the list of commands instead.
  // An option written with "=" is named without its value. The last case ends in a newline
  // straight after the name, which proves that nothing is suggested when no option is near.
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
    // A missing scenario also gives status 2, so the message below is what shows that the name was
    // refused.
    EXPECT_EQ(result.status, 2) << c.says;
    EXPECT_NE(result.err.find("cabguard-sim: " + c.says), std::string::npos) << c.says << "\n"
                                                                             << result.err;
  }
}

// 0 success, 1 could not finish, 2 bad input or usage, 3 FAIL or problems
// found: the count of problems is printed, never returned.
TEST(CommandLine, EachExitStatusMeansOneThing) {
  test::ScratchDir dir;
  const std::string d = dir.path().string();
  // Eight notches, so that the vehicle draws no warning.
  const auto clean = dir.write("clean.json", test::scenarioText(R"("brake_notches": 8, "brake_decelerations": [1, 1, 2, 2, 3, 3, 4, 4],
        "emergency_deceleration": 5, "power_accelerations": [1.5])")).string();
  // Two things are wrong here, a vehicle that is no object and the key "colour", yet the table
  // expects 3: the status does not follow the count.
  const auto broken = dir.write("broken.json", "{\"vehicle\": 1, \"colour\": 2}").string();
  const std::string faulty = d + "/faulty";
  std::filesystem::create_directories(faulty);
  // One key without a value and one misspelt. The unnamed stream closes at the end of this
  // statement, so the file is complete before any command reads it.
  std::ofstream(faulty + "/ZEMKA.ini") << "[SetSpec]\nDecelerationB7=\nDeceleratonEB=4\n";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // What separates 2 from 3 is whether the input could be read: a missing file or folder gives 2,
  // a file that was read and has problems gives 3. A folder without settings files, such as d, is
  // no problem and gives 0.
  const Case cases[] = {
      {{"validate", clean}, 0},
      {{"validate", broken}, 3},
      {{"validate", d + "/missing.json"}, 2},
      {{"validate", clean, "--zemka", d + "/missing.ini"}, 2},
      {{"validate", clean, "--settings-dir", faulty}, 3},
      {{"settings", "--settings-dir", d}, 0},
      {{"settings", "--settings-dir", faulty}, 3},
      {{"settings", "--zemka", d + "/missing.ini"}, 2},
      {{"settings", "--settings-dir", d + "/missing"}, 2},
      {{"decode", "6", "600045"}, 0},
      {{"encode", "5007", "--start", "12345"}, 2},
  };
  for (const Case& c : cases) {
    const auto result = test::cli(c.args);
    std::string line;
    for (const std::string& a : c.args)
      line += a + " ";
    EXPECT_EQ(result.status, c.status) << line << "\n" << result.out << result.err;
  }
  for (const char* command : {"run", "sweep", "validate", "settings", "report", "encode"}) {
    const auto help = test::cli({command, "--help"});
    EXPECT_NE(help.out.find("Exit status (every command):\n  0  success"), std::string::npos)
        << command;
    EXPECT_NE(help.out.find("  3  FAIL"), std::string::npos) << command;
  }
}

// Puts a text in place of standard input for as long as the object lives. The commands run in this
// process, so they read it through std::cin.
class StandardInput {
 public:
  // in_ must stay declared before old_: members are built in that order, and old_'s initializer
  // already uses in_'s buffer. Setting the buffer also clears std::cin's state, so an end of file
  // reached earlier does not carry over.
  explicit StandardInput(const std::string& text) : in_(text), old_(std::cin.rdbuf(in_.rdbuf())) {}
  // Runs before in_ is destroyed, so std::cin is never left with a buffer that is gone.
  ~StandardInput() { std::cin.rdbuf(old_); }
  // A copy would put the old buffer back a second time, perhaps while another text is in use.
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  std::istringstream in_;
  std::streambuf* old_;
};

TEST(CommandLine, ADashReadsTheScenarioFromStandardInput) {
  test::ScratchDir dir;
  {
    // The braces end the replacement before the next one begins; the assertion's early return
    // restores std::cin too.
    StandardInput in(test::scenarioText());
    const auto result = test::cli({"run", "-", "--quiet", "--output-dir", dir.path().string()});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  // With no file name to take, the outputs are named "stdin".
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "stdin.csv"));
  {
    StandardInput in("{\"vehicle\": 1}");
    const auto result = test::cli({"validate", "-"});
    EXPECT_NE(result.status, 0);
    // Problems are reported under <stdin> where a file's path would stand.
    EXPECT_NE(result.out.find("<stdin>: /vehicle: expected an object"), std::string::npos)
        << result.out;
  }
}

}  // namespace
}  // namespace cabguard::sim
