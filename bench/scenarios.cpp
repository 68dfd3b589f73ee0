#include "scenarios.h"

namespace cabguard::bench {
namespace {

// Beacon types and the keys that select a mode.
constexpr std::int32_t kArmEnable = 5001, kSegmentBoundary = 5002, kRestriction = 5007,
                       kCrossing = 5008, kAuthority = 5100, kSegmentRestart = 5101,
                       kSegmentAppend = 5102;
constexpr std::int32_t kKeySection = 7, kKeyCode = 8, kKeyRestricted = 10;
// Aspects: five clear segments ahead, no signal code; and a code that
// signal-code mode runs on.
constexpr std::int32_t kAspectFiveSegments = 105, kAspectCode9 = 25;

}  // namespace

void Host::feedSections(const TrackData& data) {
  // The current segment ends at 300 m; then per section a 20 m segment that
  // is shown as a section and a 30 m gap, so sections never merge.
  beacon(kSegmentRestart, 0, 300.0F, 0);
  for (int i = 0; i < data.sections; ++i) {
    const float start = 300.0F + 50.0F * static_cast<float>(i);
    beacon(kSegmentAppend, 0, start + 20.0F, 1);
    beacon(kSegmentAppend, 0, start + 50.0F, 0);
  }
  beacon(kAuthority, 0, 0.0F, 3000);
  beacon(kSegmentBoundary, 0, data.firstBoundary, 0);
}

void Host::feedEntries(const TrackData& data) {
  // Speeds 40 to 80 km/h, 200 m long, starts spread from 400 m up to below
  // 10000 m (the largest start the packed entry carries).
  beacon(kRestriction, 0, 0.0F, 200 * 10 + 3);
  const int step = data.entries > 1 ? (9000 / data.entries) : 0;
  for (int i = 0; i < data.entries; ++i) {
    beacon(kRestriction, 0, 0.0F, (40 + 10 * (i % 5)) * 10 + 1);
    beacon(kRestriction, 0, 0.0F, (400 + step * i) * 10 + 2);
    beacon(kRestriction, 0, 0.0F, 0);
  }
}

void Host::start(int mode, const TrackData& data) {
  api_.setVehicleSpec(VehicleSpec{8, 0, 0, 0, 0});
  api_.initialize(0);
  timeMs_ = 0;
  api_.setBrake(0);
  api_.setPower(0);
  api_.setReverser(1);
  frame(0.0F, kFrameMs);

  // Pattern slots, taken while the train is in pattern mode: restrictions
  // to 45 and 60 km/h, line speed 90 km/h, a stop point at 900 m.
  beacon(6, 0, 0.0F, 600 * 1000 + 45);
  beacon(9, 0, 0.0F, 800 * 1000 + 60);
  beacon(12, 0, 0.0F, 90);
  beacon(3, 0, 900.0F, 0);

  // Section data at a standstill (accepted without the arm enable).
  if (mode == 3) beacon(kArmEnable, 0, 0.0F, 0);
  feedSections(data);
  for (int i = 0; i < data.crossings / 2; ++i)
    beacon(kCrossing, 0, 0.0F, 200 + 200 * i);
  api_.setSignal(mode == 1 ? kAspectCode9 : kAspectFiveSegments);

  // Restriction entries are committed only by a moving train; a frame of
  // zero length sets the speed without moving it.
  frame(kRunSpeed, 0);
  feedEntries(data);

  const std::int32_t keys[] = {0, kKeyCode, kKeyRestricted, kKeySection};
  if (mode != 0) {
    if (mode == 2) api_.setBrake(1);  // restricted mode is selected braking
    api_.keyDown(keys[mode]);
    frame(kRunSpeed, 0);
    api_.keyUp(keys[mode]);
    api_.setBrake(0);
  }
  frame(kRunSpeed, 0);
}

}  // namespace cabguard::bench
