// Bad scenarios: one clear error naming the file, the place and the problem,
// exit status 2, and no output left behind.
#include <gtest/gtest.h>

#include "beacon_codec.h"
#include "scenario_reader.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

using test::scenarioText;

// Broken scenario texts and bad command lines go through test::cli, and the tests check the exit
// status, the wording of the message and the files left in a scratch folder. One table of bad
// scenarios feeds two tests: run must refuse every entry with status 2, while validate, with
// status 3, is checked on the entries that fail as text. The later tests build their own input for
// encodings, misspelt keys, several problems at once, beacon decoding and missing files. Each case
// gets its own ScratchDir unless the cases only read a shared good scenario.
struct BadScenario {
  const char* what;
  std::string text;
  // Either "line L, column C" for text that cannot be parsed, or a slash path such as /end/time
  // for a value inside the document. The validate test picks its entries by the "line " prefix, so
  // the form matters.
  std::string place;    // expected in the message
  // For run this may be any part of the first line. For the "line " entries validate expects it
  // directly after the place, so there it has to be the start of the message.
  std::string problem;  // expected in the message
};

// The arguments of scenarioText fill, in order, the vehicle, the route, the driver, the end and
// extra top-level keys. The last one carries its own trailing comma, because it is placed in front
// of other keys.
std::vector<BadScenario> badScenarios() {
  return {
      {"syntax error", "{\"vehicle\": {\n  \"brake_notches\": 8,,\n}}", "line 2, column 22",
       "syntax error"},
      {"number beyond a double",
       scenarioText("", R"("beacons": [{"position": 10, "type": 6, "limit": 1e400, "at": 5}])"),
       "line 3, column 60", "number overflow parsing '1e400': the number is too large"},
      // 10^5 brackets: refused at the first one too deep, before any
      // document is built.
      {"nested too deep", std::string(100000, '['), "line 1, column 101",
       "arrays and objects nest deeper than 100 levels"},
      {"not an object", "[1, 2]", "/", "expected an object, found an array"},
      {"unknown top-level key", scenarioText("", "", "", "", "\"colour\": 1,"), "/colour",
       "unknown key \"colour\""},
      {"unknown nested key",
       scenarioText("", "", R"("profile": [{"from": 0, "speed": 30, "sped": 4}])"),
       "/driver/profile/0/sped", "unknown key"},
      {"missing section", R"({"vehicle": {"brake_notches": 1, "brake_decelerations": [1],
        "emergency_deceleration": 2, "power_accelerations": [1]}, "route": {}, "driver": {
        "profile": [{"from": 0, "speed": 30}]}})",
       "/", "missing field \"end\""},
      {"missing field", scenarioText(R"("brake_notches": 2, "brake_decelerations": [1.0, 2.0],
        "power_accelerations": [1.0])"),
       "/vehicle", "missing field \"emergency_deceleration\""},
      {"wrong type", scenarioText("", "", "", R"("time": "long")"), "/end/time",
       "expected a number, found a string"},
      {"integer expected", scenarioText(R"("brake_notches": 2.5, "brake_decelerations": [1, 2],
        "emergency_deceleration": 3, "power_accelerations": [1])"),
       "/vehicle/brake_notches", "expected an integer"},
      {"out of range", scenarioText("", "", "", "", "\"frame_period\": 0,"), "/frame_period",
       "0 is out of range (0.001 to 1)"},
      {"too few decelerations", scenarioText(R"("brake_notches": 3, "brake_decelerations": [1, 2],
        "emergency_deceleration": 3, "power_accelerations": [1])"),
       "/vehicle/brake_decelerations", "has 2 values for 3 brake notches"},
      {"negative deceleration", scenarioText(R"("brake_notches": 2, "brake_decelerations": [1, -2],
        "emergency_deceleration": 3, "power_accelerations": [1])"),
       "/vehicle/brake_decelerations/1", "-2 is out of range"},
      {"beacon field out of range",
       scenarioText("", R"("beacons": [{"position": 10, "type": 6, "limit": 1000, "at": 5}])"),
       "/route/beacons/0", "limit 1000 is out of range (0 to 999)"},
      {"beacon field of another type",
       scenarioText("", R"("beacons": [{"position": 10, "type": 16, "limit": 40}])"),
       "/route/beacons/0/limit", "unknown key"},
      {"data and fields together",
       scenarioText("",
                    R"("beacons": [{"position": 10, "type": 6, "data": 5, "limit": 40, "at": 1}])"),
       "/route/beacons/0", "either \"data\" or the fields"},
      {"signal without aspect", scenarioText("", R"("signals": [{"position": 5}])"),
       "/route/signals/0", "give either \"aspect\" or \"aspects\""},
      {"aspect times out of order",
       scenarioText("", R"("signals": [{"position": 5, "aspects": [{"time": 0, "aspect": 0},
        {"time": 0, "aspect": 9}]}])"),
       "/route/signals/0/aspects/1", "times must increase"},
      {"profile not increasing",
       scenarioText("", "",
                    R"("profile": [{"from": 100, "speed": 30}, {"from": 50, "speed": 10}])"),
       "/driver/profile/1", "must increase"},
      {"event without trigger", scenarioText("", "", R"("profile": [{"from": 0, "speed": 30}],
        "events": [{"press": 7}])"),
       "/driver/events/0", "give either \"time\" or \"position\""},
      {"brake notch beyond emergency",
       scenarioText("", "", R"("profile": [{"from": 0, "speed": 30}],
        "events": [{"time": 1, "brake": 4}])"),
       "/driver/events/0/brake", "4 is out of range (0 to 3)"},
      {"clock overflow", scenarioText("", "", "", R"("time": 100)", "\"start_time\": 2147480,"),
       "/end/time", "host clock"},
  };
}

