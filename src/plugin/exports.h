// The sixteen functions the host calls, under their plain names. On 32-bit
// Windows they use the standard calling convention (the callee removes its
// arguments); elsewhere the platform's C convention.
#pragma once

#include <cstdint>

#include "common/host_records.h"

#if defined(_WIN32)
#define CABGUARD_CALL __stdcall
#define CABGUARD_EXPORT
#else
#define CABGUARD_CALL
#define CABGUARD_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
CABGUARD_EXPORT void CABGUARD_CALL Load();
CABGUARD_EXPORT void CABGUARD_CALL Dispose();
CABGUARD_EXPORT std::int32_t CABGUARD_CALL GetPluginVersion();
CABGUARD_EXPORT void CABGUARD_CALL SetVehicleSpec(VehicleSpec vehicle);
CABGUARD_EXPORT void CABGUARD_CALL Initialize(std::int32_t brakeState);
CABGUARD_EXPORT Handles CABGUARD_CALL Elapse(VehicleState state, std::int32_t* panel,
                                             std::int32_t* sound);
CABGUARD_EXPORT void CABGUARD_CALL SetPower(std::int32_t notch);
CABGUARD_EXPORT void CABGUARD_CALL SetBrake(std::int32_t notch);
CABGUARD_EXPORT void CABGUARD_CALL SetReverser(std::int32_t position);
CABGUARD_EXPORT void CABGUARD_CALL KeyDown(std::int32_t key);
CABGUARD_EXPORT void CABGUARD_CALL KeyUp(std::int32_t key);
CABGUARD_EXPORT void CABGUARD_CALL HornBlow(std::int32_t horn);
CABGUARD_EXPORT void CABGUARD_CALL DoorOpen();
CABGUARD_EXPORT void CABGUARD_CALL DoorClose();
CABGUARD_EXPORT void CABGUARD_CALL SetSignal(std::int32_t aspect);
CABGUARD_EXPORT void CABGUARD_CALL SetBeaconData(BeaconData beacon);
}

// Pointer types for hosts that resolve the exports at run time.
namespace cabguard::host {
using LoadFn = void(CABGUARD_CALL*)();
using DisposeFn = void(CABGUARD_CALL*)();
using GetPluginVersionFn = std::int32_t(CABGUARD_CALL*)();
using SetVehicleSpecFn = void(CABGUARD_CALL*)(VehicleSpec);
using InitializeFn = void(CABGUARD_CALL*)(std::int32_t);
using ElapseFn = Handles(CABGUARD_CALL*)(VehicleState, std::int32_t*, std::int32_t*);
using SetIntFn = void(CABGUARD_CALL*)(std::int32_t);  // SetPower .. SetSignal, HornBlow
using DoorFn = void(CABGUARD_CALL*)();
using SetBeaconDataFn = void(CABGUARD_CALL*)(BeaconData);
}  // namespace cabguard::host
