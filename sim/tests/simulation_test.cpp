// The host's side of a run: the calling order, the clock, when beacons,
// signals and scripted inputs reach the plug-in, and a recorded run that
// replays to the same handles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "call_executor.h"
#include "call_log.h"
#include "plugin_host.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

using host::Call;
using host::CallKind;

std::vector<Call> readLog(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<Call> calls;
  std::string line, error;
  while (std::getline(in, line)) {
    Call call;
    const host::LineKind kind = host::parseCallLine(line, call, error);
    EXPECT_NE(kind, host::LineKind::Malformed) << line << ": " << error;
    if (kind == host::LineKind::Call) calls.push_back(call);
  }
  return calls;
}

struct TraceRow {
  double time, position, speed;
  int brake, power, reverser, mode;
};

std::vector<TraceRow> readTrace(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("time_s,position_m,speed_kmh,driver_brake,driver_power,brake,", 0), 0u);
  std::vector<TraceRow> rows;
  while (std::getline(in, line)) {
    TraceRow r{};
    int driverBrake = 0, driverPower = 0;
    EXPECT_EQ(
        // NOLINTNEXTLINE(cert-err34-c): the number of fields read is checked
        std::sscanf(line.c_str(), "%lf,%lf,%lf,%d,%d,%d,%d,%d,%d", &r.time, &r.position, &r.speed,
                    &driverBrake, &driverPower, &r.brake, &r.power, &r.reverser, &r.mode),
        9)
        << line;
    rows.push_back(r);
  }
  return rows;
}

// A short route with something of every kind on it.
const char* kRoute = R"(
  "signals": [
    {"position": 300, "aspects": [{"time": 0, "aspect": 0}, {"time": 5, "aspect": 3}]},
    {"position": 2000, "aspect": 0}
  ],
  "beacons": [
    {"position": 100, "type": 3},
    {"position": 150, "type": 6, "limit": 25, "at": 100, "aspect": 7, "distance": 1.5}
  ])";

const char* kDriver = R"(
  "profile": [{"from": 0, "speed": 40}],
  "events": [
    {"time": 1, "press": 14, "hold": 0.5},
    {"position": 250, "brake": 2},
    {"time": 40, "automatic": true}
  ])";

class RecordedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto scenario =
        dir.write("s.json", test::scenarioText("", kRoute, kDriver, R"("time": 45)"));
    const auto result = test::cli({"run", scenario.string(), "--record", log().string(), "--trace",
                                   (dir.path() / "t.csv").string(), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    calls = readLog(log());
    rows = readTrace(dir.path() / "t.csv");
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].kind == CallKind::Elapse) elapses.push_back(i);
    }
  }
  std::filesystem::path log() const { return dir.path() / "calls.log"; }

  // Index of the first Elapse whose location has reached x.
  std::size_t frameAt(double x) const {
    for (std::size_t f = 0; f < elapses.size(); ++f) {
      if (calls[elapses[f]].state.location >= x) return f;
    }
    return elapses.size();
  }
  // The between-frame calls made just before frame f's Elapse.
  std::vector<Call> before(std::size_t f) const {
    const std::size_t from = f == 0 ? 0 : elapses[f - 1] + 1;
    return {calls.begin() + static_cast<long>(from), calls.begin() + static_cast<long>(elapses[f])};
  }

  test::ScratchDir dir;
  std::vector<Call> calls;
  std::vector<TraceRow> rows;
  std::vector<std::size_t> elapses;
};

TEST_F(RecordedRun, CallsComeInTheHostsOrderOnTheFramesClock) {
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, CallKind::Load);
  EXPECT_EQ(calls[1].kind, CallKind::GetPluginVersion);
  EXPECT_EQ(calls[2].kind, CallKind::SetVehicleSpec);
  EXPECT_EQ(calls[2].vehicle.brakeNotches, 2);
  EXPECT_EQ(calls[3].kind, CallKind::Initialize);
  EXPECT_EQ(calls.back().kind, CallKind::Dispose);
  // Every handle is reported before the first frame.
  std::vector<CallKind> first;
  for (const Call& c : before(0))
    first.push_back(c.kind);
  for (CallKind k :
       {CallKind::SetReverser, CallKind::SetPower, CallKind::SetBrake, CallKind::SetSignal}) {
    EXPECT_NE(std::find(first.begin(), first.end(), k), first.end()) << host::callName(k);
  }
  // One Elapse per trace row; the clock is the frame number times 1/60 s,
  // never a running sum; the speed is the float the trace shows.
  ASSERT_EQ(elapses.size(), rows.size());
  EXPECT_EQ(rows.size(), 45u * 60u + 1u);
  for (std::size_t f = 0; f < elapses.size(); ++f) {
    const VehicleState& s = calls[elapses[f]].state;
    ASSERT_EQ(s.timeMs,
              static_cast<std::int32_t>(std::llround(static_cast<double>(f) * 1000.0 / 60.0)))
        << f;
    ASSERT_NEAR(static_cast<double>(s.speed), rows[f].speed, 0.0005) << f;
    ASSERT_NEAR(s.location, rows[f].position, 0.0005) << f;
  }
  EXPECT_EQ(calls[elapses.back()].state.timeMs, 45000);
}

