// Data words at and beyond each field's range: the tools' reading of each
// word, and where the loaded plug-in brakes for it, which only agrees when
// the tools read the word as the plug-in does.
#include <gtest/gtest.h>

#include <algorithm>

#include "beacon_codec.h"
#include "common/protocol.h"
#include "live_plugin.h"

namespace cabguard::sim {
namespace {

std::int32_t packed(std::uint32_t gradient, std::uint32_t limit, std::uint32_t length,
                    std::uint32_t at) {
  return static_cast<std::int32_t>((gradient << 23) | (limit << 18) | (length << 10) | at);
}

TEST(WordReading, PatternWordsBrakeWhereTheToolsReadThem) {
  struct Case {
    const char* what;
    std::int32_t type;
    std::int32_t word;
    std::int64_t limit;  // as the tools must read it
    std::int64_t at;
  };
  const Case cases[] = {
      {"limit at its top", 6, 600 * 1000 + 999, 999, 600},
      {"a limit of 1000 spills into the distance", 6, 5 * 1000 + 1000, 0, 6},
      {"a negative word", 9, -(600 * 1000 + 45), -45, -600},
      {"distance at its top of a short word", 10, 2147483 * 1000 + 45, 45, 2147483},
      {"packed distance at its top", 3106, packed(0, 6, 0, 1023), 30, 4092},
      {"packed limit at its top", 3110, packed(0, 31, 10, 200), 155, 800},
      {"packed limit of 32 lands in the gradient", 3106, packed(0, 0, 0, 100) | (1 << 23), 0, 400},
  };
  const float speed = 80.0f;
  for (const Case& c : cases) {
    const FieldValues read = decodeWord(c.type, c.word);
    EXPECT_EQ(read.at("limit"), c.limit) << c.what;
    EXPECT_EQ(read.at("at"), c.at) << c.what;

    test::LivePlugin plugin;
    plugin.frame(speed);
    const double beaconAt = plugin.position;
    plugin.calls().setBeaconData({c.type, 0, 0.0f, c.word});
    const double braked = plugin.runUntilBrake(speed, 8, 5000.0) - beaconAt;
    if (c.limit + 10 >= speed || c.at > 5000) {
      EXPECT_TRUE(std::isnan(braked)) << c.what;  // no brake in reach
      continue;
    }
    const double gradient = c.type > 3000 ? static_cast<double>(read.at("gradient")) : 0.0;
    ASSERT_EQ(gradient, c.type > 3000 && (c.word >> 23) != 0 ? 5.0 : 0.0) << c.what;
    // A gradient of 5 lowers the deceleration by 5/30 km/h/s.
    const double e = (3.08 - gradient / 30.0) * 7.2;
    const double v = speed, l = static_cast<double>(c.limit) + 10.0;
    const double expected =
        std::max(static_cast<double>(c.at) - 10.0 - v / 3.6 * 2.0 - (v * v - l * l) / e, 0.0);
    EXPECT_NEAR(braked, expected, 1.2) << c.what << " word " << c.word;
  }
}

// A stop beacon releases slot 1 on a proceed aspect only for a tens digit
// of exactly 1: after a slot-1 limit the train brakes unless released.
TEST(WordReading, StopWordsReleaseOnlyWhenTheToolsSayTheyDo) {
  const std::int32_t words[] = {12, 19, 20, 25, 112, -12};
  const float speed = 80.0f;
  for (const std::int32_t word : words) {
    const bool release = decodeWord(kBeaconStopSignal, word).at("release") == 1;
    EXPECT_EQ(release, word == 12 || word == 19) << word;
    test::LivePlugin plugin;
    plugin.frame(speed);
    plugin.calls().setBeaconData({kBeaconRestriction1, 0, 0.0f, 500 * 1000 + 30});
    plugin.calls().setBeaconData({kBeaconStopSignal, 3, 0.0f, word});
    const bool braked = !std::isnan(plugin.runUntilBrake(speed, 8, 800.0));
    EXPECT_EQ(braked, !release) << word;
  }
}

TEST(WordReading, EncodeRefusesWhatThePluginReadsOtherwise) {
  struct Case {
    std::int32_t type;
    FieldValues fields;
    const char* says;
  };
  const Case cases[] = {
      {5007,
       {{"start", 12345}},
       "start 12345 is out of range (0 to 9999): the plug-in would read start 2345 m and a "
       "restriction speed 1 km/h higher"},
      {5007,
       {{"length", 10000}},
       "length 10000 is out of range (0 to 9999): the plug-in would read length 0 m and a start "
       "1 m further"},
      {5007,
       {{"start", -5}},
       "the plug-in would read start 9995 m and a restriction speed 1 km/h lower"},
      {6, {{"limit", 1000}, {"at", 5}}, "the plug-in would read the word 6000 as at 6, limit 0"},
      {3, {{"gradient", 50}}, "the plug-in would read the word 10 as gradient 0, release 1"},
      {3106, {{"limit", 160}, {"at", 4}}, "as at 4, gradient 5, limit 0"},
  };
  for (const Case& c : cases) {
    const EncodeResult r = encodeWord(c.type, c.fields);
    EXPECT_FALSE(r.word) << c.says;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  for (const std::int64_t top : {9999, 0}) {
    EXPECT_TRUE(encodeWord(5007, {{"start", top}}).word);
    EXPECT_TRUE(encodeWord(5007, {{"length", top}}).word);
  }
}

// Section mode armed with three clear segments and 5000 m of authority, a
// 5007 restriction of 30 km/h for 100 m sent with the given start word:
// where brake notch 4 comes, measured from the restriction's beacons.
double sectionRestrictionBrake(std::int32_t startWord) {
  test::LivePlugin plugin;
  HostCalls& calls = plugin.calls();
  const float speed = 60.0f;
  plugin.frame(speed);
  calls.setSignal(kAspectSegmentBase + 3);
  calls.setBeaconData({5001, 0, 0.0f, 0});
  calls.setBeaconData({5002, 0, 3000.0f, 0});
  calls.setBeaconData({5102, 0, 6000.0f, 0});
  calls.setBeaconData({5102, 0, 9000.0f, 0});
  calls.setBeaconData({5100, 0, 0.0f, 5000});
  calls.keyDown(kKeySelectSection);
  plugin.frame(speed);
  calls.keyUp(kKeySelectSection);
  for (int i = 0; i < 5; ++i)
    plugin.frame(speed);
  EXPECT_EQ(plugin.panel[kPanelActiveMode], 3);
  const double beaconAt = plugin.position;
  for (const std::int32_t word : {301, startWord, 1003, 0})
    calls.setBeaconData({5007, 0, 0.0f, word});
  return plugin.runUntilBrake(speed, 4, 2000.0) - beaconAt;
}

// The notch-4 curve of a restriction of speed km/h from start metres on, at
// 60 km/h with the default figures (see the section curves).
double notch4Point(double speed, double start) {
  const double v = 60.0;
  const double target = speed + start / 1e4 + 100.0 / 1e8;
  return start - v / 3.6 * 4.6 - 25.0 - (v * v - target * target) / ((3.6 - 1.0) * 7.2);
}

TEST(WordReading, RestrictionStartBeyondItsRangeBrakesWhereTheToolsSay) {
  struct Case {
    std::int32_t start;  // the value in the word
    double read;         // the start the tools say the plug-in reads
    double speed;        // and the restriction's speed
  };
  const Case cases[] = {{900, 900.0, 30.0}, {9999, 9999.0, 30.0}, {10900, 900.0, 31.0}};
  for (const Case& c : cases) {
    const std::int32_t word = c.start * 10 + 2;
    const std::string described = describeBeacon(5007, 0, 0.0f, word);
    EXPECT_NE(described.find("starts " + std::to_string(static_cast<int>(c.read)) + " m ahead"),
              std::string::npos)
        << described;
    const std::vector<std::string> notes = wordNotes(5007, word);
    EXPECT_EQ(notes.empty(), c.start < 10000) << c.start;
    if (c.read > 2000.0) continue;  // beyond the run
    EXPECT_NEAR(sectionRestrictionBrake(word), notch4Point(c.speed, c.read), 1.2) << c.start;
  }
}

TEST(WordReading, NotesSayWhereTheDigitsMislead) {
  struct Case {
    std::int32_t type;
    std::int32_t word;
    const char* says;  // empty: no note
  };
  const Case cases[] = {
      {5007, 103002,
       "start 10300 m: the plug-in reads start 300 m and a restriction speed 1 km/h higher"},
      {5007, 3002, ""},
      {5007, 5, "sub-code 5: the plug-in does nothing"},
      {3, 25, "releases nothing"},
      {3, 12, ""},
      {5102, 2, "records no panel section"},
      {5102, 1, ""},
      {6, -600045, "limit -45 km/h at -600 m"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> notes = wordNotes(c.type, c.word);
    if (*c.says == '\0') {
      EXPECT_TRUE(notes.empty()) << c.type << " " << c.word << ": " << notes.front();
    } else {
      ASSERT_EQ(notes.size(), 1U) << c.type << " " << c.word;
      EXPECT_NE(notes.front().find(c.says), std::string::npos) << notes.front();
    }
  }
}

}  // namespace
}  // namespace cabguard::sim
