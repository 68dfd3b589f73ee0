// The audit: every approach to a route's signals and restrictions, and the
// approaches it reports against the same approaches run on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "json_fields.h"
#include "scenario_reader.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

// One red signal and its stop beacon; at 1350 m the beacon is too late for
// the faster trains.
std::string lateBeacon(double beacon) {
  // The position is spliced in with std::to_string, so 1350 becomes 1350.000000, still a valid
  // JSON number.
  return R"({"vehicle": {"brake_notches": 8,
    "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
    "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6],
    "resistance": {"constant": 0.03, "quadratic": 0.000015}},
   "route": {"signals": [{"position": 1600, "aspect": 0, "label": "S1"}],
             "beacons": [{"position": )" +
         std::to_string(beacon) + R"(, "type": 3}]},
   "driver": {"profile": [{"from": 0, "speed": 100}]},
   "settings": {"TOVRIK.ini": {"MaxSpd": {"Speed": "100"}}},
   "end": {"time": 300, "stopped_for": 5}})";
}

// The same approach as a scenario of its own: the driver who ignores the
// protection from where the audit starts it, and the audit's end.
Json singleApproach(const std::string& scenario, double from, double speed, double runEnd) {
  Json j = Json::parse(scenario);
  // Only this key is added to the driver; the profile stays, and still drives the train up to the
  // hand-over at "from".
  j["driver"]["ignore_protection"] = {{"from", from}, {"speed", speed}};
  // The whole end is replaced, but its new time is computed from the old one before the
  // assignment: 300 becomes 900. The stand that ends the run shrinks from 5 to 2.
  j["end"] = {
      {"time", j["end"]["time"].get<double>() + 600.0}, {"position", runEnd}, {"stopped_for", 2.0}};
  return j;
}

// What a run on its own is compared by: whether it ended standing, where, and its top speed.
struct Single {
  bool standing = false;
  double endPosition = 0.0;
  double topSpeed = 0.0;
};

// Writes the scenario to single.json, overwriting that of an earlier call, reads it back and runs
// it in this process. The result comes from the summary in the report, not from the printed text.
Single runAlone(const test::ScratchDir& dir, const Json& scenario) {
  const auto file = dir.write("single.json", scenario.dump());
  const ScenarioRead read = readScenario(file);
  EXPECT_TRUE(read.scenario.has_value());
  RunOptions options;
  options.scenario = file;
  options.library = defaultLibrary();
  options.quiet = true;
  std::ostringstream out, err;
  RunReport report;
  runScenarioWith(*read.scenario, options, out, err, report);
  return {report.summary->standing(), report.summary->endPosition, report.summary->topSpeed};
}

