// Randomized drives for the weakening check: a drive of host calls, the same
// drive with one hostile input put in (a fault of one class), and the
// frame-by-frame comparison of what the protection returned in each. A fault
// may make the protection brake more, never less.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/host_records.h"

namespace cabguard::test::weakening {

enum class Fault {
  VehicleSpec,     // no SetVehicleSpec, or one with fewer than 1 notch
  BeaconDistance,  // a beacon distance that is not finite
  HugeSpeed,       // a finite speed beyond 1000 km/h for a few frames
  ClockGlitch,     // one step of the host clock far forward, or back
  TimeOfDayClock,  // a host clock that reads the time of day from the first frame
  Gradient,        // a slot whose gradient leaves the curve no deceleration
  OverrunBeacons,  // pattern beacons after the train has overrun a stop point
  StartDelay,      // a pattern beacon before the first frame or in the start delay
  LostKeyUp,       // a KeyDown whose KeyUp never comes
  Reverser,        // a reverser value other than -1, 0, 1, or 0 while coasting
  SettingsText,    // a settings value that is not a number
  DecimalComma,    // a process locale whose decimal point is a comma
  NegativeAspect,  // an aspect below 0, in a beacon or a signal
  CoveredPower,    // power kept with the driver's brake at or above the demand
  Count
};

inline constexpr int kFaultCount = static_cast<int>(Fault::Count);

const char* faultName(Fault fault);

struct Event {
  enum class Kind {
    VehicleSpec,  // a = notches
    Initialize,
    Frame,            // f = speed, a = host time
    Beacon,           // a = type, b = aspect, f = distance, d = data
    BeaconWhenReady,  // a beacon held back until the pattern equipment is ready
    Signal,           // a = aspect
    KeyDown,
    KeyUp,  // a = key
    Brake,
    Power,
    Reverser,  // a = position
  };
  Kind kind;
  std::int32_t a = 0;
  std::int32_t b = 0;
  float f = 0.0F;
  std::int32_t d = 0;
};

struct Drive {
  std::string zemka;  // settings file texts; empty: no file
  std::string tovrik;
  bool commaLocale = false;  // run under a decimal-comma locale
  std::vector<Event> events;
};

// One case: the drive without the fault, the drive with it, and the frames
// the comparison covers (from, to: indices of frames, to excluded).
struct Case {
  Fault fault;
  std::uint64_t seed;
  std::string what;  // the fault as put in, for the message
  Drive clean;
  Drive faulty;
  std::size_t from = 0;
  std::size_t to = SIZE_MAX;
  // Frames a ruling lets differ for one frame (a key's 60 s running out).
  std::vector<std::size_t> slack;
};

// The case of this class and seed; nullopt when the seed's drive gives the
// fault no place (say, a drive that never overruns).
std::optional<Case> makeCase(Fault fault, std::uint64_t seed);

struct FrameResult {
  Handles out;
  std::int32_t driverBrake;
  std::int32_t driverPower;
  std::int32_t timeMs;
};

// Runs a drive through a fresh Boundary with its settings.
std::vector<FrameResult> runDrive(const Drive& drive);

// The first frame at which the faulty run brakes less than the clean one, as
// a message; empty when it never does.
std::string firstWeakening(const Case& c, const std::vector<FrameResult>& clean,
                           const std::vector<FrameResult>& faulty);

// Whether a decimal-comma locale can be set in this process.
bool commaLocaleAvailable();

// The drive as the replayer's call log, for reproducing a case by hand.
std::string callLog(const Drive& drive);

}  // namespace cabguard::test::weakening
