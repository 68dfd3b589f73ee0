// How long the growable lists get on a long run: a route that repeats a
// block of section beacons every kilometre is run for 500 km in each of
// three set-ups, and the list sizes and the heap in use are printed every
// 100 km. Drives the core directly (the exports do not show list sizes).
#include <malloc.h>

#include <cstdio>
#include <memory>

#include "common/protocol.h"
#include "plugin/boundary.h"
#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace {

using namespace cabguard;  // the protocol names, Boundary and Controller

constexpr float kSpeed = 80.0F;
constexpr std::int32_t kFrameMs = 20;
constexpr double kBlockMetres = 1000.0;
constexpr int kBlocks = 500;

void beacon(Boundary& b, std::int32_t type, float distance, std::int32_t data) {
  b.setBeaconData(BeaconData{type, 0, distance, data});
}

// One kilometre of route: segments and sections ahead, the authority, a
// restriction, a crossing and a signal clearing five segments.
void feedBlock(Boundary& b) {
  beacon(b, kBeaconSegmentRestart, 400.0F, 1);
  beacon(b, kBeaconSegmentAppend, 600.0F, 1);
  beacon(b, kBeaconSegmentAppend, 800.0F, 0);
  beacon(b, kBeaconSegmentAppend, 1000.0F, 1);
  beacon(b, kBeaconSegmentBoundary, 400.0F, 0);
  beacon(b, kBeaconAuthority, 0.0F, 2000);
  beacon(b, kBeaconRestrictionStep, 0.0F, 60 * 10 + kStepSpeed);
  beacon(b, kBeaconRestrictionStep, 0.0F, 500 * 10 + kStepDistance);
  beacon(b, kBeaconRestrictionStep, 0.0F, 200 * 10 + kStepLength);
  beacon(b, kBeaconRestrictionStep, 0.0F, kStepCommit);
  beacon(b, kBeaconCrossing, 0.0F, 300);
  b.setSignal(kAspectSegmentBase + 5);
}

struct Setup {
  const char* name;
  int modeKey;            // 0: stay in pattern mode
  bool cutOut;            // modes 1 to 3 cut out (key 13)
  bool armEnable = true;  // beacon 5001 given: section data accepted while moving
};

void run(const Setup& setup) {
  auto b = std::make_unique<Boundary>();
  const cabguard::FileProfileSource source(cabguard::platform::loadRegularFile);
  b->setVehicleSpec(VehicleSpec{8, 0, 0, 0, 0});
  b->initialize(source);
  b->setReverser(1);
  std::int32_t panel[256] = {};
  std::int32_t sound[32] = {};
  std::int32_t clock = 0;
  VehicleState state{};
  auto frame = [&](float speed) {
    clock += kFrameMs;
    state.speed = speed;
    state.timeMs = clock;
    b->elapse(state, panel, sound);
  };
  frame(0.0F);
  if (setup.armEnable) beacon(*b, 5001, 0.0F, 0);
  if (setup.cutOut) b->keyDown(kKeyModesCutOut);
  if (setup.modeKey != 0) b->keyDown(setup.modeKey);
  frame(kSpeed);
  if (setup.modeKey != 0) b->keyUp(setup.modeKey);

  const Controller& c = b->controller;
  std::printf("%s (mode %d)\n", setup.name, c.activeMode);
  std::printf("  %6s %9s %9s %9s %9s %12s\n", "km", "segments", "sections", "entries", "crossings",
              "heap bytes");
  double run = 0.0;
  for (int block = 1; block <= kBlocks; ++block) {
    feedBlock(*b);
    for (double ahead = 0.0; ahead < kBlockMetres;) {
      frame(kSpeed);
      ahead += kSpeed / 3.6 * kFrameMs / 1000.0;
    }
    run += kBlockMetres;
    if (block % 100 == 0) {
      const struct mallinfo2 mi = mallinfo2();
      std::printf("  %6.0f %9zu %9zu %9zu %9zu %12zu\n", run / 1000.0, c.segmentLengths[0].size(),
                  c.sections.size(), c.entryDistance[0].size(), c.crossingDistances.size(),
                  mi.uordblks);
    }
  }
}

}  // namespace

int main() {
  run({"section mode, armed", 7, false});
  run({"pattern mode", 0, false});
  run({"pattern mode, modes 1 to 3 cut out", 0, true});
  run({"pattern mode, modes 1 to 3 cut out, no arm enable", 0, true, false});
  return 0;
}