// Only the first line of the error output is examined. The checks are EXPECT, so a failing entry
// does not hide the ones after it, and c.what tells which entry failed.
TEST(ScenarioErrors, EachBadScenarioGivesOneClearErrorAndExitTwo) {
  for (const BadScenario& c : badScenarios()) {
    test::ScratchDir dir;
    const auto file = dir.write("bad.json", c.text);
    // The output folder is the scratch folder itself and the record file lies in it too, so
    // anything written before the refusal shows up in the listing below.
    const auto result = test::cli({"run", file.string(), "--output-dir", dir.path().string(),
                                   "--record", (dir.path() / "calls.log").string()});
    EXPECT_EQ(result.status, 2) << c.what;
    // Without a newline find gives npos, and substr then takes the whole text.
    const std::string first = result.err.substr(0, result.err.find('\n'));
    // rfind with position 0 can only match at the start, so this is a prefix test: the message has
    // to open with the path as it was given.
    EXPECT_EQ(first.rfind(file.string() + ": ", 0), 0u) << c.what << ": " << first;
    // The colons on both sides make the place exact. Without them the place "/" would match any
    // path, and /vehicle would also match /vehicle/brake_notches.
    EXPECT_NE(first.find(": " + c.place + ": "), std::string::npos) << c.what << ": " << first;
    EXPECT_NE(first.find(c.problem), std::string::npos) << c.what << ": " << first;
    // The whole listing is compared, so a leftover of any name fails, not just the log.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bad.json"}) << c.what;
  }
}

TEST(ScenarioErrors, ValidateRefusesTextThatCannotBeADocument) {
  for (const BadScenario& c : badScenarios()) {
    // Entries placed by a slash path did parse as a document and are skipped here.
    if (c.place.rfind("line ", 0) != 0) continue;
    test::ScratchDir dir;
    const auto file = dir.write("bad.json", c.text);
    const auto result = test::cli({"validate", file.string()});
    EXPECT_EQ(result.status, 3) << c.what;  // problems found
    EXPECT_NE(result.out.find(": " + c.place + ": " + c.problem), std::string::npos)
        << c.what << ": " << result.out << result.err;
  }
}

