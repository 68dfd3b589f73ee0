// The state the entry points keep beside the Controller, and what each entry
// point does with it. The exported functions are thin wrappers around one
// instance of this; tests and tools may make their own instances.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/host_records.h"
#include "common/paths.h"
#include "controller/controller.h"
#include "settings/profile_source.h"
#include "track/beacons.h"

namespace cabguard {

// Length of UTF-8 text in UTF-16 units: a character beyond U+FFFF counts two,
// a byte that continues a character none, every other byte one.
std::size_t utf16Units(std::string_view utf8);
// Length of a path in the system's units (see kPathUnits).
std::size_t pathUnits(std::string_view utf8);

// A host speed of larger magnitude (km/h) is no speed a train runs at: the
// frame is treated as one whose speed is not a number.
inline constexpr float kMaxUsableSpeed = 1000.0F;
// The most time one frame counts (ms): a clock that jumps forward, or reads
// the time of day at the first frame, moves no target by more than a second
// of running.
inline constexpr std::int32_t kMaxFrameTimeMs = 1000;

struct Boundary {
  Controller controller;
  VehicleState vehicleState{};
  Handles driverHandles{};
  Handles outputHandles{};
  float currentSpeed = 0.0F;
  // The last usable speed the host gave since Initialize: it stands in for a
  // speed that is not a number or beyond any train's (kMaxUsableSpeed), so
  // one bad frame cannot poison the distances.
  float lastFiniteSpeed = 0.0F;
  std::int32_t frameTimeMs = 0;
  std::int32_t previousTimeMs = 0;
  // As the Controller counts them: until the host names a vehicle with at
  // least one service notch, 8 and the emergency notch 9.
  std::int32_t brakeNotchCount = kFallbackServiceNotches;
  std::int32_t emergencyNotch = kFallbackServiceNotches + 1;
  bool spd5k = false;
  PendingEntry pending{};
  std::array<char, kPathBuffer> mainSettingsPath{};
  std::array<char, kPathBuffer> patternSettingsPath{};

  // Construction of the Controller, then the binding of its references; the
  // settings paths are set by the platform's load notification.
  Boundary();
  Boundary(const Boundary&) = delete;
  Boundary& operator=(const Boundary&) = delete;

  // Builds both settings paths from the library's directory (UTF-8, with its
  // trailing separator). A directory whose paths do not fit the system's 260
  // units leaves both paths empty, so the settings take their defaults.
  void setLibraryDirectory(const char* directory);

  void setVehicleSpec(const VehicleSpec& vehicle);
  void initialize(const ProfileSource& source);
  Handles elapse(const VehicleState& state, std::int32_t* panel, std::int32_t* sound);
  void setPower(std::int32_t notch) { driverHandles.power = notch; }
  void setBrake(std::int32_t notch) { driverHandles.brake = notch; }
  void setReverser(std::int32_t position) { driverHandles.reverser = position; }
  void keyDown(std::int32_t key) { controller.keyDown(key); }
  void keyUp(std::int32_t key) { controller.keyUp(key); }
  void setSignal(std::int32_t aspect) { controller.applySignalAspect(aspect); }
  void setBeaconData(const BeaconData& beacon);
};

// The instance behind the exported functions, constructed on first use (at
// library load, by the platform's load notification).
Boundary& theBoundary();

}  // namespace cabguard
