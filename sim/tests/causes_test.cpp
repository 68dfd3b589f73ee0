// The cause the summary gives each intervention, one scenario per kind, read
// from what the built plug-in shows during the run.
#include <gtest/gtest.h>

#include <string>

#include "commands.h"
#include "plugin_host.h"
#include "scenario_reader.h"
#include "simulation.h"
#include "summary.h"

namespace cabguard::sim {
namespace {

// The constants hold members without the outer braces. They are put into the objects of a scenario
// later, so they must not end with a comma.
const char* kVehicle = R"("brake_notches": 8,
  "brake_decelerations": [0.6, 1.2, 1.8, 2.4, 2.8, 3.2, 3.6, 4.0],
  "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6])";
// Brake notches too weak to hold a section curve, so the emergency curve is
// reached.
const char* kWeakVehicle = R"("brake_notches": 8,
  "brake_decelerations": [0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45],
  "emergency_deceleration": 4.8, "power_accelerations": [0.8, 1.4, 2.0, 2.6])";
// Section beacons arming section mode with three segments and an authority.
std::string sectionRoute(int authority) {
  // Counted from their own beacons, 3 + 397, 4 + 1196 and 5 + 1995 give 400, 1200 and 2000 m,
  // evenly 800 m apart. The beacons lie within the first 10 m, ahead of the key press that the
  // section cases place at position 10.
  return R"("signals": [{"position": 2400, "aspect": 103}], "beacons": [
    {"position": 2, "type": 5001}, {"position": 3, "type": 5002, "distance": 397},
    {"position": 4, "type": 5102, "distance": 1196}, {"position": 5, "type": 5102, "distance": 1995},
    {"position": 10, "type": 5100, "authority": )" +
         std::to_string(authority) + "}]";
}
const char* kCodeRoute = R"("signals": [{"position": 300, "aspect": 23}])";
const char* kCodeThenRed = R"("signals": [{"position": 300, "aspect": 23},
  {"position": 900, "aspect": 0}])";

// Throws instead of asserting, because the ASSERT macros cannot be used in a function that returns
// a value; the test then fails with the message. Each run creates a plug-in folder of its own, so
// no plug-in state is left over from the case before.
Summary runText(const std::string& text) {
  const ScenarioRead read = parseScenario(text, "causes.json");
  if (!read.scenario) throw std::runtime_error(formatProblem("causes.json", read.problems[0]));
  std::string error;
  const auto folder = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  if (folder == nullptr) throw std::runtime_error(error);
  // The calls work through the exports of folder, which must therefore outlive them; declared
  // earlier, it is destroyed later.
  HostCalls calls(folder->exports(), nullptr);
  Summary summary(read.scenario->vehicle.brakeNotches);
  runScenario(*read.scenario, calls, {&summary});
  return summary;
}

// The strings from vehicle to end are the bodies of the scenario objects of the same names.
struct CauseCase {
  const char* name;
  std::string vehicle, route, driver, end;
  std::string cause;  // the start of describe() of the last intervention
};

