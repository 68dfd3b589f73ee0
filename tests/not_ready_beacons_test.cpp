// A pattern beacon passed while the pattern equipment is not ready (its start
// delay after the cut-out switch or after signal-code mode, or before the
// first frame of a run) acts as if the equipment had been ready: its target
// runs on with the train and is supervised once the equipment is ready, and
// the emergency brake of a stop signal passed too close stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "fault_runs.h"

namespace cabguard::test {
namespace {

using Step = std::function<void(Drive&)>;

// What makes the equipment not ready in the run with the fault; the run
// without it takes three frames of the same speed instead.
void cutOutAndIn(Drive& d) {
  d.rig.key(kKeyPatternCutOut);
  d.frame(40.0F);
  d.rig.key(kKeyPatternCutOut);
  d.run(40.0F, 2);
}

void throughCodeMode(Drive& d) {
  d.rig.signal(kAspectCode8);
  d.frame(40.0F);
  d.rig.signal(kAspectCode1);
  d.run(40.0F, 2);
}

// At 40 km/h: the cause, then the beacon, then 40 s on.
Script duringStartDelay(const Step& cause, std::int32_t type, float at) {
  return [cause, type, at](Drive& d) {
    d.rig.driver(0, 5);
    d.run(40.0F, 10);
    if (d.faulty) {
      cause(d);
    } else {
      d.run(40.0F, 3);
    }
    d.rig.beacon(type, 0, at, 0);
    d.run(40.0F, 400);
  };
}

// The beacon comes before the run's first frame (in the run without the
// fault, right after it), after `before` has run a first run.
Script beforeFirstFrame(const Step& before, std::int32_t type, float at) {
  return [before, type, at](Drive& d) {
    d.rig.driver(0, 5);
    before(d);
    d.rig.initialize();
    if (d.faulty) d.rig.beacon(type, 0, at, 0);
    d.frame(30.0F, 0);
    if (!d.faulty) d.rig.beacon(type, 0, at, 0);
    d.run(30.0F, 400);
  };
}

void nothing(Drive&) {}

// A first run that ends in signal-code mode, so that the next run starts with
// code mode still committed.
void endInCodeMode(Drive& d) {
  d.rig.signal(kAspectCode8);
  d.run(30.0F, 3);
}

TEST(NotReadyBeacons, ActAsIfTheEquipmentHadBeenReady) {
  struct Case {
    const char* name;
    Script script;
    std::int32_t cleanBrakes;
  };
  const Case cases[] = {
      {"stop 300 m ahead, start delay after the cut-out",
       duringStartDelay(cutOutAndIn, kBeaconStopSignal, 300.0F), 8},
      {"stop 300 m ahead, start delay after code mode",
       duringStartDelay(throughCodeMode, kBeaconStopSignal, 300.0F), 8},
      {"stop passed at 50 m, start delay after the cut-out",
       duringStartDelay(cutOutAndIn, kBeaconStopSignalNear, 50.0F), 9},
      {"stop passed at 50 m, start delay after code mode",
       duringStartDelay(throughCodeMode, kBeaconStopSignalNearB, 50.0F), 9},
      {"stop passed at 50 m before the first frame",
       beforeFirstFrame(nothing, kBeaconStopSignalNear, 50.0F), 9},
      {"stop 300 m ahead before the first frame, the last run in code mode",
       beforeFirstFrame(endInCodeMode, kBeaconStopSignal, 300.0F), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectBrakesAtLeastAsMuch(c.script, c.cleanBrakes);
  }
}

}  // namespace
}  // namespace cabguard::test
