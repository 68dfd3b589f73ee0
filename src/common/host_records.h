// Records that cross the host boundary. Their layouts are fixed by the host's
// plug-in interface: little-endian, no padding beyond what is shown here, the
// same on the 32-bit Windows build and on the Linux build.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Given once by SetVehicleSpec. Only the service-notch count is used.
struct VehicleSpec {
  std::int32_t brakeNotches;  // number of service brake notches
  std::int32_t field1;        // stored, never read
  std::int32_t field2;
  std::int32_t field3;
  std::int32_t field4;
};

// Given by value to every Elapse. Speed and time are what the plug-in uses.
struct VehicleState {
  double location;         // never read
  float speed;             // km/h, signed: negative when running backwards
  std::int32_t timeMs;     // host clock, milliseconds
  std::int32_t others[6];  // never read
};

// Result of Elapse; the same layout holds the driver's positions.
struct Handles {
  std::int32_t brake;  // 0 released, 1..n service, n+1 emergency
  std::int32_t power;
  std::int32_t reverser;  // 1 forward, -1 backward
  std::int32_t fourth;    // always 0 in the result
};

// Given by value to SetBeaconData for every beacon the train passes.
struct BeaconData {
  std::int32_t type;
  std::int32_t aspect;  // aspect of the signal the beacon belongs to
  float distance;       // metres
  std::int32_t data;    // data word, decoded per beacon type
};
}

static_assert(sizeof(VehicleSpec) == 20);
static_assert(offsetof(VehicleSpec, brakeNotches) == 0 && offsetof(VehicleSpec, field4) == 16);
static_assert(sizeof(VehicleState) == 40);
static_assert(offsetof(VehicleState, location) == 0 && offsetof(VehicleState, speed) == 8 &&
              offsetof(VehicleState, timeMs) == 12 && offsetof(VehicleState, others) == 16);
static_assert(sizeof(Handles) == 16);
static_assert(offsetof(Handles, brake) == 0 && offsetof(Handles, power) == 4 &&
              offsetof(Handles, reverser) == 8 && offsetof(Handles, fourth) == 12);
static_assert(sizeof(BeaconData) == 16);
static_assert(offsetof(BeaconData, type) == 0 && offsetof(BeaconData, aspect) == 4 &&
              offsetof(BeaconData, distance) == 8 && offsetof(BeaconData, data) == 12);
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

// Highest element indices the plug-in writes; the host's arrays are at least
// one element longer.
inline constexpr int kPanelLastIndex = 254;
inline constexpr int kSoundLastIndex = 30;

// Interface version reported by GetPluginVersion.
inline constexpr std::int32_t kPluginInterfaceVersion = 0x20000;