// Notepad's "Unicode" (UTF-16) and "ANSI" (a legacy code page) are named as
// such, and an unknown key by line and column with the nearest known one.
TEST(ScenarioErrors, TextNotInUtf8AndUnknownKeysAreNamedForTheEditor) {
  const std::string json = "{\"name\": \"x\"}";
  // The first two strings start with the UTF-16 byte-order marks, FF FE for little endian and FE
  // FF for big endian. The third starts empty, so its encoding can be told only from the zero
  // bytes.
  std::string le = "\xff\xfe", be = "\xfe\xff", bare;
  for (char c : json) {
    // The braces build a string of exactly two characters, zero byte included. The opening brace
    // becomes 7B 00 in little endian and 00 7B in big endian.
    le += std::string{c, '\0'};
    be += std::string{'\0', c};
    bare += std::string{c, '\0'};
  }
  const std::string utf16 = "the file is saved as UTF-16";
  struct Case {
    const char* what;
    std::string text;
    // Expected straight after the file path, with nothing between.
    std::string says;
  };
  // In the Windows-1252 case the bad byte follows two spaces, the quoted key, a colon, a space, a
  // quote and two letters, which puts it at column 14. The last case ends in a newline to show
  // that no suggestion follows when no known key is near.
  const Case cases[] = {
      {"UTF-16 LE with its mark", le, ": " + utf16},
      {"UTF-16 BE with its mark", be, ": " + utf16},
      {"UTF-16 LE without a mark", bare, ": " + utf16},
      {"Windows-1252", "{\n  \"name\": \"Gr\xfcn\"}",
       ": line 2, column 14: byte 0xFC is not UTF-8"},
      {"a key typo", test::scenarioText("", R"("signals": [{"postion": 500, "aspect": 0}])"),
       ": line 3, column 24: /route/signals/0/postion: unknown key \"postion\"; did you mean "
       "\"position\"?"},
      {"a key far from any", test::scenarioText("", "", "", "", "\"zzzzzzzz\": 1, "),
       ": line 1, column 2: /zzzzzzzz: unknown key \"zzzzzzzz\"\n"},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    const auto file = dir.write("s.json", c.text);
    const auto run = test::cli({"run", file.string()});
    EXPECT_EQ(run.status, 2) << c.what;
    // The message must be the very first thing run prints as an error. For validate it may stand
    // anywhere in the output.
    EXPECT_EQ(run.err.find(file.string() + c.says), 0U) << c.what << "\n" << run.err;
    const auto validate = test::cli({"validate", file.string()});
    EXPECT_EQ(validate.status, 3) << c.what;
    EXPECT_NE(validate.out.find(file.string() + c.says), std::string::npos) << c.what << "\n"
                                                                            << validate.out;
  }
  // Valid UTF-8 beyond ASCII is no problem, and counts as one column a letter.
  test::ScratchDir dir;
  // The second key starts at column 20 when letters are counted. Four letters of the name take two
  // bytes each, so a count of bytes would give 24.
  const auto file = dir.write(
      "s.json", test::scenarioText("", "", "", "", "\"name\": \"Łódź Ж\", \"nmae\": 1, "));
  const auto run = test::cli({"run", file.string()});
  EXPECT_EQ(
      run.err.find(file.string() +
                   ": line 1, column 20: /nmae: unknown key \"nmae\"; did you mean \"name\"?"),
      0U)
      << run.err;
  // The only complaint may be the misspelt key, not the encoding.
  EXPECT_EQ(run.err.find("UTF-8"), std::string::npos) << run.err;
}

// The three faults sit in a beacon, in the route around it and in the end section, so validate has
// to carry on after each one. The messages are looked for one by one, and their order is left
// open.
TEST(ScenarioErrors, ValidateCountsEveryProblem) {
  test::ScratchDir dir;
  const auto file =
      dir.write("three.json",
                scenarioText("", R"("beacons": [{"position": 1, "type": 3106, "limit": 7, "at": 4}],
        "colour": "red")",
                             "", R"("time": -1)"));
  const auto result = test::cli({"validate", file.string()});
  EXPECT_EQ(result.status, 3) << result.out;
  EXPECT_NE(result.out.find("/route/beacons/0: type 3106: limit 7"), std::string::npos);
  EXPECT_NE(result.out.find("/route/colour: unknown key"), std::string::npos);
  EXPECT_NE(result.out.find("/end/time: -1 is out of range"), std::string::npos);
}

