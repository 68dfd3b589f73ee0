// The scenario schema and the reader in step: both accept every bundled
// example and a scenario with every field, both refuse the same structural
// faults, and every field of every beacon data word is in the schema.
#include <gtest/gtest.h>

#include <filesystem>

#include "beacon_codec.h"
#include "scenario_reader.h"
#include "scenario_schema.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;
using test::scenarioText;

// Gives one line for each problem and an empty text for none. Comparing the result with "" thus
// tests for no problems and, on failure, prints them all.
std::string problemsText(const std::vector<Problem>& problems) {
  std::string text;
  for (const Problem& p : problems)
    text += p.where + ": " + p.what + "\n";
  return text;
}

// A bundled example is a folder holding a scenario of the same name, as in loop/loop.json. Each
// one goes through the command, the reader and the schema.
TEST(Schema, AcceptsEveryBundledExample) {
  // Counted so that the test cannot pass without checking anything, for instance after the
  // examples were renamed and no folder matches the pattern any more.
  int examples = 0;
  for (const auto& dir : fs::directory_iterator(CABGUARD_SIM_EXAMPLES)) {
    const fs::path file = dir.path() / (dir.path().filename().string() + ".json");
    // Entries without a scenario of their own name are passed over, not treated as errors.
    if (!fs::is_regular_file(file)) continue;
    ++examples;
    const auto result = test::cli({"validate", file.string()});
    EXPECT_EQ(result.status, 0) << file << "\n" << result.out;
    // Read again directly, because the schema check needs the parsed JSON document and the command
    // gives only text and a status.
    const ScenarioRead read = readScenario(file);
    EXPECT_EQ(problemsText(schemaProblems(read.document)), "") << file;
  }
  EXPECT_GE(examples, 3);
}

// Every key the reader knows, each at least once.
const char* kEveryField = R"({
  "name": "every field", "description": "d", "frame_period": 0.02, "start_time": 10,
  "vehicle": {"brake_notches": 2, "brake_decelerations": [1, 2], "emergency_deceleration": 3,
              "power_accelerations": [1, 2],
              "resistance": {"constant": 0.01, "linear": 0.001, "quadratic": 0.00001}},
  "route": {
    "start_position": 0,
    "signals": [{"position": 900, "aspect": 0, "label": "S"},
                {"position": 2000, "aspects": [{"time": 0, "aspect": 0}, {"time": 9, "aspect": 103}]}],
    "beacons": [
      {"position": 1, "type": 3, "release": true, "gradient": 10},
      {"position": 2, "type": 6, "limit": 40, "at": 100, "aspect": 0, "distance": 5},
      {"position": 3, "type": 3106, "limit": 40, "at": 100, "length": 20, "gradient": -5},
      {"position": 4, "type": 5006, "speed": 30},
      {"position": 5, "type": 5007, "speed": 30},
      {"position": 5, "type": 5007, "start": 30},
      {"position": 5, "type": 5007, "length": 30},
      {"position": 5, "type": 5007, "commit": true},
      {"position": 6, "type": 5007, "restriction": {"speed": 45, "start": 10, "length": 20}},
      {"position": 7, "type": 5008, "crossing": 300},
      {"position": 8, "type": 5100, "authority": 900},
      {"position": 9, "type": 5101, "section": true},
      {"position": 10, "type": 5102, "section": false},
      {"position": 11, "type": 5110, "lead_speed": 10},
      {"position": 12, "type": 25, "data": 0}
    ],
    "marks": [{"position": 50, "label": "m"}]
  },
  "driver": {
    "reverser": 1, "automatic": true, "comfort_deceleration": 1.5, "recovery": 2, "brake": 1,
    "power": 0, "profile": [{"from": 0, "speed": 30}],
    "events": [{"time": 1, "press": 7, "hold": 0.5}, {"position": 20, "key_down": 12},
               {"time": 2, "key_up": 12}, {"time": 3, "reverser": 0}, {"time": 4, "brake": 3},
               {"time": 5, "power": 1}, {"time": 6, "automatic": true}]
  },
  "end": {"time": 30, "position": 5000, "stopped_for": 5}
})";

// Guards against a schema that lacks a key the reader takes. Nothing derives kEveryField from the
// reader, so a new key has to be added there by hand to be covered. It gives the restriction of
// type 5007 both ways, as single words at position 5 and as one object at position 6.
TEST(Schema, AcceptsAScenarioWithEveryFieldTheReaderKnows) {
  const ScenarioRead read = parseScenario(kEveryField, "every.json");
  // The scenario is set only when the reader accepts the text. On failure the reader's own
  // problems are printed, which usually name the key at fault.
  ASSERT_TRUE(read.scenario) << problemsText(read.problems);
  EXPECT_EQ(problemsText(schemaProblems(read.document)), "");
}

