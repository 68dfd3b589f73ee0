// Expectations in the scenario file: each one kept and broken, with the
// verdict lines and the exit status of the run command.
#include <gtest/gtest.h>

#include <string>

#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

// The driver runs at 70 km/h towards S1 at stop; the pattern brake curve
// stops the train about 7.5 m short of it, at about 1592.5 m, after one
// intervention. Without the beacon nothing stops the train.
std::string stopRun(const std::string& expect, bool beacon = true) {
  // The beacon array is joined on only when wanted, and S1 carries its label so that pass_at_stop
  // can name it. Beacon and signal lie 1600 - 1000 = 600 m apart.
  const std::string route =
      std::string(R"("signals": [{"position": 1600, "aspect": 0, "label": "S1"}])") +
      (beacon ? R"(, "beacons": [{"position": 1000, "type": 3}])" : "");
  // Eight brake notches need the eight decelerations listed. An empty expect leaves the key out of
  // the scenario altogether instead of writing an empty object, so those runs show what is judged
  // without expectations.
  return R"({"vehicle": {"brake_notches": 8,
    "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
    "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6]},
    "route": {)" +
         route + R"(}, "driver": {"profile": [{"from": 0, "speed": 70}]},
    "end": {"time": 200, "stopped_for": 5})" +
         (expect.empty() ? "" : ", \"expect\": " + expect) + "}";
}

// One run of the command: the scenario text, the exit status it must give, and the start of a line
// its standard output must hold.
struct VerdictCase {
  const char* name;
  std::string scenario;
  int status;
  std::string line;  // a line the summary must end with or hold
};

