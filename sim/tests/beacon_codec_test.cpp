/*
 * Checks that beacon data words built from named fields mean to the plug-in what the fields say.
 * encodeWord() and decodeWord() are held against a table of known words, then the words against
 * the plug-in's own decoding, and last against a live plug-in, which must brake where a curve
 * computed here lies. The live tests run a frame first, note the position, send the beacon and
 * measure the distance from there to the braking.
 */
#include "beacon_codec.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/protocol.h"
#include "live_plugin.h"
#include "track/beacons.h"

namespace cabguard::sim {
namespace {

// Some layouts as the table shows them: type 6 is decimal, 600 x 1000 + 45 = 600045. Type 3106 is
// packed in bits, with limit 60 / 5 = 12 from bit 18, length 200 / 4 = 50 from bit 10 and at 400 /
// 4 = 100 from bit 0. The gradient, also in steps of 5, starts at bit 23, so -10 becomes -2 and
// gives 0xFF000000. In type 5007 the last digit tells the field: speed 60 gives 601, start 300
// gives 3002.
struct WordCase {
  std::int32_t type;
  FieldValues fields;
  std::int32_t word;
};

// Words worked out by hand from the field layouts.
const WordCase kWords[] = {
    {3, {{"release", 1}, {"gradient", 10}}, 12},
    {4, {{"gradient", 35}}, 7},
    {6, {{"limit", 45}, {"at", 600}}, 600045},
    {12, {{"limit", 90}, {"at", 0}}, 90},
    {3106,
     {{"limit", 60}, {"at", 400}, {"length", 200}, {"gradient", 0}},
     (12 << 18) | (50 << 10) | 100},
    {3110,
     {{"limit", 60}, {"at", 400}, {"length", 200}, {"gradient", -10}},
     static_cast<std::int32_t>(0xFF000000u | (12u << 18) | (50u << 10) | 100u)},
    {3108, {{"limit", 155}, {"at", 4092}, {"length", 1020}, {"gradient", 1275}}, 0x7FFFFFFF},
    {5006, {{"speed", 45}}, 45},
    {5007, {{"speed", 60}}, 601},
    {5007, {{"start", 300}}, 3002},
    {5007, {{"length", 150}}, 1503},
    {5007, {{"commit", 1}}, 0},
    {5008, {{"crossing", 250}}, 250},
    {5100, {{"authority", -5}}, -5},
    {5101, {{"section", 1}}, 1},
    {5110, {{"lead_speed", 30}}, 30},
};

TEST(BeaconCodec, EncodesAndDecodesEveryTypeWithAWord) {
  for (const WordCase& c : kWords) {
    const EncodeResult r = encodeWord(c.type, c.fields);
    ASSERT_TRUE(r.word) << c.type << ": " << r.error;
    EXPECT_EQ(*r.word, c.word) << c.type;
    // Decoding gives the fields back; fields left out decode as 0.
    for (const auto& [name, value] : decodeWord(c.type, c.word)) {
      const auto given = c.fields.find(name);
      EXPECT_EQ(value, given == c.fields.end() ? 0 : given->second) << c.type << " " << name;
    }
  }
}

TEST(BeaconCodec, RejectsWhatNoWordCanCarry) {
  struct Bad {
    std::int32_t type;
    FieldValues fields;
    const char* says;
  };
  // Several bounds are probed one step outside: 4096 after 4092 for at, -1285 after -1280 for
  // gradient. 2147483648 is one more than a signed 32-bit word holds, so field values must be
  // wider than the word for the check to see it.
  const Bad cases[] = {
      {16, {}, "carries no data word"},
      {3107, {{"limit", 5}}, "carries no data word"},
      {6, {{"limit", 1000}, {"at", 5}}, "limit 1000 is out of range (0 to 999)"},
      {6, {{"limit", 45}}, "needs the field \"at\""},
      {6, {{"limit", 45}, {"at", 5}, {"length", 4}}, "has no field \"length\""},
      {3106, {{"limit", 61}, {"at", 4}}, "limit 61 is out of range (0 to 155 in steps of 5)"},
      {3106, {{"limit", 60}, {"at", 4096}}, "at 4096 is out of range"},
      {3106, {{"limit", 60}, {"at", 4}, {"gradient", -1285}}, "gradient -1285"},
      {3, {{"gradient", 50}}, "gradient 50 is out of range"},
      {5007, {{"speed", 60}, {"start", 300}}, "exactly one of"},
      {5007, {}, "exactly one of"},
      {5007, {{"speed", -1}}, "speed -1 is out of range"},
      {5100, {{"authority", 2147483648LL}}, "out of range"},
  };
  for (const Bad& c : cases) {
    const EncodeResult r = encodeWord(c.type, c.fields);
    EXPECT_FALSE(r.word) << c.type;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.type << ": " << r.error;
  }
}

// The plug-in's own pattern decoding reads every encoded word as meant.
TEST(BeaconCodec, AgreesWithThePluginsPatternDecoding) {
  struct Case {
    std::int32_t type;
    FieldValues fields;
    std::int32_t kind;
  };
  const Case cases[] = {
      {6, {{"limit", 45}, {"at", 600}}, 1},
      {9, {{"limit", 30}, {"at", 250}}, 2},
      {8, {{"limit", 70}, {"at", 1200}}, 3},
      {10, {{"limit", 5}, {"at", 9}}, 4},
      {12, {{"limit", 95}, {"at", 40}}, 5},
      {3106, {{"limit", 60}, {"at", 400}, {"length", 200}}, 1},
      {3109, {{"limit", 155}, {"at", 4092}, {"length", 1020}, {"gradient", -1280}}, 2},
      {3108, {{"limit", 0}, {"at", 0}, {"gradient", 1275}}, 3},
  };
  for (const Case& c : cases) {
    const std::int32_t word = *encodeWord(c.type, c.fields).word;
    // The beacon's own distance is 0, so the distance in the record can only come from the word.
    const PatternRecords decoded = decodePatternBeacon(BeaconData{c.type, 0, 0.0f, word});
    ASSERT_EQ(decoded.count, 1) << c.type;
    const PatternRecord& r = decoded.records[0];
    const auto field = [&](const char* n) {
      const auto it = c.fields.find(n);
      return it == c.fields.end() ? 0 : it->second;
    };
    EXPECT_EQ(r.kind, c.kind) << c.type;
    EXPECT_EQ(r.limit, field("limit")) << c.type;
    EXPECT_EQ(r.distance, field("at")) << c.type;
    // The types below 3000 are given only limit and at here, so length and gradient are compared
    // just for the others.
    if (c.type > 3000) {
      EXPECT_EQ(r.length, field("length")) << c.type;
      EXPECT_EQ(r.gradient, field("gradient")) << c.type;
    }
  }
  // The stop beacon's gradient and release flag.
  const std::int32_t stop = *encodeWord(3, {{"release", 1}, {"gradient", 25}}).word;
  const PatternRecords proceed = decodePatternBeacon(BeaconData{kBeaconStopSignal, 3, 0.0f, stop});
  ASSERT_EQ(proceed.count, 2);
  EXPECT_EQ(proceed.records[0].kind, 1);
  EXPECT_EQ(proceed.records[1].gradient, 25);
  // Three 5007 steps pack into the plug-in's restriction entry.
  PendingEntry pending{120, 0, 0};
  // Each step sets just its own field, so the starting speed of 120 must be replaced by 60.
  for (const auto& [name, value] :
       {std::pair<const char*, int>{"speed", 60}, {"start", 300}, {"length", 150}}) {
    const FieldValues step = decodeWord(5007, *encodeWord(5007, {{name, value}}).word);
    if (step.count("speed")) pending.speed = static_cast<std::int32_t>(step.at("speed"));
    if (step.count("start")) pending.distance = static_cast<std::int32_t>(step.at("start"));
    if (step.count("length")) pending.length = static_cast<std::int32_t>(step.at("length"));
  }
  // Packed in decimal, with four digits each for start and length: 6003000150. That exceeds 32
  // bits, hence the LL factors.
  EXPECT_EQ(packRestrictionEntry(pending), 60LL * 100000000 + 300LL * 10000 + 150);
}

// Where a train at a constant speed must be braked for a pattern target of
// the given limit at the given distance ahead of the beacon: the brake
// curve, v^2 = (limit + 10)^2 + E (distance - 10 - reaction), with the
// default pattern figures (3.08 km/h/s, 2 s).
double patternBrakePoint(double speed, double limit, double at) {
  // 7.2 is 2 x 3.6, which turns a deceleration in km/h/s into (km/h)^2 per metre, here 22.176.
  const double e = 3.08 * 7.2;
  const double reaction = speed / 3.6 * 2.0;
  // For 80 km/h, limit 45 and a distance of 600 m, the reaction takes 44.4 m and the braking (6400
  // - 3025) / 22.176 = 152.2 m, so the brake is due 600 - 10 - 44.4 - 152.2 = 393.4 m beyond the
  // beacon.
  return at - 10.0 - reaction - (speed * speed - (limit + 10.0) * (limit + 10.0)) / e;
}

TEST(BeaconCodecAgainstPlugin, EncodedRestrictionsBrakeWhereTheirFieldsSay) {
  struct Case {
    std::int32_t type;
    FieldValues fields;
  };
  const Case cases[] = {
      {6, {{"limit", 45}, {"at", 600}}},
      {9, {{"limit", 25}, {"at", 450}}},
      {3106, {{"limit", 60}, {"at", 400}, {"length", 200}}},
      {3110, {{"limit", 30}, {"at", 800}, {"length", 100}}},
  };
  const float speed = 80.0f;
  for (const Case& c : cases) {
    // Each case gets a new plug-in, so that a restriction from an earlier one cannot cause the
    // braking.
    test::LivePlugin plugin;
    plugin.frame(speed);
    const double beaconAt = plugin.position;
    const std::int32_t word = *encodeWord(c.type, c.fields).word;
    plugin.calls().setBeaconData({c.type, 0, 0.0f, word});
    const double braked = plugin.runUntilBrake(speed, 8, 1500.0) - beaconAt;
    const double expected = patternBrakePoint(speed, static_cast<double>(c.fields.at("limit")),
                                              static_cast<double>(c.fields.at("at")));
    // One frame is 0.37 m; the brake acts a frame after the curve is reached.
    EXPECT_NEAR(braked, expected, 1.2) << c.type << " word " << word;
  }
}

TEST(BeaconCodecAgainstPlugin, EncodedStopPointBrakesTheTrain) {
  test::LivePlugin plugin;
  plugin.frame(60.0f);
  const double beaconAt = plugin.position;
  plugin.calls().setSignal(kAspectNone);
  // The 500 m travel in the beacon's distance, not in the word, which is given only the gradient.
  // With limit 0 the curve aims at 10 km/h, and the brake is due 298.8 m on.
  plugin.calls().setBeaconData({3, 0, 500.0f, *encodeWord(3, {{"gradient", 0}}).word});
  const double braked = plugin.runUntilBrake(60.0f, 8, 1000.0) - beaconAt;
  EXPECT_NEAR(braked, patternBrakePoint(60.0, 0.0, 500.0), 1.2);
}

// A 5007 restriction built from encoded words, in section mode: brake notch
// 4 comes where the notch-4 curve of that restriction lies.
TEST(BeaconCodecAgainstPlugin, EncodedSectionRestrictionBrakesAtItsCurve) {
  test::LivePlugin plugin;
  HostCalls& calls = plugin.calls();
  const float speed = 60.0f;
  plugin.frame(speed);
  calls.setSignal(kAspectSegmentBase + 3);  // three segments clear
  calls.setBeaconData({5001, 0, 0.0f, 0});
  calls.setBeaconData({5002, 0, 3000.0f, 0});
  calls.setBeaconData({5102, 0, 6000.0f, 0});
  calls.setBeaconData({5102, 0, 9000.0f, 0});
  calls.setBeaconData({5100, 0, 0.0f, *encodeWord(5100, {{"authority", 5000}}).word});
  calls.keyDown(kKeySelectSection);
  plugin.frame(speed);
  calls.keyUp(kKeySelectSection);
  for (int i = 0; i < 5; ++i)
    plugin.frame(speed);
  // Stops here if section mode did not arm, since the curve computed below holds only in that
  // mode.
  ASSERT_EQ(plugin.panel[kPanelActiveMode], 3);
  const double beaconAt = plugin.position;
  for (const auto& [name, value] :
       {std::pair<const char*, int>{"speed", 30}, {"start", 500}, {"length", 100}, {"commit", 1}}) {
    calls.setBeaconData({5007, 0, 0.0f, *encodeWord(5007, {{name, value}}).word});
  }
  const double braked = plugin.runUntilBrake(speed, 4, 1000.0) - beaconAt;
  // Notch-4 curve with the default figures: E7 = (3.6 - 1) x 7.2, reaction
  // 4.6 s, margin 20 m and 5 m; the target carries the packed fractions.
  const double target = 30.0 + 500.0 / 1e4 + 100.0 / 1e8;
  // The reaction takes 76.7 m and the braking from 60 to about 30 km/h (3600 - 903) / 18.72 =
  // 144.1 m, so notch 4 is due about 254 m beyond the beacons.
  const double expected =
      500.0 - speed / 3.6 * 4.6 - 25.0 - (speed * speed - target * target) / ((3.6 - 1.0) * 7.2);
  EXPECT_NEAR(braked, expected, 1.2);
}

}  // namespace
}  // namespace cabguard::sim
