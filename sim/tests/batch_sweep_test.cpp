// Batches and sweeps: runs on several threads, each with its own plug-in,
// give what single runs of the same scenarios give.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "inline_settings.h"
#include "plugin_host.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

// A train at speed towards S1 at stop, which the pattern brake curve stops
// short of it; the approach speed and the curve's deceleration vary below.
std::string approach(int speed, const std::string& extra = "") {
  // The stop_before position lies 5 m short of S1, so a run can fail without passing the signal.
  // extra lands just before the closing brace and must be empty or start with a comma.
  return R"({"vehicle": {"brake_notches": 8,
    "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
    "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6]},
    "route": {"signals": [{"position": 1600, "aspect": 0, "label": "S1"}],
              "beacons": [{"position": 1000, "type": 3}]},
    "driver": {"profile": [{"from": 0, "speed": )" +
         std::to_string(speed) + R"(}]},
    "expect": {"stop_before": [1595]},
    "end": {"time": 200, "stopped_for": 5})" +
         extra + "}";
}

// std::getline drops the newline and gives no empty line after a final one, so the size of the
// result is the number of printed lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

TEST(Batch, OneLinePerScenarioAndFailWhenOneFails) {
  test::ScratchDir dir, out;
  std::filesystem::create_directory(dir.path() / "suite");
  dir.write("suite/a_slow.json", approach(40));
  dir.write("suite/b_fast.json", approach(90));
  // Without the beacon the train passes S1 at stop.
  dir.write("suite/c_missed.json",
            R"({"vehicle": {"brake_notches": 2, "brake_decelerations": [1.0, 2.0],
      "emergency_deceleration": 3.0, "power_accelerations": [1.5]},
      "route": {"signals": [{"position": 100, "aspect": 0, "label": "S9"}]},
      "driver": {"profile": [{"from": 0, "speed": 30}]}, "end": {"time": 30}})");
  const auto r = test::cli(
      {"run", (dir.path() / "suite").string(), "-j", "3", "--output-dir", out.path().string()});
  EXPECT_EQ(r.status, kExitFail) << r.err;
  const auto l = lines(r.out);
  // Three scenario lines, the failure detail under the third and the totals make five. The test
  // must stop here on a mismatch, since the checks below index into the vector.
  ASSERT_EQ(l.size(), 5u) << r.out;
  // rfind with position 0 is a prefix test. Ending the prefix at 159 accepts a standing place from
  // 1590 to just under 1600 m on this route. The lines are expected in name order, whichever of
  // the three threads finishes first.
  EXPECT_EQ(l[0].rfind("PASS  a_slow    1 intervention, stands at 159", 0), 0u) << l[0];
  EXPECT_EQ(l[1].rfind("PASS  b_fast    1 intervention, stands at 159", 0), 0u) << l[1];
  EXPECT_EQ(l[2].rfind("FAIL  c_missed  0 interventions, ended at ", 0), 0u) << l[2];
  EXPECT_EQ(l[3].rfind("      FAIL: passed S9 at stop by ", 0), 0u) << l[3];
  EXPECT_EQ(l[4].rfind("3 scenarios: 2 PASS, 1 FAIL", 0), 0u) << l[4];
  auto entries = out.entries();
  std::sort(entries.begin(), entries.end());
  for (const char* name : {"a_slow.csv", "b_fast.csv", "c_missed.csv"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
  }
}

// The good scenario comes first on the command line, so the empty output shows that the bad one is
// found before anything is reported for the good one.
TEST(Batch, ABrokenScenarioRunsNothing) {
  test::ScratchDir dir;
  const auto good = dir.write("good.json", approach(40));
  const auto bad = dir.write("bad.json", "{\"vehicle\": 1}");
  const auto r = test::cli({"run", good.string(), bad.string()});
  EXPECT_EQ(r.status, kExitBadInput);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("bad.json: /vehicle: expected an object"), std::string::npos) << r.err;
}