// The CSV as rows of named fields.
std::vector<std::map<std::string, std::string>> readCsv(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // The first line gives the names that every later row is keyed by, in column order.
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream head(line);
  for (std::string n; std::getline(head, n, ',');)
    names.push_back(n);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    std::map<std::string, std::string> row;
    std::size_t i = 0;
    bool quoted = false;
    std::string field;
    // The added comma closes the last field, which has none of its own. Commas between quotes stay
    // in the field and the quotes are dropped: a,"b,c" gives the fields a and b,c.
    for (char c : line + ",") {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        // Fields beyond the header's last name are dropped; a row with too few lacks the missing
        // names, and at() throws for them.
        if (i < names.size()) row[names[i]] = field;
        ++i;
        field.clear();
      } else {
        field += c;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Returns a reference into rows, so the rows must outlive its use.
const std::map<std::string, std::string>& rowAt(
    const std::vector<std::map<std::string, std::string>>& rows, const std::string& target,
    const std::string& speed) {
  for (const auto& r : rows) {
    // The speed is compared as text, so "30" matches and "30.0" does not.
    if (r.at("target") == target && r.at("approach_speed_kmh") == speed) return r;
  }
  // The test is marked failed here, and the first row is returned only because a reference must
  // refer to something; rows must therefore not be empty.
  ADD_FAILURE() << "no row for " << target << " at " << speed;
  return rows.front();
}

// Records the driver's notches and the speed of every frame.
class Frames : public FrameObserver {
 public:
  // Rows are kept by value, so the test can walk them after the run has ended.
  void onFrame(const FrameRow& row) override { rows.push_back(row); }
  std::vector<FrameRow> rows;
};

TEST(Audit, TheDriverWhoIgnoresTheProtectionHoldsTheSpeedThenLeavesEverythingOff) {
  test::ScratchDir dir;
  // A scripted full brake after the hand-over must not fire.
  Json j = singleApproach(lateBeacon(1350), 1300, 70, 2600);
  j["driver"]["events"] = {{{"position", 1320}, {"brake", 8}}};
  const auto file = dir.write("ignoring.json", j.dump());
  const ScenarioRead read = readScenario(file);
  ASSERT_TRUE(read.scenario.has_value());
  Frames frames;
  RunOptions options;
  options.scenario = file;
  options.library = defaultLibrary();
  options.quiet = true;
  // The run reports to this object through a pointer, so it must live until runScenarioWith
  // returns.
  options.observers = {&frames};
  std::ostringstream out, err;
  RunReport report;
  runScenarioWith(*read.scenario, options, out, err, report);
  // Skips to the first frame at or beyond the hand-over at 1300 m; before that the driver still
  // follows the profile.
  std::size_t i = 0;
  while (i < frames.rows.size() && frames.rows[i].position < 1300.0)
    ++i;
  ASSERT_LT(i, frames.rows.size());
  // Compared exactly: at the hand-over the train must already have the approach speed, not be on
  // its way to it.
  EXPECT_EQ(frames.rows[i].speed, 70.0f);
  bool intervened = false;
  for (; i < frames.rows.size(); ++i) {
    const FrameRow& row = frames.rows[i];
    EXPECT_EQ(row.driverBrake, 0) << row.position;
    // Until the plug-in steps in, the driver holds 70 km/h with full power, notch 4 of the four in
    // the vehicle, whenever the speed is below it, and with no power at or above it.
    if (!intervened) {
      EXPECT_NEAR(row.speed, 70.0, 0.1) << row.position;
      EXPECT_EQ(row.driverPower, row.speed < 70.0f ? 4 : 0) << row.position;
    } else {
      EXPECT_EQ(row.driverPower, 0) << row.position;
    }
    // Updated after the checks, so the frame in which the intervention first shows is still judged
    // as holding. It is never reset: power must stay off even once the intervention is over.
    intervened = intervened || intervenes(row);
  }
  // Without this, a run in which the protection never acted would pass the loop on the holding
  // rule alone.
  EXPECT_TRUE(intervened);
  // Only a stand after the hand-over ends the run.
  EXPECT_TRUE(report.summary->standing());
  EXPECT_LT(report.summary->endPosition, 1600.0);
}

TEST(Audit, FindsTheSpeedALateBeaconFailsAtAndPassesWhereValidateMovesIt) {
  test::ScratchDir dir, out;
  const std::string late = lateBeacon(1350);
  const auto file = dir.write("late.json", late);
  const auto r = test::cli({"audit", file.string(), "-j", "4"});
  ASSERT_EQ(r.status, kExitFail) << r.out << r.err;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(r.out, m, std::regex("FAIL  S1 at aspect 0: .*holds 10-(\\d+) km/h")))
      << r.out;
  // Converted at once, because m is searched into again below. The range is of whole speeds from
  // 10, so the first failure must be one above: a captured 84 would call for a FAIL line at 85
  // km/h.
  const int held = std::stoi(m[1]);
  EXPECT_NE(r.out.find("FAIL S1 at aspect 0 at " + std::to_string(held + 1) + " km/h: passed by"),
            std::string::npos)
      << r.out;
  // The last speed held and the first one failed, each run on its own.
  const Single below = runAlone(dir, singleApproach(late, 1300, held, 2600));
  // The run's end at 2600 m lies 1000 m beyond the signal, which leaves a train that passes it
  // room to end clearly past 1600 m.
  const Single above = runAlone(dir, singleApproach(late, 1300, held + 1, 2600));
  EXPECT_TRUE(below.standing && below.endPosition < 1600.0) << below.endPosition;
  // Standing is not asked for here; ending beyond the signal is failure enough.
  EXPECT_GT(above.endPosition, 1600.0);

  // Where validate says the beacon must go, every approach stops short.
  const auto v = test::cli({"validate", file.string()});
  ASSERT_TRUE(std::regex_search(v.out, m, std::regex("move it to ([0-9.]+) m or earlier")))
      << v.out;
  // Rounded down, since a lower position is an earlier one: 1287.6 would give 1287, which still
  // keeps to "or earlier".
  const auto moved = dir.write("moved.json", lateBeacon(std::floor(std::stod(m[1]))));
  const auto ok = test::cli({"audit", moved.string(), "-j", "4"});
  EXPECT_EQ(ok.status, kExitOk) << ok.out << ok.err;
  EXPECT_NE(ok.out.find("PASS  S1 at aspect 0: worst "), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("holds 10-100 km/h"), std::string::npos) << ok.out;
}

// Recomputes three rows of the table with runs of their own, to show that running approaches in
// parallel changes nothing in their results.
TEST(Audit, CsvRowsAreWhatSingleRunsGive) {
  test::ScratchDir dir, out;
  const std::string late = lateBeacon(1350);
  const auto file = dir.write("late.json", late);
  const auto r =
      test::cli({"audit", file.string(), "-j", "4", "--output-dir", out.path().string()});
  ASSERT_EQ(r.status, kExitFail) << r.err;
  const auto rows = readCsv(out.path() / "late-audit.csv");
  // 91 speeds and the scenario's own driver.
  EXPECT_EQ(rows.size(), 92u);
  for (const char* speed : {"30", "70", "95"}) {
    const auto& row = rowAt(rows, "S1 at aspect 0", speed);
    const Single alone = runAlone(
        dir, singleApproach(late, std::stod(row.at("approach_from_m")), std::stod(speed), 2600));
    // The field must be empty exactly when the train did not end standing; only a filled one can
    // go through stod below.
    EXPECT_EQ(row.at("stand_position_m").empty(), !alone.standing) << speed;
    if (alone.standing) {
      // The tolerance leaves room for a position rounded to two decimals, which is off by at most
      // 0.005.
      EXPECT_NEAR(std::stod(row.at("stand_position_m")), alone.endPosition, 0.006) << speed;
    }
    // The expected verdict comes from the single run's end position alone, not from anything the
    // audit wrote.
    EXPECT_EQ(row.at("verdict"), alone.endPosition > 1600.0 ? "FAIL" : "PASS") << speed;
    EXPECT_NE(row.at("interventions").find("pattern brake curve"), std::string::npos) << speed;
  }
  const auto entries = out.entries();
  for (const char* name : {"late-audit.csv", "late-audit.html", "late-audit-1.html"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
  }
}

TEST(Audit, EveryApproachWithEveryVariedValue) {
  test::ScratchDir dir, out;
  const auto file = dir.write("late.json", lateBeacon(1350));
  const auto plain = test::cli({"audit", file.string(), "-j", "4"});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(plain.out, m, std::regex("holds 10-(\\d+) km/h"))) << plain.out;
  // The highest speed held with the vehicle unchanged, as the mark for the varied audit.
  const int heldAsBuilt = std::stoi(m[1]);
  // A full service brake weaker than the vehicle's: fewer speeds hold, and
  // the failure names the value it came with.
  const auto r = test::cli({"audit", file.string(), "-j", "4", "--output-dir", out.path().string(),
                            "--vary", "/vehicle/brake_decelerations/7=3.0:4.0:1.0"});
  ASSERT_EQ(r.status, kExitFail) << r.err;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("holds 10-(\\d+) km/h"))) << r.out;
  // Index 7 is the last of the eight decelerations, 4.0 in the vehicle. The steps 3.0 and 4.0 thus
  // give one weaker brake and the brake as built, and the range printed must hold for both, so the
  // weaker one lowers it.
  EXPECT_LT(std::stoi(m[1]), heldAsBuilt);
  EXPECT_NE(r.out.find(" with /vehicle/brake_decelerations/7=3: passed by"), std::string::npos)
      << r.out;
  const auto rows = readCsv(out.path() / "late-audit.csv");
  // Two values, each with the 91 speeds and the scenario's own driver: 184 rows.
  EXPECT_EQ(rows.size(), 2u * 92u);
  std::map<std::string, int> failures;
  // A passing row adds 0, so it still enters its value in the map. Values are keyed by their text,
  // "3" and not "3.0".
  for (const auto& row : rows)
    failures[row.at("/vehicle/brake_decelerations/7")] += row.at("verdict") == "FAIL" ? 1 : 0;
  EXPECT_GT(failures["3"], failures["4"]);
}

