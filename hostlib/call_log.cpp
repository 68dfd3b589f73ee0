/*
 * Turns one line of text into a Call and a Call back into text, and writes such lines, with result
 * lines among them, to a stream. Reading splits the line at blanks, finds the kind by name, checks
 * the argument count and converts the tokens in order into a local Call, which reaches the caller
 * only if everything parsed. Writing appends the name and the same fields in the same order to a
 * buffer. The two switches must therefore stay in step, and a floating value must be written so
 * that reading it as a double and then rounding gives back the same bits.
 */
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

// Indexed by CallKind: callName casts a kind to an index and kindFromName casts an index back to a
// kind, so the order here must be that of the enum. Elapse, for example, is 5 in both.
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
    // Counting goes on after storing stops, so an overlong line still reports its true number of
    // arguments and nothing is written outside the array. The stored views point into line and are
    // good only as long as its text is.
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
  // The end test refuses "12abc", from which strtoll reads 12, and ERANGE refuses values beyond 64
  // bits, which strtoll clamps. An empty text would pass the end test with the value 0, hence its
  // own check.
  if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) return false;
  if (v < std::numeric_limits<std::int32_t>::min() || v > 0xFFFFFFFFLL) return false;
  // Going through uint32 keeps the low 32 bits: 4294967295 becomes -1, while -5 becomes 4294967291
  // and then -5 again.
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
  // By now out has been written even if the token is refused, so a caller must look at the result
  // before using it.
  return !text.empty() && end == text.c_str() + text.size();
}