// The plug-in keeps one state per loaded library: each run must load its own.
TEST(Batch, ConcurrentRunsAreIndependent) {
  std::string error;
  const auto a = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  const auto b = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  ASSERT_TRUE(a && b) << error;
  // Both folders are still held here, so two different function addresses mean two loaded copies;
  // after unloading, an address could be used again.
  EXPECT_NE(a->exports().elapse, b->exports().elapse);

  test::ScratchDir dir;
  std::vector<std::string> args{"run", "-j", "8"};
  const auto single = test::cli({"run", dir.write("one.json", approach(70)).string()});
  for (int i = 0; i < 8; ++i) {
    args.push_back(dir.write("copy" + std::to_string(i) + ".json", approach(70)).string());
  }
  const auto batch = test::cli(args);
  ASSERT_EQ(batch.status, kExitOk) << batch.err;
  const auto stand = single.out.substr(single.out.find("the train stands at"));
  // The text before the figure is 19 characters and a space, hence 20. The rest up to the newline,
  // unit included, must appear in each scenario's line of the batch.
  const auto where = stand.substr(20, stand.find('\n') - 20);
  const auto l = lines(batch.out);
  ASSERT_EQ(l.size(), 9u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(l[static_cast<std::size_t>(i)].find("1 intervention, stands at " + where),
              std::string::npos)
        << l[static_cast<std::size_t>(i)] << " vs " << where;
  }
}

// Each CSV row of a small sweep is what a single run of its values gives.
TEST(Sweep, RowsAgreeWithSingleRuns) {
  test::ScratchDir dir, out;
  // The setting is already present because --vary needs an existing place in the scenario;
  // BadVariesAreBadInput shows that a missing one is refused.
  const std::string settings =
      R"(, "settings": {"TOVRIK.ini": {"SetSpec": {"Deceleration": "3.08"}}})";
  const auto file = dir.write("approach.json", approach(70, settings));
  // TO is included in the range: 50:130:40 gives 50, 90 and 130, and 1.5:2.5:0.5 gives 1.5, 2.0
  // and 2.5, so the sweep has 3 x 3 = 9 runs.
  const auto r = test::cli({"sweep", file.string(), "--vary", "/driver/profile/0/speed=50:130:40",
                            "--vary", "/settings/TOVRIK.ini/SetSpec/Deceleration=1.5:2.5:0.5",
                            "--output-dir", out.path().string(), "-j", "4"});
  ASSERT_EQ(r.status == kExitOk || r.status == kExitFail, true) << r.err;
  std::ifstream csv(out.path() / "approach-sweep.csv");
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header,
            "/driver/profile/0/speed,/settings/TOVRIK.ini/SetSpec/Deceleration,verdict,"
            "top_speed_kmh,interventions,stand_position_m,failures,margin S1 (m),"
            "margin stop_before 1595.0 m (m)");
  int rows = 0;
  for (std::string row; std::getline(csv, row); ++rows) {
    // Splits at commas without regard to quotes. An empty failures field stays as an empty string,
    // so the margins remain at 7 and 8 as long as the failure text holds no comma.
    const auto fields = [&] {
      std::vector<std::string> f;
      std::istringstream in(row);
      for (std::string x; std::getline(in, x, ',');)
        f.push_back(x);
      return f;
    }();
    ASSERT_GE(fields.size(), 9u) << row;
    const int speed = std::stoi(fields[0]);
    const std::string one =
        approach(speed, R"(, "settings": {"TOVRIK.ini": {"SetSpec": {"Deceleration": ")" +
                            fields[1] + "\"}}}");
    test::ScratchDir single;
    const auto s = test::cli({"run", single.write("approach.json", one).string()});
    SCOPED_TRACE(row);
    EXPECT_EQ(s.status, fields[2] == "PASS" ? kExitOk : kExitFail);
    EXPECT_NE(s.out.find(fields[2]), std::string::npos);
    EXPECT_NE(s.out.find("top speed " + fields[3] + " km/h"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("interventions: " + fields[4] + "\n"), std::string::npos);
    EXPECT_NE(s.out.find("the train stands at " + fields[5] + " m"), std::string::npos);
    // A row that stands at 1594.3 m must show margins of 5.7 m to S1 and 0.7 m to the stop_before
    // position. This holds because the train ends at its furthest point.
    const double margin = 1600.0 - std::stod(fields[5]);
    EXPECT_NEAR(std::stod(fields[7]), margin, 0.051);
    EXPECT_NEAR(std::stod(fields[8]), margin - 5.0, 0.051);
  }
  EXPECT_EQ(rows, 9);
  EXPECT_NE(r.out.find("sweep approach: 9 runs, "), std::string::npos) << r.out;
}