TEST(Audit, ARestrictionHeldAtEverySpeed) {
  test::ScratchDir dir, out;
  const auto file = dir.write("limit.json", R"({"vehicle": {"brake_notches": 8,
    "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
    "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6]},
   "route": {"beacons": [{"position": 300, "type": 6, "limit": 45, "at": 600}]},
   "driver": {"profile": [{"from": 0, "speed": 80}]},
   "settings": {"TOVRIK.ini": {"MaxSpd": {"Speed": "100"}}},
   "end": {"time": 200, "position": 2000}})");
  const auto r =
      test::cli({"audit", file.string(), "-j", "4", "--output-dir", out.path().string()});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  // The restriction begins at the beacon's position plus its "at": 300 + 600 = 900 m.
  EXPECT_NE(r.out.find("PASS  45 km/h from 900.0 m: worst "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("holds 10-100 km/h"), std::string::npos) << r.out;
  // Every approach above the limit was braked to it, and none went over the
  // pattern curves' 10 km/h band.
  for (const auto& row : readCsv(out.path() / "limit-audit.csv")) {
    const double top = std::stod(row.at("top_speed_kmh"));
    // The limit of 45 plus the band of 10 gives 55; the last 0.05 is slack.
    EXPECT_LE(top, 55.05) << row.at("approach_speed_kmh");
    // The emptiness test must come first, as stod throws on empty text. Asking only above 60 keeps
    // clear of speeds around 55, where the band may leave nothing to brake.
    if (!row.at("approach_speed_kmh").empty() && std::stod(row.at("approach_speed_kmh")) > 60.0) {
      EXPECT_NE(row.at("interventions").find("pattern brake curve"), std::string::npos);
    }
  }
}

