// What validate learns by driving the route through the plug-in: section
// beacons in the orders that authors get wrong, each with the warnings the
// drive must give, and the order that works with none.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

std::string exampleText() {
  std::ifstream in(std::string(CABGUARD_SIM_EXAMPLES) + "/section_minimal/section_minimal.json");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example with its beacon list replaced.
std::string withBeacons(const std::string& beacons) {
  std::string text = exampleText();
  const std::size_t from = text.find("\"beacons\": [");
  const std::size_t to = text.find(']', from);
  return text.replace(from, to + 1 - from, "\"beacons\": [" + beacons + "]");
}

const char* const kDriveFindings[] = {"was ignored by the plug-in", "came before any 5002",
                                      "section mode was entered", "braked in emergency",
                                      "stopped the train"};

TEST(RouteDrive, SectionBeaconOrdersGiveTheirWarnings) {
  struct Case {
    const char* what;
    const char* beacons;
    std::vector<std::string> says;  // each in a warning line; no other drive finding
  };
  const Case cases[] = {
      {"as placed in the example",
       R"({"position": 5, "type": 5001}, {"position": 6, "type": 5002, "distance": 500},
          {"position": 7, "type": 5102, "distance": 1200},
          {"position": 8, "type": 5100, "authority": 3000})",
       {}},
      {"the 5002 after the 5102",
       R"({"position": 5, "type": 5001}, {"position": 6, "type": 5102, "distance": 1200},
          {"position": 7, "type": 5002, "distance": 500},
          {"position": 8, "type": 5100, "authority": 3000})",
       {"/route/beacons/1: warning: the type 5102 beacon at 6.0 m came before any 5002",
        "the plug-in's brake stopped the train at 16"}},
      {"the 5001 placed last",
       R"({"position": 5, "type": 5002, "distance": 500},
          {"position": 6, "type": 5102, "distance": 1200},
          {"position": 7, "type": 5100, "authority": 3000}, {"position": 8, "type": 5001})",
       {"/route/beacons/1: warning: the type 5102 beacon at 6.0 m was ignored by the plug-in: the "
        "train was moving",
        "/route/beacons/2: warning: the type 5100 beacon at 7.0 m was ignored by the plug-in: the "
        "train was moving",
        "/driver/events/0: warning: section mode was entered at 10.", "with no authority",
        "braked in emergency at 10."}},
      {"a second 5001 disarms before the authority",
       R"({"position": 4, "type": 5001}, {"position": 5, "type": 5002, "distance": 500},
          {"position": 6, "type": 5102, "distance": 1200}, {"position": 7, "type": 5001},
          {"position": 8, "type": 5100, "authority": 3000})",
       {"/route/beacons/3: warning: the type 5001 beacon at 7.0 m turns section arming off",
        "/route/beacons/4: warning: the type 5100 beacon at 8.0 m was ignored by the plug-in",
        "section mode was entered at 10.0 m with no authority", "braked in emergency at 10."}},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    const auto file = dir.write("section.json", withBeacons(c.beacons));
    const test::CliResult result = test::cli({"validate", file.string()});
    for (const std::string& s : c.says)
      EXPECT_NE(result.out.find(s), std::string::npos) << c.what << ": " << s << "\n" << result.out;
    // Every drive finding is one the case expects.
    for (const char* finding : kDriveFindings) {
      const bool expected = std::any_of(c.says.begin(), c.says.end(), [&](const std::string& s) {
        return s.find(finding) != std::string::npos;
      });
      if (!expected) {
        EXPECT_EQ(result.out.find(finding), std::string::npos) << c.what << "\n" << result.out;
      }
    }
  }
}

// Pattern beacons each advance every target by the last frame's run: three
// beacons in one frame move the stop point by two frames' run more.
TEST(RouteDrive, ManyPatternBeaconsInOneFrameMoveATarget) {
  const std::string route = R"("signals": [{"position": 900, "aspect": 0}],
      "beacons": [{"position": 100, "type": 3},
                  {"position": 200, "type": 16}, {"position": 200, "type": 16},
                  {"position": 200, "type": 16}])";
  test::ScratchDir dir;
  const auto file = dir.write(
      "many.json",
      test::scenarioText("", route, R"("profile": [{"from": 0, "speed": 60}])", R"("time": 60)"));
  const test::CliResult result = test::cli({"validate", file.string()});
  // The second beacon of the frame is the first to move it too far, and
  // the target is named once.
  const std::size_t at = result.out.find(
      "/route/beacons/2: warning: the type 16 beacon at 200.0 m moves the pattern target of slot "
      "0 (0 km/h");
  EXPECT_NE(at, std::string::npos) << result.out;
  const std::string moves = "moves the pattern target";
  EXPECT_EQ(result.out.find(moves, result.out.find(moves) + moves.size()), std::string::npos)
      << result.out;
}

TEST(RouteDrive, IgnoredPatternBeaconsSayWhy) {
  // The driver puts the reverser to backward at 50 m; the train runs on.
  const std::string route = R"("beacons": [{"position": 60, "type": 6, "limit": 45, "at": 300}])";
  test::ScratchDir dir;
  const auto file =
      dir.write("backward.json", test::scenarioText("", route,
                                                    R"("profile": [{"from": 0, "speed": 30}],
                            "events": [{"position": 50, "reverser": -1}])",
                                                    R"("time": 60)"));
  const test::CliResult result = test::cli({"validate", file.string()});
  EXPECT_NE(result.out.find("/route/beacons/0: warning: the type 6 beacon at 60.0 m was ignored "
                            "by the plug-in: the reverser was at -1"),
            std::string::npos)
      << result.out;
}

// In neutral, a train that coasts forward past a beacon takes it.
TEST(RouteDrive, ABeaconPassedCoastingInNeutralIsTaken) {
  const std::string route = R"("beacons": [{"position": 60, "type": 6, "limit": 45, "at": 300}])";
  test::ScratchDir dir;
  const auto file =
      dir.write("neutral.json", test::scenarioText("", route,
                                                   R"("profile": [{"from": 0, "speed": 30}],
                            "events": [{"position": 50, "reverser": 0}])",
                                                   R"("time": 60)"));
  const test::CliResult result = test::cli({"validate", file.string()});
  EXPECT_EQ(result.out.find("was ignored"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace cabguard::sim

namespace cabguard::sim {
namespace {

// The checks use the settings the drive used: the scenario's own settings
// over the files, as run lays them.
TEST(RouteDrive, ChecksUseTheScenariosInlineSettings) {
  test::ScratchDir dir;
  dir.write("TOVRIK.ini", "[MaxSpd]\nSpeed=90\n");
  const auto file =
      dir.write("inline.json",
                test::scenarioText("", "", "", "",
                                   R"("settings": {"TOVRIK.ini": {"MaxSpd": {"Speed": "60"}}},)"));
  const test::CliResult result = test::cli({"validate", file.string()});
  EXPECT_NE(result.out.find("pattern curves: line speed 60 km/h"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace cabguard::sim
