// Settings values that would disable or invert the braking curves take the
// key's default, exactly as a missing key; values inside the bounds are kept
// as read.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/settings_file.h"
#include "rig.h"
#include "section_fixture.h"
#include "settings/profile_file.h"
#include "settings/settings.h"

namespace cabguard::test {
namespace {

// What the host sees of one frame.
struct FrameOut {
  Handles out;
  std::array<std::int32_t, 256> panel;
  std::array<std::int32_t, 32> sound;
  // Of the handles only brake and power are compared, next to every panel and sound entry; any
  // other member of Handles may differ and the frames still count as equal.
  bool operator==(const FrameOut& o) const {
    return out.brake == o.out.brake && out.power == o.out.power && panel == o.panel &&
           sound == o.sound;
  }
};

// The text setting of a key, by name.
const TextSetting& textSetting(const char* key) {
  for (const TextSetting& s : kTextSettings)
    if (std::string(s.key) == key) return s;
  ADD_FAILURE() << "no text key " << key;
  return kTextSettings[0];
}

// Options whose files give key the text, and nothing else.
RigOptions withText(const TextSetting& setting, const std::string& text) {
  const std::string file =
      "[" + std::string(setting.section) + "]\n" + setting.key + "=" + text + "\n";
  RigOptions options;
  (setting.file == SettingsFile::Main ? options.zemka : options.tovrik) = file;
  return options;
}

// A stop point 400 m ahead at 80 km/h in pattern mode, then section mode at
// 60 km/h towards an authority 400 m ahead: both sets of curves brake.
std::vector<FrameOut> drive(Rig& rig) {
  // The two parts share one trace: frames 0 to 249 come from pattern mode, the next 300 from
  // section mode. TheDefaultDriveBrakesInBothModes splits the trace at 250, so a changed loop
  // bound has to be changed there too.
  std::vector<FrameOut> trace;
  const auto record = [&] { trace.push_back({rig.out, rig.panel, rig.sound}); };
  rig.driver(0, 5);
  rig.frame(80.0F);
  rig.beacon(kBeaconRestriction1, 0, 0.0F, 400 * 1000 + 0);
  for (int i = 0; i < 250; ++i) {
    rig.frame(80.0F);
    record();
  }
  // The second part starts from a fresh Initialize, which also reads the settings files again, so
  // a settings value under test acts on both parts. The driver's handles are set once more after
  // it.
  rig.initialize();
  rig.driver(0, 5);
  rig.frame(60.0F);
  enterSectionMode(rig, 60.0F, 1000.0F, 400);
  for (int i = 0; i < 300; ++i) {
    rig.frame(60.0F);
    record();
  }
  return trace;
}

// Driven once, at the first call, by a rig without settings files, and then shared by the tests.
// The static keeps the returned reference valid until the program ends.
const std::vector<FrameOut>& defaultDrive() {
  static const std::vector<FrameOut> trace = [] {
    Rig rig;
    return drive(rig);
  }();
  return trace;
}

// The first frame where two drives differ, -1 when none.
int firstDifference(const std::vector<FrameOut>& a, const std::vector<FrameOut>& b) {
  // Drives of unequal length count as different from frame 0 on, even where their common frames
  // agree.
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return static_cast<int>(i);
  return -1;
}

// Guards the comparisons with this drive: if it never braked in one of the modes, changed curves
// of that mode could leave the trace as it is and the next test would prove little.
TEST(SettingsBounds, TheDefaultDriveBrakesInBothModes) {
  const std::vector<FrameOut>& d = defaultDrive();
  ASSERT_EQ(d.size(), 550U);
  int patternBrakes = 0;
  int sectionBrakes = 0;
  for (std::size_t i = 0; i < d.size(); ++i)
    if (d[i].out.brake > 0) ++(i < 250 ? patternBrakes : sectionBrakes);
  EXPECT_GT(patternBrakes, 0);
  EXPECT_GT(sectionBrakes, 0);
}

struct BadValue {
  const char* key;  // as in the settings table
  const char* text;
};

// Deceleration must be above 0, the B7 and EB decelerations above 1, the RTime values not below 0,
// and all of them finite. Speed and MaxSpd need only be finite, so just the overflowing 1e999 is
// listed for them.
TEST(SettingsBounds, UnusableValuesGiveTheDefaultRun) {
  const BadValue cases[] = {
      {"Deceleration", ""},
      {"Deceleration", "0"},
      {"Deceleration", "-0"},
      {"Deceleration", "abc"},
      {"Deceleration", "1e999"},
      {"Deceleration", "-3.08"},
      {"RTime", "-100"},
      {"RTime", "-1e-300"},
      {"RTime", "1e999"},
      {"Speed", "1e999"},
      {"Speed", "-1e999"},
      {"MaxSpd", "1e999"},
      {"MaxSpd", "-1e999"},
      {"DecelerationB7", "1"},
      {"DecelerationB7", "1.0"},
      {"DecelerationB7", "0.5"},
      {"DecelerationB7", ""},
      {"DecelerationB7", "-4"},
      {"DecelerationB7", "1e999"},
      {"DecelerationB7", "1.000001"},  // cut to 1.00000
      {"DecelerationEB", "1"},
      {"DecelerationEB", "x"},
      {"DecelerationEB", "-1e999"},
      {"RTimeB4", "-0.1"},
      {"RTimeB4", "1e999"},
      {"RTimeB5", "-1"},
      {"RTimeB6", "-1e999"},
      {"RTimeB7", "-2"},
      {"RTimeEB", "-.5"},
      {"RTimeEB", "1e999"},
  };
  for (const BadValue& c : cases) {
    const TextSetting* setting = nullptr;
    // The table supplies section, file and destination for the key, so the cases need not repeat
    // them. An unknown key stops the test below, before the null pointer is used.
    for (const TextSetting& s : kTextSettings)
      if (std::string(s.key) == c.key) setting = &s;
    ASSERT_NE(setting, nullptr) << c.key;
    const std::string file =
        "[" + std::string(setting->section) + "]\n" + c.key + "=" + c.text + "\n";
    // Only the file that owns the key is filled; for Deceleration=0 that is TOVRIK with the two
    // lines [SetSpec] and Deceleration=0.
    RigOptions options;
    (setting->file == SettingsFile::Main ? options.zemka : options.tovrik) = file;
    Rig rig(options);
    const std::string what = std::string(c.key) + "=" + c.text;
    // A rig without files supplies the expected default, so no default is written out here. The
    // member check finds a wrong value directly, the drive any effect on the outputs.
    Rig missing;
    EXPECT_EQ(rig.c().*setting->destination, missing.c().*setting->destination) << what;
    EXPECT_EQ(firstDifference(drive(rig), defaultDrive()), -1) << what;
  }
}

TEST(SettingsBounds, ValuesInsideTheBoundsAreKeptAsRead) {
  const struct {
    const char* zemka;
    const char* tovrik;
    double Controller::*member;
    double value;
  } cases[] = {
      {"", "[SetSpec]\nDeceleration=0.001\n", &Controller::patternDeceleration, 0.001},
      {"", "[SetSpec]\nDeceleration=99\n", &Controller::patternDeceleration, 99.0},
      {"", "[SetSpec]\nRTime=0\n", &Controller::patternRTime, 0.0},
      {"", "[MaxSpd]\nSpeed=0\n", &Controller::patternSpeed, 0.0},
      {"", "[MaxSpd]\nSpeed=-10\n", &Controller::patternSpeed, -10.0},
      {"", "[MaxSpd]\nSpeed=1e300\n", &Controller::patternSpeed, 1e300},
      {"[SetSpec]\nMaxSpd=-20\n", "", &Controller::maxSpd, -20.0},
      {"[SetSpec]\nDecelerationB7=1.00001\n", "", &Controller::decelerationB7, 1.00001},
      {"[SetSpec]\nDecelerationEB=250\n", "", &Controller::decelerationEB, 250.0},
      {"[SetSpec]\nRTimeB4=0\n", "", &Controller::rTimeB4, 0.0},
      {"[SetSpec]\nRTimeB6=1e300\n", "", &Controller::rTimeB6, 1e300},
      {"[SetSpec]\nRTimeEB=1e-300\n", "", &Controller::rTimeEB, 1e-300},
  };
  for (const auto& c : cases) {
    Rig rig(files(c.zemka, c.tovrik));
    EXPECT_EQ(rig.c().*c.member, c.value) << c.zemka << c.tovrik;
  }
  Rig negativeZero(files("[SetSpec]\nRTimeB7=-0\n"));
  EXPECT_TRUE(std::signbit(negativeZero.c().rTimeB7)) << "-0 is not below 0";
}

// What a settings check shows of one key: the text as cut, its value, and
// whether the default replaced it.
// A text that does not begin with a number (after the cut to 7 or 15
// characters) says nothing about the vehicle: every key then runs as if it
// were missing, not on 0.
TEST(SettingsText, NoNumberGivesTheDefaultRun) {
  const char* const texts[] = {"", "x", "inf", "-inf", "nan", "NaN", "two", ".", "-", "+e5", "e5"};
  for (const TextSetting& setting : kTextSettings) {
    Rig missing;
    for (const char* text : texts) {
      const std::string what = std::string(setting.key) + "=" + text;
      Rig rig(withText(setting, text));
      EXPECT_EQ(rig.c().*setting.destination, missing.c().*setting.destination) << what;
      EXPECT_EQ(firstDifference(drive(rig), defaultDrive()), -1) << what;
    }
  }
}

// The number at the start counts, however little of the text it is; the cut
// comes first.
TEST(SettingsText, ALeadingNumberIsRead) {
  const struct {
    const char* key;
    const char* text;
    double value;
  } cases[] = {
      {"RTime", ".5", 0.5},
      {"RTime", "0", 0.0},
      {"RTime", "0x10", 0.0},  // decimal only
      {"MaxSpd", "5.x", 5.0},
      {"Speed", "+.5e2", 50.0},
      {"RTimeB4", "1234567x", 1234567.0},
      {"MaxSpd", "abcdefg95", 100.0},  // cut to "abcdefg": the default
      {"Deceleration", "  2.5 s", 2.5},
  };
  for (const auto& c : cases) {
    const TextSetting& setting = textSetting(c.key);
    Rig rig(withText(setting, c.text));
    EXPECT_EQ(rig.c().*setting.destination, c.value) << c.key << "=" << c.text;
  }
}

// What a settings check shows of one key: the text as cut, its value, and
// whether the default replaced it.
TEST(SettingsBounds, TheReadingTellsWhatWasReplaced) {
  TempDir dir;
  dir.write("ZEMKA.ini", "[SetSpec]\nDecelerationB7=1.000001\nDecelerationEB=4.5\n");
  const FileProfileSource source(platform::loadRegularFile);
  const auto file = source.open((dir.path() / "ZEMKA.ini").string().c_str());
  // The indexes rely on the order of the table: entry 1 has to be DecelerationB7 and entry 2
  // DecelerationEB.
  const TextReading b7 = readTextSetting(kTextSettings[1], file.get(), source);
  EXPECT_EQ(std::string(b7.text.data()), "1.00000");
  // The reading keeps both numbers: 1.0 as parsed from the cut text, and 3.6, the default that
  // takes its place because 1.0 is not above 1.
  EXPECT_EQ(b7.read, 1.0);
  EXPECT_TRUE(b7.replaced);
  EXPECT_EQ(b7.value, 3.6);
  const TextReading eb = readTextSetting(kTextSettings[2], file.get(), source);
  EXPECT_FALSE(eb.replaced);
  EXPECT_EQ(eb.value, 4.5);
  // Without a file the default text itself is read. It passes the bounds, so nothing counts as
  // replaced.
  const TextReading none = readTextSetting(kTextSettings[0], nullptr, source);
  EXPECT_EQ(std::string(none.text.data()), "100.0");
  EXPECT_EQ(none.value, 100.0);
  EXPECT_FALSE(none.replaced);
}

}  // namespace
}  // namespace cabguard::test