TEST_F(RecordedRun, BeaconsAndSignalsReachThePluginAsTheTrainPassesThem) {
  // The beacon at 100 m goes in the frame that reaches 100 m, with the aspect
  // and distance of the signal beyond it; the one at 150 m with its own.
  const std::size_t at100 = frameAt(100.0);
  ASSERT_GT(at100, 0u);
  ASSERT_LT(calls[elapses[at100 - 1]].state.location, 100.0);
  std::vector<BeaconData> passed;
  for (std::size_t f = 0; f < elapses.size(); ++f) {
    for (const Call& c : before(f)) {
      if (c.kind != CallKind::SetBeaconData) continue;
      passed.push_back(c.beacon);
      EXPECT_EQ(f, frameAt(c.beacon.type == 3 ? 100.0 : 150.0)) << c.beacon.type;
    }
  }
  ASSERT_EQ(passed.size(), 2u);
  const double timeAt100 = static_cast<double>(at100) / 60.0;
  EXPECT_EQ(passed[0].aspect, timeAt100 >= 5.0 ? 3 : 0);
  EXPECT_NEAR(static_cast<double>(passed[0].distance), 200.0, 1e-4);
  EXPECT_EQ(passed[1].aspect, 7);
  EXPECT_EQ(passed[1].distance, 1.5f);
  EXPECT_EQ(passed[1].data, 100025);
  // Signal aspects: red at the start, 3 from 5 s on, then the next signal's
  // red once the first is passed; nothing in between.
  std::vector<std::pair<std::size_t, std::int32_t>> signals;
  for (std::size_t f = 0; f < elapses.size(); ++f) {
    for (const Call& c : before(f)) {
      if (c.kind == CallKind::SetSignal) signals.emplace_back(f, c.value);
    }
  }
  const std::vector<std::pair<std::size_t, std::int32_t>> expected{
      {0, 0}, {300, 3}, {frameAt(300.0 + 1e-9), 0}};
  EXPECT_EQ(signals, expected);
}

TEST_F(RecordedRun, ScriptedInputsReachThePluginWhenDue) {
  std::vector<std::pair<std::size_t, Call>> keys, brakes;
  for (std::size_t f = 0; f < elapses.size(); ++f) {
    for (const Call& c : before(f)) {
      if (c.kind == CallKind::KeyDown || c.kind == CallKind::KeyUp) keys.emplace_back(f, c);
      if (c.kind == CallKind::SetBrake) brakes.emplace_back(f, c);
    }
  }
  // Pressed at 1 s, released 0.5 s later.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first, 60u);
  EXPECT_EQ(keys[0].second.kind, CallKind::KeyDown);
  EXPECT_EQ(keys[0].second.value, 14);
  EXPECT_EQ(keys[1].first, 90u);
  EXPECT_EQ(keys[1].second.kind, CallKind::KeyUp);
  // Brake 2 at 250 m takes the notches from the model until 40 s: no other
  // brake call in between.
  const std::size_t at250 = frameAt(250.0);
  bool seen = false;
  for (const auto& [f, c] : brakes) {
    if (f == at250) {
      EXPECT_EQ(c.value, 2);
      seen = true;
    } else {
      EXPECT_TRUE(f < at250 || f >= std::size_t{40} * 60)
          << "brake " << c.value << " at frame " << f;
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(RecordedRun, TheCallLogReplaysToTheSameHandles) {
  std::string error;
  const auto folder = createPluginFolder(PluginSetup::of(defaultLibrary()), error);
  ASSERT_NE(folder, nullptr) << error;
  host::CallExecutor executor(folder->exports());
  std::size_t frame = 0;
  for (const Call& c : calls) {
    const bool printed = executor.execute(c);
    if (c.kind != CallKind::Elapse) continue;
    ASSERT_TRUE(printed);
    int brake = 0, power = 0, reverser = 0;
    // NOLINTNEXTLINE(cert-err34-c): the number of fields read is checked
    ASSERT_EQ(std::sscanf(executor.output().c_str(), "E %d %d %d", &brake, &power, &reverser), 3);
    ASSERT_EQ(brake, rows[frame].brake) << frame;
    ASSERT_EQ(power, rows[frame].power) << frame;
    ASSERT_EQ(reverser, rows[frame].reverser) << frame;
    ASSERT_EQ(executor.panel()[254], rows[frame].mode) << frame;
    ++frame;
  }
  EXPECT_EQ(frame, rows.size());
}

}  // namespace
}  // namespace cabguard::sim
