#include "call_log.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace cabguard::host {
namespace {

constexpr std::array<const char*, 16> kNames = {
    "Load",     "Dispose",   "GetPluginVersion", "SetVehicleSpec", "Initialize", "Elapse",
    "SetPower", "SetBrake",  "SetReverser",      "KeyDown",        "KeyUp",      "HornBlow",
    "DoorOpen", "DoorClose", "SetSignal",        "SetBeaconData",
};

constexpr std::size_t kMaxTokens = 10;  // Elapse with all nine arguments

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits at blanks; returns the number of tokens and keeps the first
// kMaxTokens of them.
std::size_t split(std::string_view line, std::array<std::string_view, kMaxTokens>& tokens) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i]))
      ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i]))
      ++i;
    if (count < kMaxTokens) tokens[count] = line.substr(start, i - start);
    ++count;
  }
  return count;
}

bool parseInt(std::string_view token, std::int32_t& out) {
  // strtoll rather than strtol: long is 32 bits on Windows and 64 on Linux.
  const std::string text(token);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) return false;
  if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFLL) return false;
  out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

bool parseDouble(std::string_view token, double& out) {
  const std::string text(token);
  char* end = nullptr;
  // Overflow to infinity and underflow to subnormals are values like any
  // other here, so errno is not consulted.
  out = std::strtod(text.c_str(), &end);
  // C libraries read the payload of "nan(...)" differently; keep only the
  // sign so that both builds see the same bits.
  if (std::isnan(out)) out = std::copysign(std::numeric_limits<double>::quiet_NaN(), out);
  return !text.empty() && end == text.c_str() + text.size();
}

// Rounds to the nearest float, ties to even, as the hardware does, but
// without the undefined conversion of a double beyond the float range.
float toFloat(double d) {
  if (std::isnan(d) || std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
  // Halfway between FLT_MAX and 2^128; FLT_MAX is odd, so the tie goes up.
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  const float magnitude =
      std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return std::signbit(d) ? -magnitude : magnitude;
}

bool parseFloat(std::string_view token, float& out) {
  double d = 0.0;
  if (!parseDouble(token, d)) return false;
  out = toFloat(d);
  return true;
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Shortest decimal that reads back to the same value; hexadecimal in the
// rare case where reading through double then float would round twice.
template <typename T>
std::string formatFloating(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buf{};
  auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), result.ptr);
  T back{};
  bool ok = false;
  if constexpr (std::is_same_v<T, float>) {
    ok = parseFloat(text, back);
  } else {
    ok = parseDouble(text, back);
  }
  if (ok && sameBits(back, value)) return text;
  result = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::hex);
  text.assign(buf.data(), result.ptr);
  text.insert(text[0] == '-' ? 1 : 0, "0x");
  return text;
}

bool kindFromName(std::string_view name, CallKind& kind) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) {
      kind = static_cast<CallKind>(i);
      return true;
    }
  }
  return false;
}

std::string quoted(std::string_view token) {
  return "'" + std::string(token) + "'";
}

}  // namespace

const char* callName(CallKind kind) {
  // cppcheck-suppress CastIntegerToAddressAtReturn ; an element of a table of names
  return kNames[static_cast<std::size_t>(kind)];
}

