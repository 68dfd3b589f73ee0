// The call-log format: one host call per line, as written by recording hosts
// and read by the replayer.
//
//   Load | Dispose | GetPluginVersion | DoorOpen | DoorClose
//   SetVehicleSpec <i0> <i1> <i2> <i3> <i4>
//   Initialize|SetPower|SetBrake|SetReverser|KeyDown|KeyUp|HornBlow|SetSignal <i>
//   Elapse <location> <speed> <time> [<i0> .. <i5>]
//   SetBeaconData <type> <aspect> <distance> <data>
//
// Blank lines and lines whose first non-blank character is '#' carry no call.
// Integers are read as C integer literals (decimal, 0x hex, leading-0 octal,
// optional sign) in the range -2147483648 .. 4294967295; values above
// 2147483647 wrap to the negative int32 with the same bits, as 0xFFFFFFFF
// does in C. Floating values take any form strtod reads (hex floats, inf,
// nan) and are then rounded to the parameter's type.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/host_records.h"
#include "results_line.h"

namespace cabguard::host {

enum class CallKind {
  Load,
  Dispose,
  GetPluginVersion,
  SetVehicleSpec,
  Initialize,
  Elapse,
  SetPower,
  SetBrake,
  SetReverser,
  KeyDown,
  KeyUp,
  HornBlow,
  DoorOpen,
  DoorClose,
  SetSignal,
  SetBeaconData,
};

// The name of the call as it stands in a log.
const char* callName(CallKind kind);

// One call with its arguments; only the fields of its kind are meaningful.
struct Call {
  CallKind kind = CallKind::Load;
  std::int32_t value = 0;  // the single integer argument
  VehicleSpec vehicle{};
  VehicleState state{};
  BeaconData beacon{};
};

enum class LineKind { Call, Empty, Malformed };

// Reads one line (a trailing '\r' is ignored). On Malformed, error says what
// is wrong, without the line number.
LineKind parseCallLine(std::string_view line, Call& call, std::string& error);

// The log line for a call, without the line break. Parsing it gives back the
// same call bit for bit (floats and doubles included).
std::string formatCall(const Call& call);

// The longest line formatCallInto writes: Elapse with a hexadecimal location
// and speed and all six further fields.
inline constexpr std::size_t kCallLineMax = 160;
// The same line written into out (at least kCallLineMax characters, no
// terminator added) without allocating; returns its length.
std::size_t formatCallInto(const Call& call, char* out);

// Writes calls to a stream, one line each, exactly as parseCallLine reads
// them.
class CallLogWriter {
 public:
  explicit CallLogWriter(std::ostream& out) : out_(out) {}

  void write(const Call& call);
  // A '#' line; line breaks in text are written as spaces.
  void comment(std::string_view text);

  void load() { simple(CallKind::Load); }
  void dispose() { simple(CallKind::Dispose); }
  void getPluginVersion() { simple(CallKind::GetPluginVersion); }
  void setVehicleSpec(const VehicleSpec& vehicle);
  void initialize(std::int32_t brakeState) { withValue(CallKind::Initialize, brakeState); }
  void elapse(const VehicleState& state);
  void setPower(std::int32_t notch) { withValue(CallKind::SetPower, notch); }
  void setBrake(std::int32_t notch) { withValue(CallKind::SetBrake, notch); }
  void setReverser(std::int32_t position) { withValue(CallKind::SetReverser, position); }
  void keyDown(std::int32_t key) { withValue(CallKind::KeyDown, key); }
  void keyUp(std::int32_t key) { withValue(CallKind::KeyUp, key); }
  void hornBlow(std::int32_t horn) { withValue(CallKind::HornBlow, horn); }
  void doorOpen() { simple(CallKind::DoorOpen); }
  void doorClose() { simple(CallKind::DoorClose); }
  void setSignal(std::int32_t aspect) { withValue(CallKind::SetSignal, aspect); }
  void setBeaconData(const BeaconData& beacon);

  // Results lines (results_line.h): before an Elapse, the host's own changes
  // to its arrays; after it, what it returned and wrote; after a
  // GetPluginVersion, the version.
  void hostArrays(const std::int32_t* panel, const std::int32_t* sound);
  void elapseResults(const Handles& handles, const std::int32_t* panel, const std::int32_t* sound);
  void versionResult(std::int32_t version);

 private:
  void simple(CallKind kind);
  void withValue(CallKind kind, std::int32_t value);

  std::ostream& out_;
  ArrayWatch watch_;
};

}  // namespace cabguard::host
