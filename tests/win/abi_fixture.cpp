// A DLL with the sixteen entry points built the wrong way (the calling
// convention and export style come from the build), for checking that the
// ABI check rejects it.
#include <cstdint>

#include "common/host_records.h"

#ifndef FIXTURE_EXPORT
#define FIXTURE_EXPORT
#endif

namespace {
volatile std::int32_t sink = 0;
}

extern "C" {
FIXTURE_EXPORT void FIXTURE_CALL Load() {}
FIXTURE_EXPORT void FIXTURE_CALL Dispose() {}
FIXTURE_EXPORT std::int32_t FIXTURE_CALL GetPluginVersion() {
  return 0x20000;
}
FIXTURE_EXPORT void FIXTURE_CALL SetVehicleSpec(VehicleSpec s) {
  sink = s.brakeNotches;
}
FIXTURE_EXPORT void FIXTURE_CALL Initialize(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT Handles FIXTURE_CALL Elapse(VehicleState s, std::int32_t* p, std::int32_t* q) {
  sink = s.timeMs + (p != nullptr) + (q != nullptr);
  return Handles{sink, 0, 0, 0};
}
FIXTURE_EXPORT void FIXTURE_CALL SetPower(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL SetBrake(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL SetReverser(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL KeyDown(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL KeyUp(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL HornBlow(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL DoorOpen() {}
FIXTURE_EXPORT void FIXTURE_CALL DoorClose() {}
FIXTURE_EXPORT void FIXTURE_CALL SetSignal(std::int32_t v) {
  sink = v;
}
FIXTURE_EXPORT void FIXTURE_CALL SetBeaconData(BeaconData b) {
  sink = b.data;
}
}