TEST(Audit, TheEndOfAuthorityInSectionMode) {
  test::ScratchDir out;
  const std::string example =
      std::string(CABGUARD_SIM_EXAMPLES) + "/section_authority/section_authority.json";
  const auto r = test::cli({"audit", example, "-j", "4", "--output-dir", out.path().string()});
  EXPECT_EQ(r.status, kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("PASS  end of authority at 1800.0 m: worst "), std::string::npos) << r.out;
  std::size_t rows = 0;
  for (const auto& row : readCsv(out.path() / "section_authority-audit.csv")) {
    // The table also holds rows of other kinds, which are not judged here.
    if (row.at("kind") != "end of authority") continue;
    ++rows;
    // An assertion that ends the test, because stod on the next line would throw on an empty
    // field.
    ASSERT_FALSE(row.at("stand_position_m").empty()) << row.at("approach_speed_kmh");
    EXPECT_LT(std::stod(row.at("stand_position_m")), 1800.0);
    EXPECT_NE(row.at("interventions").find("section"), std::string::npos)
        << row.at("approach_speed_kmh") << ": " << row.at("interventions");
  }
  // Keeps the loop from passing because no row matched the kind.
  EXPECT_GT(rows, 100u);
}

TEST(Audit, BadInputIsRefused) {
  test::ScratchDir dir;
  const auto file = dir.write("late.json", lateBeacon(1350));
  // In turn: a scenario that does not exist, a --vary without values, and an output folder whose
  // path is already a file.
  EXPECT_EQ(test::cli({"audit", (dir.path() / "none.json").string()}).status, kExitBadInput);
  EXPECT_EQ(test::cli({"audit", file.string(), "--vary", "/driver/x"}).status, kExitBadInput);
  EXPECT_EQ(test::cli({"audit", file.string(), "--output-dir", file.string()}).status,
            kExitBadInput);
}

}  // namespace
}  // namespace cabguard::sim