TEST(Sweep, BadVariesAreBadInput) {
  test::ScratchDir dir, out;
  const auto file = dir.write("approach.json", approach(70));
  const struct {
    std::string vary, message;
  } cases[] = {
      {"/driver/profile/0/speed=50:10:5", "TO lies below FROM"},
      {"/driver/profile/0/speed=50:60:0", "STEP must be above 0"},
      {"/driver/profile/0/speed=50-60", "expected FROM:TO:STEP"},
      {"/driver/nothing/0=1:2:1", "/driver/nothing/0: no such place in the scenario"},
      {"/driver/profile/0/speed=900:2000:500",
       "/driver/profile/0/speed: 1400 is out of range (0 to 1000) (with "
       "/driver/profile/0/speed=1400)"},
  };
  // The last case starts with 900, which is allowed, and is refused at 900 + 500 = 1400: later
  // values are checked too, and the message names the one that is out of range.
  for (const auto& c : cases) {
    const auto r =
        test::cli({"sweep", file.string(), "--vary", c.vary, "--output-dir", out.path().string()});
    EXPECT_EQ(r.status, kExitBadInput) << c.vary;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_TRUE(out.entries().empty());
}

TEST(InlineSettings, LaidOverTheFileBesideTheScenario) {
  // The second value spells the section setspec and the base has [SETSPEC], so names are matched
  // without regard to case. The ZEMKA.ini entry must stay out of the overlay for TOVRIK.ini.
  const std::vector<SettingsValue> values = {{"TOVRIK.ini", "SetSpec", "Deceleration", "2.5"},
                                             {"TOVRIK.ini", "setspec", "RTime", "1"},
                                             {"TOVRIK.ini", "Extra", "Key", "7"},
                                             {"ZEMKA.ini", "SetSpec", "MaxSpd", "80"}};
  const std::string base =
      "; pattern mode\r\n[MaxSpd]\r\nSpeed=100\r\n[SETSPEC]\r\n deceleration = 3.08\r\n";
  // The CRLF ends become plain newlines and the spaces around the changed key go, but the key
  // keeps the file's spelling. A new key joins the end of its section, and a new section goes
  // last.
  EXPECT_EQ(overlaySettings(base, values, "TOVRIK.ini"),
            "; pattern mode\n[MaxSpd]\nSpeed=100\n[SETSPEC]\ndeceleration=2.5\nRTime=1\n"
            "[Extra]\nKey=7\n");
  EXPECT_EQ(overlaySettings("", values, "ZEMKA.ini"), "[SetSpec]\nMaxSpd=80\n");

  // A lower deceleration stops the train earlier; the file beside the
  // scenario is not changed.
  test::ScratchDir dir;
  const std::string ini = "[SetSpec]\nDeceleration=3.08\n";
  dir.write("TOVRIK.ini", ini);
  const auto plain = test::cli({"run", dir.write("plain.json", approach(70)).string()});
  const auto soft = test::cli({"run", dir.write("soft.json", approach(70, R"(, "settings":
      {"TOVRIK.ini": {"SetSpec": {"Deceleration": 1.5}}})"))
                                          .string()});
  const auto standsAt = [](const std::string& out) {
    return std::stod(out.substr(out.find("the train stands at ") + 20));
  };
  EXPECT_LT(standsAt(soft.out), standsAt(plain.out) - 1.0);
  std::ifstream kept(dir.path() / "TOVRIK.ini");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), ini);

  // In the raw string \n stays a JSON escape, which parsing turns into a newline inside the key.
  // Written out, such a key would make two INI lines, so it must be refused as bad input.
  const auto bad = test::cli({"run", dir.write("bad.json", approach(70, R"(, "settings":
      {"TOVRIK.ini": {"SetSpec": {"Deceleration=9\nRTime": "1"}}})"))
                                         .string()});
  EXPECT_EQ(bad.status, kExitBadInput);
  EXPECT_NE(bad.err.find("/settings/TOVRIK.ini/SetSpec/"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace cabguard::sim
