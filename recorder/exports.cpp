// The sixteen exports of the recorder, under the plug-in's own names and
// conventions: each holds the call lock, starts the recorder at the first
// call and hands over to it.
#include "plugin/exports.h"

#include "platform.h"
#include "recorder.h"

namespace cabguard::rec {
namespace {

// Made at the first call and kept to the end: on Windows the loader's
// notification at unload must not run the destructor, which would unload
// the plug-in.
Recorder* theRecorder = nullptr;

Recorder& recorder() {
  if (theRecorder == nullptr) theRecorder = new Recorder();
  theRecorder->start();
  return *theRecorder;
}

}  // namespace

void unloadRecorder(bool releasePlugin) {
  const platform::CallGuard guard;
  if (theRecorder == nullptr) return;
  theRecorder->stop(releasePlugin);
  if (releasePlugin) {
    delete theRecorder;
    theRecorder = nullptr;
  }
}

}  // namespace cabguard::rec

using cabguard::rec::recorder;
using cabguard::rec::platform::CallGuard;

extern "C" {

void CABGUARD_CALL Load() {
  const CallGuard guard;
  recorder().load();
}
void CABGUARD_CALL Dispose() {
  const CallGuard guard;
  recorder().dispose();
}
std::int32_t CABGUARD_CALL GetPluginVersion() {
  const CallGuard guard;
  return recorder().getPluginVersion();
}
void CABGUARD_CALL SetVehicleSpec(VehicleSpec vehicle) {
  const CallGuard guard;
  recorder().setVehicleSpec(vehicle);
}
void CABGUARD_CALL Initialize(std::int32_t brakeState) {
  const CallGuard guard;
  recorder().initialize(brakeState);
}
Handles CABGUARD_CALL Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
  const CallGuard guard;
  return recorder().elapse(state, panel, sound);
}
void CABGUARD_CALL SetPower(std::int32_t notch) {
  const CallGuard guard;
  recorder().setPower(notch);
}
void CABGUARD_CALL SetBrake(std::int32_t notch) {
  const CallGuard guard;
  recorder().setBrake(notch);
}
void CABGUARD_CALL SetReverser(std::int32_t position) {
  const CallGuard guard;
  recorder().setReverser(position);
}
void CABGUARD_CALL KeyDown(std::int32_t key) {
  const CallGuard guard;
  recorder().keyDown(key);
}
void CABGUARD_CALL KeyUp(std::int32_t key) {
  const CallGuard guard;
  recorder().keyUp(key);
}
void CABGUARD_CALL HornBlow(std::int32_t horn) {
  const CallGuard guard;
  recorder().hornBlow(horn);
}
void CABGUARD_CALL DoorOpen() {
  const CallGuard guard;
  recorder().doorOpen();
}
void CABGUARD_CALL DoorClose() {
  const CallGuard guard;
  recorder().doorClose();
}
void CABGUARD_CALL SetSignal(std::int32_t aspect) {
  const CallGuard guard;
  recorder().setSignal(aspect);
}
void CABGUARD_CALL SetBeaconData(BeaconData beacon) {
  const CallGuard guard;
  recorder().setBeaconData(beacon);
}
}