// Runs from the codec to the schema: a field added to a data word without a matching schema
// property fails here, with the beacon type and field named.
TEST(Schema, KnowsEveryFieldOfEveryDataWord) {
  const Json schema = Json::parse(scenarioSchemaText());
  // All beacon types share this one set of properties, so a field name must have the same JSON
  // type in every word that uses it.
  const Json& beacon = schema.at("definitions").at("beacon").at("properties");
  for (const BeaconKind& kind : wordBeaconKinds()) {
    for (const WordField& f : kind.fields) {
      // An assertion, since at() on the next line would throw for a missing name and hide which
      // field it was.
      ASSERT_TRUE(beacon.contains(f.name)) << "type " << kind.type << ": " << f.name;
      // Flags are written as true or false in a scenario, such as "commit" in kEveryField, and the
      // other fields as whole numbers.
      EXPECT_EQ(beacon.at(f.name).at("type"), f.flag ? "boolean" : "integer") << f.name;
    }
  }
}

// Each text is valid JSON with a wrong shape, and each must be refused twice, once by the reader
// and once by the schema, so that an editor using the schema does not accept what the reader then
// rejects.
TEST(Schema, RefusesWhatTheReaderRefusesForItsShape) {
  struct Case {
    const char* what;
    std::string text;
    std::string where;  // the schema's pointer starts with it
  };
  // The place is a prefix because the schema may report a fault at the enclosing object or further
  // down. An unknown vehicle key is expected at or below "/vehicle", and the rows with "/" accept
  // any place that starts with a slash.
  const Case cases[] = {
      {"unknown top-level key", scenarioText("", "", "", "", "\"colour\": 1,"), "/"},
      {"missing section", R"({"vehicle": {}, "route": {}, "driver": {}})", "/"},
      {"unknown vehicle key", scenarioText(R"("brake_notches": 2, "brake_decelerations": [1, 2],
         "emergency_deceleration": 3, "power_accelerations": [1], "mass": 3)"),
       "/vehicle"},
      {"beacon without type", scenarioText("", R"("beacons": [{"position": 1}])"),
       "/route/beacons/0"},
      {"beacon field of no word", scenarioText("", R"("beacons": [{"position": 1, "type": 6,
         "limt": 4, "at": 5}])"),
       "/route/beacons/0"},
      {"restriction out of range", scenarioText("", R"("beacons": [{"position": 1, "type": 5007,
         "restriction": {"speed": 45, "start": 10000, "length": 1}}])"),
       "/route/beacons/0/restriction/start"},
      {"signal with both aspect forms", scenarioText("", R"("signals": [{"position": 5, "aspect": 1,
         "aspects": [{"time": 0, "aspect": 1}]}])"),
       "/route/signals/0"},
      {"event without trigger", scenarioText("", "", R"("profile": [{"from": 0, "speed": 30}],
         "events": [{"press": 7}])"),
       "/driver/events/0"},
      {"hold without press", scenarioText("", "", R"("profile": [{"from": 0, "speed": 30}],
         "events": [{"time": 1, "key_down": 7, "hold": 1}])"),
       "/driver/events/0"},
      {"wrong type", scenarioText("", "", "", R"("time": "long")"), "/end/time"},
      {"integer expected", scenarioText(R"("brake_notches": 2.5, "brake_decelerations": [1, 2],
         "emergency_deceleration": 3, "power_accelerations": [1])"),
       "/vehicle/brake_notches"},
      {"out of range", scenarioText("", "", "", "", "\"frame_period\": 0,"), "/frame_period"},
  };
  for (const Case& c : cases) {
    const ScenarioRead read = parseScenario(c.text, "bad.json");
    EXPECT_FALSE(read.scenario) << c.what;
    // The reader keeps the parsed document even when it refuses the scenario, so the schema judges
    // exactly the same JSON.
    const std::vector<Problem> problems = schemaProblems(read.document);
    ASSERT_FALSE(problems.empty()) << c.what;
    // One problem at the expected place is enough. A single fault can break several schema rules,
    // so further problems elsewhere are allowed.
    bool placed = false;
    for (const Problem& p : problems)
      placed = placed || p.where.rfind(c.where, 0) == 0;
    EXPECT_TRUE(placed) << c.what << "\n" << problemsText(problems);
  }
}

}  // namespace
}  // namespace cabguard::sim
