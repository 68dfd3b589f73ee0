/*
 * Checks the call log in both directions: text lines parsed into a Call, and calls written out as
 * text. Most cases go through parseOk or parseError, which state the expected LineKind and hand
 * back the call or the message for closer checks. Where the exact value matters, floating-point
 * results are compared by bit pattern. The writer test closes the circle by parsing what
 * formatCall produced.
 */
#include "call_log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "common/protocol.h"

namespace cabguard::host {
namespace {

// Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; after a
// failure the test goes on with whatever the parser left in call.
Call parseOk(const std::string& line) {
  Call call;
  std::string error;
  EXPECT_EQ(parseCallLine(line, call, error), LineKind::Call) << line << ": " << error;
  return call;
}

std::string parseError(const std::string& line) {
  Call call;
  std::string error;
  EXPECT_EQ(parseCallLine(line, call, error), LineKind::Malformed) << line;
  return error;
}

// Comparing bits tells -0 from 0 and lets a NaN equal itself, neither of which == does.
std::uint32_t bits(float f) {
  std::uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

std::uint64_t bits(double d) {
  std::uint64_t b = 0;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

TEST(CallLogIntegers, CSyntaxWithinThe32BitRange) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Values from 2^31 to 2^32 - 1 are accepted and wrap to the negative number with the same bits:
  // 4294967295 - 4294967296 = -1.
  const Case cases[] = {
      {"0", 0},
      {"-7", -7},
      {"+7", 7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"010", 8},  // leading zero: octal
      {"-0x10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::numeric_limits<std::int32_t>::min()},  // same bits, as in C
      {"0xFFFFFFFF", -1},
      {"4294967295", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseOk(std::string("KeyDown ") + c.text).value, c.value) << c.text;
  }
  // The first two lie one step outside the accepted range, 2^32 and -2^31 - 1. "08" has a digit
  // that octal lacks, and "0x" has no digits at all.
  for (const char* bad : {"4294967296", "-2147483649", "1.5", "08", "0x", "5x", "x5", "--1",
                          "99999999999999999999", "1e3"}) {
    EXPECT_NE(parseError(std::string("KeyDown ") + bad).find("is not a 32-bit integer"),
              std::string::npos)
        << bad;
  }
}

TEST(CallLogFloats, StrtodFormsRoundedOnceToTheParameterType) {
  // 0.1 read as a double and then rounded to float, as a C host would pass it.
  Call c = parseOk("Elapse 0.1 0.1 0");
  // The field's type selects the bits overload: location is a double, speed a float.
  EXPECT_EQ(bits(c.state.location), bits(0.1));
  EXPECT_EQ(bits(c.state.speed), bits(static_cast<float>(0.1)));

  // Hexadecimal floats with a binary exponent: 0x1.8p3 is 1.5 * 8 = 12, and -0x1p-2 is -1/4.
  c = parseOk("Elapse 0x1.8p3 -0x1p-2 0");
  EXPECT_EQ(c.state.location, 12.0);
  EXPECT_EQ(c.state.speed, -0.25F);

  // Both spellings must keep the sign, which only signbit shows because -0 == 0.
  c = parseOk("Elapse -0 -0.0 0");
  EXPECT_TRUE(std::signbit(c.state.location));
  EXPECT_TRUE(std::signbit(c.state.speed));

  // Beyond the float range: FLT_MAX up to the halfway point to 2^128, where
  // the tie goes to infinity; no undefined conversion on the way.
  EXPECT_EQ(parseOk("SetBeaconData 0 0 3.4028235677973362e38 0").beacon.distance, FLT_MAX);
  // The halfway point is 2^128 - 2^103, and this text reads as exactly that double; the one before
  // it falls just short.
  EXPECT_EQ(parseOk("SetBeaconData 0 0 3.4028235677973366e38 0").beacon.distance,
            std::numeric_limits<float>::infinity());
  EXPECT_EQ(parseOk("SetBeaconData 0 0 -1e300 0").beacon.distance,
            -std::numeric_limits<float>::infinity());
  // Far below half of the smallest subnormal float, about 1.4e-45, so it rounds to zero.
  EXPECT_EQ(parseOk("SetBeaconData 0 0 1e-50 0").beacon.distance, 0.0F);

  // NaN keeps its sign and loses any payload, which C libraries read apart.
  c = parseOk("Elapse nan(123) -nan 0");
  EXPECT_EQ(bits(c.state.location), bits(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(std::isnan(c.state.speed));
  EXPECT_TRUE(std::signbit(c.state.speed));
  EXPECT_EQ(parseOk("Elapse inf -infinity 0").state.speed, -std::numeric_limits<float>::infinity());

  // The bad token takes the place of speed, so the line still has three arguments and fails on the
  // number, not on the count.
  for (const char* bad : {"12km", "0x", "1..2", "--1", "e5"}) {
    EXPECT_NE(parseError(std::string("Elapse 0 ") + bad + " 0").find("is not a number"),
              std::string::npos)
        << bad;
  }
}

TEST(CallLogLines, ShapeOfEveryCall) {
  Call c = parseOk("SetVehicleSpec 8 1 2 3 4");
  EXPECT_EQ(c.kind, CallKind::SetVehicleSpec);
  EXPECT_EQ(c.vehicle.brakeNotches, 8);
  EXPECT_EQ(c.vehicle.field4, 4);

  // The leading tab and the trailing carriage return are skipped. In the nine-argument form the
  // fourth argument lands in others[0] and the ninth in others[5].
  c = parseOk("\tElapse 1.5 2 3 4 5 6 7 8 -9\r");
  EXPECT_EQ(c.kind, CallKind::Elapse);
  EXPECT_EQ(c.state.timeMs, 3);
  EXPECT_EQ(c.state.others[0], 4);
  EXPECT_EQ(c.state.others[5], -9);
  // The three-argument form leaves the other values zero.
  EXPECT_EQ(parseOk("Elapse 1 2 3").state.others[5], 0);

  c = parseOk("SetBeaconData 5007 -1 80.5 601");
  EXPECT_EQ(c.beacon.type, 5007);
  EXPECT_EQ(c.beacon.aspect, -1);
  EXPECT_EQ(c.beacon.distance, 80.5F);
  EXPECT_EQ(c.beacon.data, 601);

  struct Named {
    const char* line;
    CallKind kind;
  };
  const Named named[] = {
      {"Load", CallKind::Load},
      {"Dispose", CallKind::Dispose},
      {"GetPluginVersion", CallKind::GetPluginVersion},
      {"Initialize 1", CallKind::Initialize},
      {"SetPower 1", CallKind::SetPower},
      {"SetBrake 1", CallKind::SetBrake},
      {"SetReverser -1", CallKind::SetReverser},
      {"KeyDown 1", CallKind::KeyDown},
      {"KeyUp 1", CallKind::KeyUp},
      {"HornBlow 1", CallKind::HornBlow},
      {"DoorOpen", CallKind::DoorOpen},
      {"DoorClose", CallKind::DoorClose},
      {"SetSignal 1", CallKind::SetSignal},
  };
  for (const Named& n : named)
    EXPECT_EQ(parseOk(n.line).kind, n.kind) << n.line;

  Call untouched;
  // A marker value, so that a write to the call by a refused line would show.
  untouched.value = 77;
  std::string error;
  // A comment may follow blanks, and one that contains a call is still no call.
  for (const char* empty : {"", "   ", "\r", "# Elapse 0 0 0", "  \t# note"}) {
    EXPECT_EQ(parseCallLine(empty, untouched, error), LineKind::Empty) << '"' << empty << '"';
  }
  // A malformed line leaves the caller's call as it was.
  EXPECT_EQ(parseCallLine("SetPower 1 2", untouched, error), LineKind::Malformed);
  EXPECT_EQ(untouched.value, 77);
}

TEST(CallLogLines, ErrorsSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Call names are case-sensitive, and arguments are numbered from 1. A '#' after the arguments
  // does not start a comment: in "SetSignal 9 # clear" the 9, the '#' and the word count as three.
  const Case cases[] = {
      {"elapse 0 0 0", "unknown call 'elapse'"},
      {"Frobnicate", "unknown call 'Frobnicate'"},
      {"Load 1", "Load takes no arguments, got 1"},
      {"SetBrake", "SetBrake takes 1 argument, got 0"},
      {"SetVehicleSpec 1 2 3 4", "SetVehicleSpec takes 5 arguments, got 4"},
      {"Elapse 0 0", "Elapse takes 3 or 9 arguments, got 2"},
      {"Elapse 0 0 0 1 2 3 4 5", "Elapse takes 3 or 9 arguments, got 8"},
      {"Elapse 0 0 0 1 2 3 4 5 6 7 8 9 10", "Elapse takes 3 or 9 arguments, got 13"},
      {"SetBeaconData 1 2 3", "SetBeaconData takes 4 arguments, got 3"},
      {"SetSignal 9 # clear", "SetSignal takes 1 argument, got 3"},
      {"SetBeaconData 6 0 x 1", "argument 3 of SetBeaconData: 'x' is not a number"},
      {"Elapse 0 0 0 1 2 3 4 5 0.5", "argument 9 of Elapse: '0.5' is not a 32-bit integer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseError(c.line), c.error) << c.line;
}

// Everything the writer writes reads back to the same bits.
TEST(CallLogWriter, WritesWhatTheReaderGivesBack) {
  std::ostringstream out;
  CallLogWriter writer(out);
  // The line break must come out as a blank, or the second half would stand on a line of its own
  // without a '#'.
  writer.comment("run 1\nsecond line");
  writer.load();
  writer.setVehicleSpec({8, -1, 2, 3, 4});
  writer.initialize(0);
  // With all six other values zero the short form is written; one that is not zero, as in the next
  // call, brings out all nine arguments.
  writer.elapse({1234.5, 88.25F, 1000, {0, 0, 0, 0, 0, 0}});
  writer.elapse({-0.0, -3.0F, -5, {1, 0, 0, 0, 0, -6}});
  writer.setBeaconData({6, -1, 80.7F, 600045});
  writer.keyUp(kKeyOverrideRelease);
  writer.doorClose();
  EXPECT_EQ(out.str(),
            "# run 1 second line\n"
            "Load\n"
            "SetVehicleSpec 8 -1 2 3 4\n"
            "Initialize 0\n"
            "Elapse 1234.5 88.25 1000\n"
            "Elapse -0 -3 -5 1 0 0 0 0 -6\n"
            "SetBeaconData 6 -1 80.7 600045\n"
            "KeyUp 2\n"
            "DoorClose\n");

  // Floats and doubles across their whole range, subnormals and the largest
  // values included, survive the trip through text.
  std::uint64_t checked = 0;
  // The step is 2^16 + 3, so the low bits change along with the sign and exponent, giving about
  // 65,500 patterns. The counter has 64 bits because a 32-bit one would wrap and never reach the
  // limit.
  for (std::uint64_t b = 0; b < (1ULL << 32); b += 65539) {
    float f = 0.0F;
    const std::uint32_t b32 = static_cast<std::uint32_t>(b);
    std::memcpy(&f, &b32, sizeof f);
    // A NaN's payload does not survive the text, so its bits could not match.
    if (std::isnan(f)) continue;
    double d = 0.0;
    // Multiplying modulo 2^64 spreads the counter over all the bits of a double.
    const std::uint64_t b64 = b * 0x9E3779B97F4A7C15ULL;
    std::memcpy(&d, &b64, sizeof d);
    // Replaced rather than skipped, so that the float of this round is still checked.
    if (std::isnan(d)) d = 1.0;
    Call call;
    call.kind = CallKind::Elapse;
    call.state.location = d;
    call.state.speed = f;
    const Call back = parseOk(formatCall(call));
    ASSERT_EQ(bits(back.state.speed), bits(f)) << formatCall(call);
    ASSERT_EQ(bits(back.state.location), bits(d)) << formatCall(call);
    ++checked;
  }
  // Shows that the loop really ran: NaNs are only about 0.4% of the float patterns, so far more
  // than 60000 remain.
  EXPECT_GT(checked, 60000U);
  // Edge values the stepping may miss, sent through the beacon distance this time. 16777216 is
  // 2^24, above which floats no longer hold every integer.
  for (float f : {FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(), 16777216.0F,
                  0.1F, 1e-45F}) {
    Call call;
    call.kind = CallKind::SetBeaconData;
    call.beacon.distance = f;
    EXPECT_EQ(bits(parseOk(formatCall(call)).beacon.distance), bits(f)) << formatCall(call);
  }
}

}  // namespace
}  // namespace cabguard::host