TEST(Causes, EachKindOfInterventionNamesItsCause) {
  const std::string stop = R"("time": 200, "stopped_for": 5)";
  // In the speed cases the driver aims above the limit: 80 against 65 km/h for code 8, and 40 or
  // 50 against 25 for the low-speed selection and restricted speed. The roll-back case starts in
  // reverse, so its profile begins at -1000 to cover positions behind 0 before the reverser goes
  // forward at 20 s.
  const CauseCase cases[] = {
      {"pattern curve", kVehicle,
       R"("signals": [{"position": 1600, "aspect": 0}], "beacons": [{"position": 1000, "type": 3}])",
       R"("profile": [{"from": 0, "speed": 70}])", stop, "pattern brake curve (notch 8)"},
      {"stop point reported too close", kVehicle,
       R"("signals": [{"position": 600, "aspect": 0}], "beacons": [{"position": 550, "type": 4}])",
       R"("profile": [{"from": 0, "speed": 50}])", stop,
       "emergency: signal passed too close (emergency notch)"},
      {"code limit", kVehicle, kCodeRoute, R"("profile": [{"from": 0, "speed": 80}])",
       R"("time": 60)", "code 8 (65 km/h) exceeded (notch 7)"},
      {"low-speed selection", kVehicle, kCodeRoute,
       R"("profile": [{"from": 0, "speed": 40}], "events": [{"time": 1, "press": 12}])",
       R"("time": 40)", "low-speed selection (25 km/h) exceeded (notch 7)"},
      {"red signal in signal-code mode", kVehicle, kCodeThenRed,
       R"("profile": [{"from": 0, "speed": 50}])", stop,
       "emergency: no signal code (emergency notch)"},
      {"roll-back", kVehicle, kCodeRoute,
       R"("reverser": -1, "profile": [{"from": -1000, "speed": 20}],
          "events": [{"time": 20, "reverser": 1}])",
       R"("time": 40)", "emergency: rolled back (emergency notch)"},
      {"restricted-speed mode", kVehicle, kCodeThenRed,
       R"("profile": [{"from": 0, "speed": 50}], "events": [{"time": 50, "brake": 9},
          {"time": 52, "press": 10, "hold": 1}, {"time": 55, "automatic": true}])",
       R"("time": 90)", "restricted speed (25 km/h) exceeded (notch 7)"},
      {"section curves", kVehicle, sectionRoute(1790),
       R"("profile": [{"from": 0, "speed": 75}], "events": [{"position": 10, "press": 7}])",
       R"("time": 120)", "section notch 4"},
      {"section fault", kVehicle, sectionRoute(1790),
       R"("profile": [{"from": 0, "speed": 40}],
          "events": [{"position": 10, "press": 7}, {"time": 40, "reverser": -1}])",
       R"("time": 60)", "emergency: section fault, reverse running not allowed (emergency notch)"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "{\"vehicle\": {" + c.vehicle + "}, \"route\": {" + c.route +
                             "}, \"driver\": {" + c.driver + "}, \"end\": {" + c.end + "}}";
    const Summary s = runText(text);
    ASSERT_FALSE(s.interventions.empty());
    // Only the last intervention counts, and only the beginning of its text, so a longer
    // description also fits. The 8 is the number of brake notches of the vehicle.
    EXPECT_EQ(describe(s.interventions.back(), 8).rfind(c.cause, 0), 0u)
        << describe(s.interventions.back(), 8);
  }
}

// Where one cause follows another the summary keeps them apart: the weak
// brake's notches, then the emergency curve; and after the curves have stopped
// the train, the standstill hold.
TEST(Causes, ACauseThatTakesOverStartsAnIntervention) {
  // Both runs have the same driver, so they differ in vehicle and authority alone.
  const auto run = [](const std::string& vehicle, int authority) {
    return runText("{\"vehicle\": {" + vehicle + "}, \"route\": {" + sectionRoute(authority) +
                   R"(}, "driver": {"profile": [{"from": 0, "speed": 75}],
                   "events": [{"position": 10, "press": 7}]}, "end": {"time": 200, "stopped_for": 8}})");
  };
  const Summary weak = run(kWeakVehicle, 600);
  ASSERT_EQ(weak.interventions.size(), 2u);
  EXPECT_EQ(causeText(weak.interventions[1].cause), "emergency: section emergency curve");
  // The second intervention starts in the very next frame: no gap between the two and no frame
  // counted twice.
  EXPECT_EQ(weak.interventions[1].startFrame, weak.interventions[0].endFrame + 1);

  const Summary held = run(kVehicle, 1790);
  ASSERT_GE(held.interventions.size(), 2u);
  const Intervention& hold = held.interventions.back();
  EXPECT_EQ(describe(hold, 8), "section standstill hold (notch 4)");
  EXPECT_LT(std::abs(hold.speed), 0.9);
  // Comparing i + 1 leaves out the last entry, the hold, without subtracting from an unsigned
  // size.
  for (std::size_t i = 0; i + 1 < held.interventions.size(); ++i) {
    EXPECT_EQ(held.interventions[i].cause.kind, CauseKind::SectionNotch);
  }
}

TEST(Causes, AChainOfNotchesIsSummarisedInOneLine) {
  // Filled by hand, so the wording is checked without a run. The duration 48.4 - 10.0 = 38.4 s is
  // printed as 38.
  Intervention i;
  i.cause = {CauseKind::SectionNotch, 0};
  i.time = 10.0;
  i.endTime = 48.4;
  i.lowestNotch = 4;
  i.highestNotch = 7;
  i.notchChanges = 120;
  EXPECT_EQ(describe(i, 8), "section notches 4 to 7, 120 changes over 38 s");
  i.cause = {CauseKind::CodeLimit, 8};
  // With lowest and highest equal, a single notch is named; the 120 changes and the times are
  // still in the record but do not appear.
  i.lowestNotch = i.highestNotch = 7;
  EXPECT_EQ(describe(i, 8), "code 8 (65 km/h) exceeded (notch 7)");
  // A code of -1 is worded as no signal code, with 0 km/h as its limit.
  i.cause = {CauseKind::CodeLimit, -1};
  EXPECT_EQ(describe(i, 8), "no signal code (0 km/h) exceeded (notch 7)");
}

}  // namespace
}  // namespace cabguard::sim