// Rounds to the nearest float, ties to even, as the hardware does, but
// without the undefined conversion of a double beyond the float range.
float toFloat(double d) {
  // NaN fails every comparison, so it is tested by itself. What else passes lies within the float
  // range, where the cast is defined.
  if (std::isnan(d) || std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
  // Halfway between FLT_MAX and 2^128; FLT_MAX is odd, so the tie goes up.
  const double halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  // 3.4028235e38 lies above FLT_MAX but below halfway and becomes FLT_MAX; 1e39 becomes infinity.
  // The sign is put back afterwards.
  const float magnitude =
      std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return std::signbit(d) ? -magnitude : magnitude;
}

// The text is rounded twice, first to double and then to float. readsBackAs takes the same two
// steps, and formatFloating relies on the two agreeing.
bool parseFloat(std::string_view token, float& out) {
  double d = 0.0;
  if (!parseDouble(token, d)) return false;
  out = toFloat(d);
  return true;
}

// Compares bits because == would call 0.0 and -0.0 equal, and a lost sign would go unnoticed.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool sameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Reads text as the call-log reader does, without its allocations: through
// double, then rounded to T.
template <typename T>
bool readsBackAs(const char* first, const char* last, T& out) {
  double d = 0.0;
  // from_chars needs no terminator, which suits text just written into a buffer. An error or an
  // unread remainder counts as not reading back, and formatFloating then falls back to
  // hexadecimal.
  const auto result = std::from_chars(first, last, d);
  if (result.ec != std::errc() || result.ptr != last) return false;
  if constexpr (std::is_same_v<T, float>) {
    out = toFloat(d);
  } else {
    out = d;
  }
  return true;
}

char* copyText(const char* text, char* out) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

// Shortest decimal that reads back to the same value; hexadecimal in the
// rare case where reading through double then float would round twice.
// Writes at most kFloatingMax characters.
constexpr std::size_t kFloatingMax = 32;
template <typename T>
char* formatFloating(T value, char* out) {
  // Only the sign of a NaN is written, which matches parseDouble: it reduces every NaN to a quiet
  // one with that sign.
  if (std::isnan(value)) return copyText(std::signbit(value) ? "-nan" : "nan", out);
  if (std::isinf(value)) return copyText(value < 0 ? "-inf" : "inf", out);
  char* const end = out + kFloatingMax;
  auto result = std::to_chars(out, end, value);
  // A double's shortest text reads back to it by definition; a float's is
  // read through double, so it is tried.
  if constexpr (std::is_same_v<T, double>) return result.ptr;
  T back{};
  if (readsBackAs(out, result.ptr, back) && sameBits(back, value)) return result.ptr;
  // to_chars writes hexadecimal digits without the 0x that strtod needs. The sign has to stand
  // before that prefix, so both are written by hand and the digits come from the absolute value:
  // -1.5 would give -0x1.8p+0.
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  *p++ = '0';
  *p++ = 'x';
  result = std::to_chars(p, end, std::fabs(value), std::chars_format::hex);
  return result.ptr;
}

// Eleven characters hold the longest value, -2147483648, so to_chars cannot run out of room and
// its error code is not looked at.
char* formatInt(std::int32_t value, char* out) {
  return std::to_chars(out, out + 11, value).ptr;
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
  // isBlank does not count '\r', so without this the last token of a line with Windows line ends
  // would keep it and "DoorOpen" would be an unknown call.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::array<std::string_view, kMaxTokens> tokens{};
  const std::size_t count = split(line, tokens);
  // A token is never empty, so its first character can be read once count is above zero. A '#'
  // further along the line starts no comment; it is counted as an argument.
  if (count == 0 || tokens[0][0] == '#') return LineKind::Empty;

  // Filled in place of call, so that a malformed line leaves the caller's call as it was.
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
  // Shares next and bad with floating. After the first bad token both do nothing, so error keeps
  // naming that argument, counted from 1. Neither compares next with count, which is why each case
  // checks args before its first conversion.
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
    // The type of the field picks the parser, so the switch below need not say which fields are
    // float and which are double.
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
      // With three arguments the further fields keep the values of a fresh Call.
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

// Both lambdas move p along, so the order of the calls below is the order in the line and must
// match parseCallLine. No bounds are checked here; the static_assert below vouches for the buffer
// size.
std::size_t formatCallInto(const Call& call, char* out) {
  char* p = copyText(callName(call.kind), out);
  auto integer = [&p](std::int32_t v) {
    *p++ = ' ';
    p = formatInt(v, p);
  };
  auto floating = [&p](auto v) {
    *p++ = ' ';
    p = formatFloating(v, p);
  };
  switch (call.kind) {
    case CallKind::Load:
    case CallKind::Dispose:
    case CallKind::GetPluginVersion:
    case CallKind::DoorOpen:
    case CallKind::DoorClose:
      break;
    case CallKind::SetVehicleSpec:
      integer(call.vehicle.brakeNotches);
      integer(call.vehicle.field1);
      integer(call.vehicle.field2);
      integer(call.vehicle.field3);
      integer(call.vehicle.field4);
      break;
    case CallKind::Elapse: {
      floating(call.state.location);
      floating(call.state.speed);
      integer(call.state.timeMs);
      // The further fields are left off when all are zero. One nonzero value brings out all of
      // them, since the reader accepts three or nine arguments and nothing between.
      bool anyOther = false;
      for (std::int32_t other : call.state.others)
        anyOther = anyOther || other != 0;
      if (anyOther) {
        for (std::int32_t other : call.state.others)
          integer(other);
      }
      break;
    }
    case CallKind::SetBeaconData:
      integer(call.beacon.type);
      integer(call.beacon.aspect);
      floating(call.beacon.distance);
      integer(call.beacon.data);
      break;
    default:
      integer(call.value);
      break;
  }
  return static_cast<std::size_t>(p - out);
}

// The sum is 6 for the name, 2 * 33 for the floating values and 7 * 12 for the integers, each with
// its blank: 156 of the 160 characters. A new field or a longer number format has to be counted in
// here.
static_assert(kCallLineMax >= 6 + 2 * (1 + kFloatingMax) + 7 * (1 + 11),
              "room for Elapse with every field at its longest");

std::string formatCall(const Call& call) {
  char line[kCallLineMax];
  // The length is passed because formatCallInto adds no terminator.
  return std::string(line, formatCallInto(call, line));
}

void CallLogWriter::write(const Call& call) {
  out_ << formatCall(call) << '\n';
}

void CallLogWriter::comment(std::string_view text) {
  std::string line = "# ";
  // A line break kept here would put the rest of the text on a line without '#', which the reader
  // would take for a call.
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

void CallLogWriter::hostArrays(const std::int32_t* panel, const std::int32_t* sound) {
  char line[kResultsLineMax];
  const std::size_t n = watch_.formatHostChanges(panel, sound, line);
  // A length of zero means there is nothing to report, and then no line is written, not even an
  // empty one.
  if (n > 0) out_.write(line, static_cast<std::streamsize>(n)) << '\n';
}

// Uses the same watch_ as hostArrays, so one writer should serve one pair of arrays, with the
// calls made in the order the host makes them.
void CallLogWriter::elapseResults(const Handles& handles, const std::int32_t* panel,
                                  const std::int32_t* sound) {
  char line[kResultsLineMax];
  out_.write(line, static_cast<std::streamsize>(watch_.formatResults(handles, panel, sound, line)))
      << '\n';
}

void CallLogWriter::versionResult(std::int32_t version) {
  char line[kResultsLineMax];
  out_.write(line, static_cast<std::streamsize>(formatVersionResult(version, line))) << '\n';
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
