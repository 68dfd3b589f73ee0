// The exported entry points: each holds the exports' lock for its whole call
// and forwards to the one Boundary instance.
#include "plugin/exports.h"

#include "plugin/boundary.h"
#include "plugin/export_lock.h"
#include "plugin/platform.h"

namespace cabguard {
namespace {

// The one instance, constructed on first use (at library load, before the
// platform's load notification).
Boundary& boundaryInstance() {
  // The constructor binds the Controller to this object's own members, so the object must keep its
  // address; a function-local static never moves.
  static Boundary boundary;
  return boundary;
}

}  // namespace

// Takes no lock itself: the load notification calls it before the host can reach an export.
Boundary& theBoundary() {
  return boundaryInstance();
}

}  // namespace cabguard

using cabguard::boundaryInstance;
using cabguard::platform::ExportGuard;

extern "C" {

void CABGUARD_CALL Load() {
  const ExportGuard guard;
}
// Releases nothing; the instance and its settings paths stay until the library goes.
void CABGUARD_CALL Dispose() {
  const ExportGuard guard;
}
std::int32_t CABGUARD_CALL GetPluginVersion() {
  const ExportGuard guard;
  return kPluginInterfaceVersion;
}
void CABGUARD_CALL SetVehicleSpec(VehicleSpec vehicle) {
  const ExportGuard guard;
  boundaryInstance().setVehicleSpec(vehicle);
}
// The brake state passed here is ignored; the brake position comes from SetBrake alone.
void CABGUARD_CALL Initialize(std::int32_t /*brakeState*/) {
  const ExportGuard guard;
  boundaryInstance().initialize(cabguard::platform::profileSource());
}
Handles CABGUARD_CALL Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
  const ExportGuard guard;
  // The result is built before the guard's destructor runs, so it is copied under the lock. With a
  // last time of 5000, a state at 5016 passes 16 ms, one at 4000 passes 0.
  return boundaryInstance().elapse(state, panel, sound);
}
// Only stores the notch; the next Elapse acts on it.
void CABGUARD_CALL SetPower(std::int32_t notch) {
  const ExportGuard guard;
  boundaryInstance().setPower(notch);
}
void CABGUARD_CALL SetBrake(std::int32_t notch) {
  const ExportGuard guard;
  boundaryInstance().setBrake(notch);
}
void CABGUARD_CALL SetReverser(std::int32_t position) {
  const ExportGuard guard;
  boundaryInstance().setReverser(position);
}
void CABGUARD_CALL KeyDown(std::int32_t key) {
  const ExportGuard guard;
  boundaryInstance().keyDown(key);
}
void CABGUARD_CALL KeyUp(std::int32_t key) {
  const ExportGuard guard;
  boundaryInstance().keyUp(key);
}
void CABGUARD_CALL HornBlow(std::int32_t /*horn*/) {
  const ExportGuard guard;
}
void CABGUARD_CALL DoorOpen() {
  const ExportGuard guard;
}
void CABGUARD_CALL DoorClose() {
  const ExportGuard guard;
}
void CABGUARD_CALL SetSignal(std::int32_t aspect) {
  const ExportGuard guard;
  boundaryInstance().setSignal(aspect);
}
// Dispatched at once, with the speed the latest Elapse kept, since the call passes on none of its
// own.
void CABGUARD_CALL SetBeaconData(BeaconData beacon) {
  const ExportGuard guard;
  boundaryInstance().setBeaconData(beacon);
}
}
