// The bundled examples, each run end to end through the built plug-in with
// its key result checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "plugin_host.h"
#include "scenario_reader.h"
#include "sim_fixture.h"
#include "simulation.h"
#include "summary.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;

// The highest speed and the modes seen between two positions.
class Stretch : public FrameObserver {
 public:
  Stretch(double from, double to) : from_(from), to_(to) {}
  void onFrame(const FrameRow& row) override {
    if (row.position < from_ || row.position > to_) return;
    top = std::max(top, static_cast<double>(row.speed));
  }
  double top = 0.0;

 private:
  double from_, to_;
};

struct ExampleRun {
  Scenario scenario;
  Summary summary{8};
};

void runExample(const std::string& name, ExampleRun& run, std::vector<FrameObserver*> extra = {}) {
  const fs::path dir = fs::path(CABGUARD_SIM_EXAMPLES) / name;
  const ScenarioRead read = readScenario(dir / (name + ".json"));
  ASSERT_TRUE(read.scenario) << formatProblem(dir, read.problems.front());
  run.scenario = *read.scenario;
  run.summary = Summary(run.scenario.vehicle.brakeNotches);
  PluginSetup setup = PluginSetup::of(defaultLibrary());
  if (fs::exists(dir / "ZEMKA.ini")) setup.zemka = dir / "ZEMKA.ini";
  if (fs::exists(dir / "TOVRIK.ini")) setup.tovrik = dir / "TOVRIK.ini";
  std::string error;
  const auto folder = createPluginFolder(setup, error);
  ASSERT_NE(folder, nullptr) << error;
  HostCalls calls(folder->exports(), nullptr);
  extra.push_back(&run.summary);
  runScenario(run.scenario, calls, extra);
}

bool imposed(const Summary& s, std::int32_t notch, double from, double to) {
  for (const Intervention& i : s.interventions) {
    if (i.endPosition < from || i.position > to) continue;
    if (i.imposed(notch)) return true;
  }
  return false;
}

TEST(Examples, PatternModeStopsTheTrainBeforeTheRedSignal) {
  ExampleRun run;
  Stretch restriction(900.0, 1300.0);
  ASSERT_NO_FATAL_FAILURE(runExample("pattern_stop", run, {&restriction}));
  const Summary& s = run.summary;
  const double signal = run.scenario.route.signals.at(0).position;
  ASSERT_TRUE(s.standing());
  EXPECT_LT(s.endPosition, signal);
  // The protection, not the driver, made the stop: full service braking
  // close to the stop point 10 m short of the signal.
  EXPECT_GT(s.endPosition, signal - 40.0);
  EXPECT_TRUE(imposed(s, run.scenario.vehicle.brakeNotches, signal - 600.0, signal));
  EXPECT_TRUE(s.modeChanges.empty());
  EXPECT_EQ(s.firstMode, 0);
  // The driver kept to the restriction, so nothing intervened there.
  EXPECT_LE(restriction.top, 45.0);
  EXPECT_FALSE(imposed(s, run.scenario.vehicle.brakeNotches, 0.0, 1300.0));
}

TEST(Examples, SignalCodeModeBrakesAtEachLimitTheDriverMisses) {
  ExampleRun run;
  Stretch after45(1560.0, 2500.0);
  ASSERT_NO_FATAL_FAILURE(runExample("code_falling", run, {&after45}));
  const Summary& s = run.summary;
  EXPECT_EQ(s.firstMode, 1);
  EXPECT_TRUE(s.modeChanges.empty());
  // Brake notch 7 where the code fell to 45 km/h unannounced; the speed is
  // held below the limit from there on.
  EXPECT_TRUE(imposed(s, 7, 1500.0, 1560.0));
  EXPECT_LT(after45.top, 45.5);
  // The stop code after signal D brakes the train to a stand before E.
  ASSERT_TRUE(s.standing());
  EXPECT_GT(s.endPosition, 3300.0);
  EXPECT_LT(s.endPosition, 3700.0);
  EXPECT_TRUE(imposed(s, 7, 3300.0, 3700.0));
}

TEST(Examples, SectionModeStopsShortOfTheEndOfAuthority) {
  ExampleRun run;
  Stretch restriction(800.0, 1100.0);
  ASSERT_NO_FATAL_FAILURE(runExample("section_authority", run, {&restriction}));
  const Summary& s = run.summary;
  ASSERT_EQ(s.modeChanges.size(), 1u);
  EXPECT_EQ(s.modeChanges[0].to, 3);
  // The 5007 restriction holds the train to 45 km/h over its length.
  EXPECT_LT(restriction.top, 45.5);
  EXPECT_TRUE(imposed(s, 4, 400.0, 800.0));
  const double endOfAuthority = 1800.0;
  ASSERT_TRUE(s.standing());
  EXPECT_LT(s.endPosition, endOfAuthority);
  EXPECT_GT(s.endPosition, endOfAuthority - 60.0);
  EXPECT_TRUE(imposed(s, 4, 1200.0, endOfAuthority));
}

TEST(Examples, TheMinimalSectionModeRouteBrakesOnlyAtTheEndOfItsClearSegments) {
  ExampleRun run;
  ASSERT_NO_FATAL_FAILURE(runExample("section_minimal", run));
  const Summary& s = run.summary;
  ASSERT_EQ(s.modeChanges.size(), 1u);
  EXPECT_EQ(s.modeChanges[0].to, 3);
  // Two clear segments end 1200 m beyond the beacon at 7 m; the train is
  // stopped 20 m short, in service notches, never in emergency.
  const double endOfClearSegments = 1207.0;
  ASSERT_TRUE(s.standing());
  EXPECT_LT(s.endPosition, endOfClearSegments - 15.0);
  EXPECT_GT(s.endPosition, endOfClearSegments - 40.0);
  const std::int32_t emergency = run.scenario.vehicle.brakeNotches + 1;
  for (const Intervention& i : s.interventions) {
    EXPECT_GT(i.position, 500.0);
    EXPECT_FALSE(i.imposed(emergency));
  }
}

TEST(Examples, EveryExampleKeepsItsExpectations) {
  const auto result = test::cli({"run", CABGUARD_SIM_EXAMPLES});
  EXPECT_EQ(result.status, kExitOk) << result.out << result.err;
  EXPECT_NE(result.out.find(" PASS, 0 FAIL"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("\nFAIL"), std::string::npos) << result.out;
}

TEST(Examples, TheCommandWritesTraceReportAndPlotAndNothingElse) {
  test::ScratchDir out;
  const fs::path scenario = fs::path(CABGUARD_SIM_EXAMPLES) / "pattern_stop" / "pattern_stop.json";
  const auto result = test::cli({"run", scenario.string(), "--output-dir", out.path().string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("the train stands at"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("signal S1 at 2600.0 m:"), std::string::npos) << result.out;
  auto entries = out.entries();
  std::sort(entries.begin(), entries.end());
  const bool plotted =
      std::find(entries.begin(), entries.end(), "pattern_stop.svg") != entries.end();
  EXPECT_EQ(entries.size(), plotted ? 3u : 2u);
  EXPECT_EQ(entries[0], "pattern_stop.csv");
  EXPECT_EQ(entries[1], "pattern_stop.html");
  if (plotted) {
    std::ifstream svg(out.path() / "pattern_stop.svg");
    const std::string text((std::istreambuf_iterator<char>(svg)), {});
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("S1 (aspect 0)"), std::string::npos);
  } else {
    EXPECT_NE(result.err.find("gnuplot is not installed"), std::string::npos);
  }
}

}  // namespace
}  // namespace cabguard::sim
