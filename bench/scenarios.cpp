#include "scenarios.h"

#include "common/protocol.h"

namespace cabguard::bench {

void Host::feedSections(const TrackData& data) {
  // The current segment ends at 300 m; then per section a 20 m segment that
  // is shown as a section and a 30 m gap, so sections never merge.
  beacon(kBeaconSegmentRestart, 0, 300.0F, 0);
  for (int i = 0; i < data.sections; ++i) {
    const float start = 300.0F + 50.0F * static_cast<float>(i);
    beacon(kBeaconSegmentAppend, 0, start + 20.0F, 1);
    beacon(kBeaconSegmentAppend, 0, start + 50.0F, 0);
  }
  beacon(kBeaconAuthority, 0, 0.0F, 3000);
  beacon(kBeaconSegmentBoundary, 0, data.firstBoundary, 0);
}

void Host::feedEntries(const TrackData& data) {
  // Speeds 40 to 80 km/h, 200 m long, starts spread from 400 m up to below
  // 10000 m (the largest start the packed entry carries).
  beacon(kBeaconRestrictionStep, 0, 0.0F, 200 * 10 + kStepLength);
  const int step = data.entries > 1 ? (9000 / data.entries) : 0;
  for (int i = 0; i < data.entries; ++i) {
    beacon(kBeaconRestrictionStep, 0, 0.0F, (40 + 10 * (i % 5)) * 10 + kStepSpeed);
    beacon(kBeaconRestrictionStep, 0, 0.0F, (400 + step * i) * 10 + kStepDistance);
    beacon(kBeaconRestrictionStep, 0, 0.0F, kStepCommit);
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
  beacon(kBeaconRestriction1, 0, 0.0F, 600 * 1000 + 45);
  beacon(kBeaconRestriction2, 0, 0.0F, 800 * 1000 + 60);
  beacon(kBeaconLineSpeed, 0, 0.0F, 90);
  beacon(kBeaconStopSignal, 0, 900.0F, 0);

  // Section data at a standstill (accepted without the arm enable).
  if (mode == 3) beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  feedSections(data);
  for (int i = 0; i < data.crossings / 2; ++i)
    beacon(kBeaconCrossing, 0, 0.0F, 200 + 200 * i);
  api_.setSignal(mode == 1 ? kAspectCode9 : kAspectSegmentBase + 5);

  // Restriction entries are committed only by a moving train; a frame of
  // zero length sets the speed without moving it.
  frame(kRunSpeed, 0);
  feedEntries(data);

  const std::int32_t keys[] = {0, kKeySelectCode, kKeySelectRestricted, kKeySelectSection};
  if (mode != 0) {
    if (mode == 2) api_.setBrake(1);  // restricted mode is selected braking
    api_.keyDown(keys[mode]);
    frame(kRunSpeed, 0);
    api_.keyUp(keys[mode]);
    api_.setBrake(0);
  }
  frame(kRunSpeed, 0);
}

std::unique_ptr<host::PluginFolder> loadPlugin(const std::string& soPath, std::string& error) {
  return host::PluginFolder::create(host::PluginSetup::of(soPath), error, "cabguard-bench-");
}

host::ElapseFn loadFloor(const std::string& soPath, std::string& error) {
  static std::unique_ptr<host::Module> floor;
  floor = host::Module::open(soPath, error);
  if (floor == nullptr) return nullptr;
  void* elapse = floor->find("FloorElapse");
  if (elapse == nullptr) error = soPath + " does not export FloorElapse";
  return reinterpret_cast<host::ElapseFn>(elapse);
}

}  // namespace cabguard::bench