// Status 0 needs a scenario without even a warning. The signal at 900 lies 500 m beyond the stop
// beacon at 400, which is the distance expected in its line.
TEST(ScenarioErrors, ValidateShowsEachBeaconDecoded) {
  test::ScratchDir dir;
  // Eight notches, so that the vehicle draws no warning.
  const auto file =
      dir.write("ok.json",
                scenarioText(R"("brake_notches": 8, "brake_decelerations": [1, 1, 2, 2, 3, 3, 4, 4],
        "emergency_deceleration": 5, "power_accelerations": [1.5])",
                             R"("signals": [{"position": 900, "aspect": 0}],
        "beacons": [{"position": 100, "type": 6, "limit": 45, "at": 600},
                    {"position": 400, "type": 3},
                    {"position": 500, "type": 5007, "restriction": {"speed": 60, "start": 300, "length": 150}}])"));
  const auto result = test::cli({"validate", file.string()});
  EXPECT_EQ(result.status, 0) << result.out;
  // The word is the distance times 1000 plus the limit: 600 * 1000 + 45 = 600045.
  EXPECT_NE(result.out.find("data      600045  limit 45 km/h at 600 m, pattern slot 1"),
            std::string::npos)
      << result.out;
  // The stop beacon takes the aspect and distance of the signal beyond it.
  EXPECT_NE(
      result.out.find("distance    500.0  data           0  stop aspect 0: stop point at 500 m"),
      std::string::npos)
      << result.out;
  // One restriction entry becomes four words. The last digit tells which value a word carries: 60
  // * 10 + 1 = 601, 300 * 10 + 2 = 3002, 150 * 10 + 3 = 1503, and the word 0 commits them.
  for (const char* step : {"data         601  restriction speed 60 km/h",
                           "data        3002  restriction starts 300 m ahead",
                           "data        1503  restriction length 150 m",
                           "data           0  commits the restriction"}) {
    EXPECT_NE(result.out.find(step), std::string::npos) << step << "\n" << result.out;
  }
}

TEST(ScenarioErrors, MissingFilesAreBadInput) {
  test::ScratchDir dir;
  // A valid scenario, so that a refused run can only be due to the other argument.
  const auto good = dir.write("good.json", scenarioText());
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The scenario passed as a library does exist, so it gets past the check for a missing file and
  // fails at loading instead.
  const Case cases[] = {
      {{"run", (dir.path() / "none.json").string()}, "none.json: cannot read the file"},
      {{"run", good.string(), "--library", (dir.path() / "nolib.so").string()},
       "cabguard-sim: " + (dir.path() / "nolib.so").string() + ": no such plug-in library"},
      {{"run", good.string(), "--zemka", (dir.path() / "Z.ini").string()},
       "cabguard-sim: " + (dir.path() / "Z.ini").string() + ": no such settings file"},
      {{"run", good.string(), "--trace", (dir.path() / "no" / "t.csv").string()}, "cannot write"},
      // Named as given, not as the private copy that was loaded.
      {{"run", good.string(), "--library", good.string()}, "cannot load " + good.string() + ": "},
      {{"run"}, "scenario is required"},
      {{"encode", "6", "--limit", "45"}, "needs the field \"at\""},
      {{"decode", "16", "5"}, "type 16 carries no data word"},
  };
  for (const Case& c : cases) {
    const auto result = test::cli(c.args);
    EXPECT_EQ(result.status, 2) << c.says;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.says << ": " << result.err;
  }
  // The cases share one folder, so a single look at the end covers them all.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"good.json"});
}

TEST(ScenarioErrors, EncodeAndDecodeOnTheCommandLine) {
  EXPECT_EQ(test::cli({"encode", "6", "--limit", "45", "--at", "600"}).out, "600045\n");
  // The gradient is joined with an equals sign so that its minus is not taken for the start of
  // another option. The expected word comes from encodeWord itself, so this checks that the
  // command hands its fields over, not how the word is laid out.
  EXPECT_EQ(test::cli({"encode", "3106", "--limit", "60", "--at", "400", "--length", "200",
                       "--gradient=-10"})
                .out,
            std::to_string(
                *encodeWord(3106, {{"limit", 60}, {"at", 400}, {"length", 200}, {"gradient", -10}})
                     .word) +
                "\n");
  // The same 0 that ends the four words of a restriction.
  EXPECT_EQ(test::cli({"encode", "5007", "--commit"}).out, "0\n");
  // The distance 80.7 is shown as 80: the fraction is dropped, where rounding would give 81.
  const auto decoded = test::cli({"decode", "3", "12", "--aspect", "0", "--distance", "80.7"});
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.out,
            "gradient 10\nrelease 1\nstop aspect 0: stop point at 80 m, gradient 10\n");
}

}  // namespace
}  // namespace cabguard::sim
