// Why the protection imposed its brake, read from what the plug-in shows in
// the frame: the mode its brake decision worked in, its brake and emergency
// lamps, its code lamps and speed display, and the notch it returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulation.h"

namespace cabguard::sim {

enum class CauseKind : std::uint8_t {
  PatternCurve,      // full service at a brake curve
  PatternNotReady,   // full service while the pattern restarts
  PatternEmergency,  // a stop point reported under 100 m ahead
  CodeLimit,         // notch 7 at the code's limit; detail: the code, or -1 for none
  LowSpeedLimit,     // notch 7 above the 25 km/h low-speed selection
  RestrictedLimit,   // notch 7 above 25 km/h in restricted-speed mode
  CodeEmergency,     // detail: 0 stop code, 1 no valid code
  RollBack,          // running backwards with the reverser forward
  SectionNotch,      // a section curve; the notch is the intervention's own
  SectionHold,       // notch 4 holding a train that stands in section mode
  SectionEmergencyCurve,
  SectionFault,  // detail: 0 rolled back, 1 reverse running, 2 no section data or not armed
  Other,         // a notch no mode explains; detail: the mode
};

struct Cause {
  CauseKind kind = CauseKind::Other;
  std::int32_t detail = 0;
  bool operator==(const Cause&) const = default;
};

// "pattern brake curve", "code 8 (65 km/h) exceeded", "emergency: signal
// passed too close", ...; a section notch cause is "section notch".
std::string causeText(const Cause& cause);

bool isEmergency(CauseKind kind);

// Reads the cause of every intervening frame, in frame order. It keeps what
// the plug-in's own decision depends on from earlier frames: the mode
// committed in the previous frame, how long the train has stood, and the
// cause of an emergency, which the protection latches until the train stands
// with the emergency notch.
class CauseReader {
 public:
  explicit CauseReader(std::int32_t brakeNotches) : brakeNotches_(brakeNotches) {}

  // The frame's cause, or nothing when the plug-in passed the driver's notches.
  std::optional<Cause> onFrame(const FrameRow& row);

 private:
  Cause classify(const FrameRow& row, std::int32_t mode) const;

  std::int32_t brakeNotches_;
  std::int32_t decisionMode_ = 0;  // a freshly loaded plug-in starts in pattern mode
  double standingSince_ = -1.0;    // below 0.9 km/h since then, or -1
  bool standing3s_ = false;
  std::optional<Cause> last_;
};

}  // namespace cabguard::sim
