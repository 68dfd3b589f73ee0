// The exported entry points: each forwards to the one Boundary instance.
#include "plugin/exports.h"

#include "plugin/boundary.h"
#include "plugin/platform.h"

namespace cabguard {

// Constructed at library load, before the platform's load notification.
Boundary& theBoundary() {
  static Boundary boundary;
  return boundary;
}

}  // namespace cabguard

using cabguard::theBoundary;

extern "C" {

void CABGUARD_CALL Load() {}
void CABGUARD_CALL Dispose() {}
std::int32_t CABGUARD_CALL GetPluginVersion() {
  return kPluginInterfaceVersion;
}
void CABGUARD_CALL SetVehicleSpec(VehicleSpec vehicle) {
  theBoundary().setVehicleSpec(vehicle);
}
void CABGUARD_CALL Initialize(std::int32_t /*brakeState*/) {
  theBoundary().initialize(cabguard::platform::profileSource());
}
Handles CABGUARD_CALL Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
  return theBoundary().elapse(state, panel, sound);
}
void CABGUARD_CALL SetPower(std::int32_t notch) {
  theBoundary().setPower(notch);
}
void CABGUARD_CALL SetBrake(std::int32_t notch) {
  theBoundary().setBrake(notch);
}
void CABGUARD_CALL SetReverser(std::int32_t position) {
  theBoundary().setReverser(position);
}
void CABGUARD_CALL KeyDown(std::int32_t key) {
  theBoundary().keyDown(key);
}
void CABGUARD_CALL KeyUp(std::int32_t key) {
  theBoundary().keyUp(key);
}
void CABGUARD_CALL HornBlow(std::int32_t /*horn*/) {}
void CABGUARD_CALL DoorOpen() {}
void CABGUARD_CALL DoorClose() {}
void CABGUARD_CALL SetSignal(std::int32_t aspect) {
  theBoundary().setSignal(aspect);
}
void CABGUARD_CALL SetBeaconData(BeaconData beacon) {
  theBoundary().setBeaconData(beacon);
}
}