LineKind parseCallLine(std::string_view line, Call& call, std::string& error) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::array<std::string_view, kMaxTokens> tokens{};
  const std::size_t count = split(line, tokens);
  if (count == 0 || tokens[0][0] == '#') return LineKind::Empty;

  Call parsed;
  if (!kindFromName(tokens[0], parsed.kind)) {
    error = "unknown call " + quoted(tokens[0]);
    return LineKind::Malformed;
  }
  const std::size_t args = count - 1;
  auto wrongCount = [&](const char* expected) {
    error =
        std::string(callName(parsed.kind)) + " takes " + expected + ", got " + std::to_string(args);
    return LineKind::Malformed;
  };
  std::size_t next = 1;
  bool bad = false;
  auto integer = [&](std::int32_t& slot) {
    if (bad) return;
    if (!parseInt(tokens[next], slot)) {
      error = "argument " + std::to_string(next) + " of " + callName(parsed.kind) + ": " +
              quoted(tokens[next]) + " is not a 32-bit integer";
      bad = true;
    }
    ++next;
  };
  auto floating = [&](auto& slot) {
    if (bad) return;
    bool ok = false;
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(slot)>, float>) {
      ok = parseFloat(tokens[next], slot);
    } else {
      ok = parseDouble(tokens[next], slot);
    }
    if (!ok) {
      error = "argument " + std::to_string(next) + " of " + callName(parsed.kind) + ": " +
              quoted(tokens[next]) + " is not a number";
      bad = true;
    }
    ++next;
  };

  switch (parsed.kind) {
    case CallKind::Load:
    case CallKind::Dispose:
    case CallKind::GetPluginVersion:
    case CallKind::DoorOpen:
    case CallKind::DoorClose:
      if (args != 0) return wrongCount("no arguments");
      break;
    case CallKind::SetVehicleSpec:
      if (args != 5) return wrongCount("5 arguments");
      integer(parsed.vehicle.brakeNotches);
      integer(parsed.vehicle.field1);
      integer(parsed.vehicle.field2);
      integer(parsed.vehicle.field3);
      integer(parsed.vehicle.field4);
      break;
    case CallKind::Elapse:
      if (args != 3 && args != 9) return wrongCount("3 or 9 arguments");
      floating(parsed.state.location);
      floating(parsed.state.speed);
      integer(parsed.state.timeMs);
      if (args == 9) {
        for (std::int32_t& other : parsed.state.others)
          integer(other);
      }
      break;
    case CallKind::SetBeaconData:
      if (args != 4) return wrongCount("4 arguments");
      integer(parsed.beacon.type);
      integer(parsed.beacon.aspect);
      floating(parsed.beacon.distance);
      integer(parsed.beacon.data);
      break;
    default:  // the calls with one integer
      if (args != 1) return wrongCount("1 argument");
      integer(parsed.value);
      break;
  }
  if (bad) return LineKind::Malformed;
  call = parsed;
  return LineKind::Call;
}

std::string formatCall(const Call& call) {
  std::string line = callName(call.kind);
  auto add = [&line](const std::string& text) {
    line += ' ';
    line += text;
  };
  switch (call.kind) {
    case CallKind::Load:
    case CallKind::Dispose:
    case CallKind::GetPluginVersion:
    case CallKind::DoorOpen:
    case CallKind::DoorClose:
      break;
    case CallKind::SetVehicleSpec:
      add(std::to_string(call.vehicle.brakeNotches));
      add(std::to_string(call.vehicle.field1));
      add(std::to_string(call.vehicle.field2));
      add(std::to_string(call.vehicle.field3));
      add(std::to_string(call.vehicle.field4));
      break;
    case CallKind::Elapse: {
      add(formatFloating(call.state.location));
      add(formatFloating(call.state.speed));
      add(std::to_string(call.state.timeMs));
      bool anyOther = false;
      for (std::int32_t other : call.state.others)
        anyOther = anyOther || other != 0;
      if (anyOther) {
        for (std::int32_t other : call.state.others)
          add(std::to_string(other));
      }
      break;
    }
    case CallKind::SetBeaconData:
      add(std::to_string(call.beacon.type));
      add(std::to_string(call.beacon.aspect));
      add(formatFloating(call.beacon.distance));
      add(std::to_string(call.beacon.data));
      break;
    default:
      add(std::to_string(call.value));
      break;
  }
  return line;
}

void CallLogWriter::write(const Call& call) {
  out_ << formatCall(call) << '\n';
}

void CallLogWriter::comment(std::string_view text) {
  std::string line = "# ";
  for (char c : text)
    line += (c == '\n' || c == '\r') ? ' ' : c;
  out_ << line << '\n';
}

void CallLogWriter::setVehicleSpec(const VehicleSpec& vehicle) {
  Call call;
  call.kind = CallKind::SetVehicleSpec;
  call.vehicle = vehicle;
  write(call);
}

void CallLogWriter::elapse(const VehicleState& state) {
  Call call;
  call.kind = CallKind::Elapse;
  call.state = state;
  write(call);
}

void CallLogWriter::setBeaconData(const BeaconData& beacon) {
  Call call;
  call.kind = CallKind::SetBeaconData;
  call.beacon = beacon;
  write(call);
}

void CallLogWriter::simple(CallKind kind) {
  Call call;
  call.kind = kind;
  write(call);
}

void CallLogWriter::withValue(CallKind kind, std::int32_t value) {
  Call call;
  call.kind = kind;
  call.value = value;
  write(call);
}

}  // namespace cabguard::host