TEST(Verdict, EachExpectationKeptAndBroken) {
  // The broken cases follow from the stop at about 1592.5 m: a bound at 1500 m is passed by 92.5
  // m, and a stand between 1000 and 1500 m is missed. The limit of 60 km/h with tolerance 5 allows
  // 65, which 68.5 exceeds. Texts ending in "at " leave the figure after them open. The last two
  // cases run without the beacon: passing S1 fails even with no expectation, unless its label is
  // listed.
  const VerdictCase cases[] = {
      {"nothing expected", stopRun(""), kExitOk, "PASS"},
      {"stop before, kept", stopRun(R"({"stop_before": [1600]})"), kExitOk, "PASS"},
      {"stop before, broken", stopRun(R"({"stop_before": [{"position": 1500, "label": "EoA"}]})"),
       kExitFail, "FAIL: passed stop_before 1500.0 m (EoA) by 92.5 m at "},
      {"limit, kept", stopRun(R"({"limits": [{"from": 0, "to": 1600, "speed": 70}]})"), kExitOk,
       "PASS"},
      {"limit, broken",
       stopRun(R"({"limits": [{"from": 100, "to": 500, "speed": 60, "tolerance": 5}]})"), kExitFail,
       "FAIL: 68.5 km/h at 275.3 m, over the limit of 60 km/h (tolerance 5)"},
      {"interventions, kept", stopRun(R"({"interventions": {"at_least": 1, "at_most": 1}})"),
       kExitOk, "PASS"},
      {"interventions, none expected", stopRun(R"({"interventions": "none"})"), kExitFail,
       "FAIL: 1 intervention, expected none"},
      {"interventions, too few", stopRun(R"({"interventions": {"at_least": 2}})"), kExitFail,
       "FAIL: 1 intervention, expected at least 2"},
      {"stands, kept", stopRun(R"({"stands": {"from": 1580, "to": 1600}})"), kExitOk, "PASS"},
      {"stands elsewhere", stopRun(R"({"stands": {"from": 1000, "to": 1500}})"), kExitFail,
       "FAIL: stands at 1592.5 m, expected between 1000.0 and 1500.0 m"},
      {"still running", stopRun(R"({"stands": {"from": 1000, "to": 1600}})", false), kExitFail,
       "FAIL: the run ended at 68.5 km/h at "},
      {"signal passed at stop", stopRun("", false), kExitFail, "FAIL: passed S1 at stop by "},
      {"signal passed at stop, allowed", stopRun(R"({"pass_at_stop": ["S1"]})", false), kExitOk,
       "PASS"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    const auto file = dir.write("run.json", c.scenario);
    const auto r = test::cli({"run", file.string()});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The leading newline ties the text to the start of a line; its end is not tied, so a case may
    // give only the beginning of the line.
    EXPECT_NE(r.out.find("\n" + c.line), std::string::npos) << r.out;
    if (c.status == kExitFail) {
      EXPECT_EQ(r.out.find("\nPASS"), std::string::npos);
    }
  }
}

// The stop at 1592.5 m lies 2.5 m beyond the bound of 1590 m, and the one intervention breaks
// "none", so a single run breaks both.
TEST(Verdict, SeveralBrokenExpectationsGiveALineEach) {
  test::ScratchDir dir;
  const auto file =
      dir.write("run.json", stopRun(R"({"interventions": "none", "stop_before": [1590]})", true));
  const auto r = test::cli({"run", file.string()});
  EXPECT_EQ(r.status, kExitFail);
  EXPECT_NE(r.out.find("FAIL: passed stop_before 1590.0 m by 2.5 m at "), std::string::npos);
  EXPECT_NE(r.out.find("FAIL: 1 intervention, expected none"), std::string::npos);
  // The quiet run drops the summary and keeps the verdict's lines.
  const auto quiet = test::cli({"run", file.string(), "--quiet"});
  EXPECT_EQ(quiet.status, kExitFail);
  std::string failLines;
  // Each turn copies from "FAIL: " through its newline: a start at 10 and a newline at 14 give 14
  // + 1 - 10 = 5 characters. Searching on from at + 1 keeps the same match from being found again.
  for (std::size_t at = r.out.find("FAIL: "); at != std::string::npos;
       at = r.out.find("FAIL: ", at + 1))
    failLines += r.out.substr(at, r.out.find('\n', at) + 1 - at);
  // Equality, not a search: the quiet output must hold these lines in the same order and nothing
  // else.
  EXPECT_EQ(quiet.out, failLines);
  // Keeps the comparison above from passing on two empty strings, and shows that the line ends
  // right after "none".
  EXPECT_NE(failLines.find("FAIL: 1 intervention, expected none\n"), std::string::npos);
}

// A faulty expectation must end in the bad-input status, not the failed-verdict one, with the
// message on the error stream.
TEST(Verdict, ExpectationsAreCheckedAsInput) {
  struct Bad {
    // where is the path of the offending value, with array elements counted from 0.
    std::string expect, where, what;
  };
  // A missing field or contradicting bounds are reported at the object that holds them, a wrong
  // type or an unknown key at its own path. S9 is refused because the route labels only S1.
  const Bad cases[] = {
      {R"({"pass_at_stop": ["S9"]})", "/expect/pass_at_stop/0", "no signal is labelled \"S9\""},
      {R"({"limits": [{"from": 500, "to": 100, "speed": 40}]})", "/expect/limits/0",
       "\"to\" lies before \"from\""},
      {R"({"interventions": "few"})", "/expect/interventions", "expected \"none\""},
      {R"({"interventions": {"at_least": 3, "at_most": 1}})", "/expect/interventions",
       "at_least is above at_most"},
      {R"({"stands": {"from": 10}})", "/expect/stands", "missing field \"to\""},
      {R"({"stop_before": [{"position": "far"}]})", "/expect/stop_before/0/position",
       "expected a number"},
      {R"({"stops": true})", "/expect/stops", "unknown key"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.expect);
    test::ScratchDir dir;
    const auto file = dir.write("run.json", stopRun(c.expect));
    const auto r = test::cli({"run", file.string()});
    EXPECT_EQ(r.status, kExitBadInput);
    EXPECT_NE(r.err.find(c.where + ": " + c.what), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace cabguard::sim
