// The entry points' own work: copy what the host gives, hand over to the
// Controller, return its result. Nothing here decides about braking.
#include "plugin/boundary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/numeric.h"
#include "settings/settings.h"

namespace cabguard {
namespace {

// dst = dir + name, or empty when that does not fit the system's limit (or,
// which that limit already rules out, the buffer).
void buildPath(std::array<char, kPathBuffer>& dst, const char* dir, const char* name) {
  const std::size_t dirLen = std::strlen(dir);
  const std::size_t nameLen = std::strlen(name);
  dst.fill('\0');
  if (pathUnits({dir, dirLen}) + pathUnits({name, nameLen}) + 1 > kPathUnits) return;
  if (dirLen + nameLen + 1 > dst.size()) return;
  std::memcpy(dst.data(), dir, dirLen);
  std::memcpy(dst.data() + dirLen, name, nameLen);
}

}  // namespace

std::size_t utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0U) == 0x80U) continue;  // continues a character
    units += byte >= 0xF0U ? 2 : 1;         // a lead of four bytes: a surrogate pair
  }
  return units;
}

std::size_t pathUnits(std::string_view utf8) {
#if defined(_WIN32)
  return utf16Units(utf8);
#else
  return utf8.size();
#endif
}

Boundary::Boundary() {
  controller.bind(frameTimeMs, vehicleState, driverHandles);
}

void Boundary::setLibraryDirectory(const char* directory) {
  buildPath(patternSettingsPath, directory, "TOVRIK.ini");
  buildPath(mainSettingsPath, directory, "ZEMKA.ini");
  if (patternSettingsPath[0] == '\0' || mainSettingsPath[0] == '\0') {
    patternSettingsPath.fill('\0');
    mainSettingsPath.fill('\0');
  }
}

void Boundary::setVehicleSpec(const VehicleSpec& vehicle) {
  controller.vehicleSpec = vehicle;
  brakeNotchCount = controller.serviceNotches();
  emergencyNotch = controller.emergencyNotch();
}

void Boundary::initialize(const ProfileSource& source) {
  readSettings(controller, spd5k, mainSettingsPath.data(), patternSettingsPath.data(), source);
  controller.reset();
  previousTimeMs = 0;
  lastFiniteSpeed = 0.0F;
  pending = PendingEntry{120, 0, 0};
}

// Flattened: the cycle's steps and the modes' updates (built in this file's
// translation unit, see src/CMakeLists.txt) are inlined into the frame
// instead of being calls. Only calls go; every operation stays as written,
// in its order. Without it a frame takes 93 to 164 instructions more
// (callgrind: 8.6 to 13.5 % of a frame, by mode).
[[gnu::flatten]] Handles Boundary::elapse(const VehicleState& state, std::int32_t* panel,
                                          std::int32_t* sound) {
  // Of the host's record the Controller reads the speed alone, so only that
  // is taken over. A speed that is no number, or beyond any train's, runs the
  // frame on the last usable one and brakes at emergency: the protection
  // cannot supervise what it cannot see. (NaN fails the comparison.)
  const bool speedLost = !(std::fabs(state.speed) <= kMaxUsableSpeed);
  if (speedLost) {
    vehicleState.speed = lastFiniteSpeed;
  } else {
    vehicleState.speed = state.speed;
    lastFiniteSpeed = state.speed;
  }
  // A clock that steps back passes no time, so no timer runs backwards; one
  // that jumps ahead passes at most a second, so no target ahead is moved
  // past the train by a glitch (or by the first frame of a clock that reads
  // the time of day, as the previous time is 0 then).
  frameTimeMs = std::clamp(subWrapping(state.timeMs, previousTimeMs), 0, kMaxFrameTimeMs);
  previousTimeMs = state.timeMs;
  currentSpeed = vehicleState.speed;
  controller.runCycle();
  outputHandles = controller.decideBrake(brakeNotchCount, emergencyNotch, speedLost);
  controller.writeOutputs(panel, sound, spd5k);
  return outputHandles;
}

void Boundary::setBeaconData(const BeaconData& beacon) {
  dispatchBeacon(controller, beacon, currentSpeed, pending);
}

}  // namespace cabguard
