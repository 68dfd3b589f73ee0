// The settings keys, their defaults, read lengths, accepted values and
// destinations.
#include "settings/settings.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "settings/profile_file.h"

namespace cabguard {
namespace {

// Text values of ZEMKA.ini fit 7 characters, those of TOVRIK.ini 15; a longer
// value is cut and the cut text is converted.
constexpr std::uint32_t kMainTextBuffer = 8;
// Also the size of TextReading::text, which readTextSetting fills up to this length; a larger
// buffer here needs a larger array there.
constexpr std::uint32_t kPatternTextBuffer = 16;

constexpr SettingsFile kMain = SettingsFile::Main;
constexpr SettingsFile kPattern = SettingsFile::Pattern;

}  // namespace

// A key missing from its file takes the default here, which is not the
// construction value the Controller holds before its first Initialize
// (maxSpd 100.0 here, 120.0 there): the two differ on purpose.
const std::array<TextSetting, 11> kTextSettings = {{
    {kMain, "SetSpec", "MaxSpd", "100.0", kMainTextBuffer, Accepts::Finite, &Controller::maxSpd},
    {kMain, "SetSpec", "DecelerationB7", "3.6", kMainTextBuffer, Accepts::AboveOne,
     &Controller::decelerationB7},
    {kMain, "SetSpec", "DecelerationEB", "3.8", kMainTextBuffer, Accepts::AboveOne,
     &Controller::decelerationEB},
    {kMain, "SetSpec", "RTimeB4", "4.6", kMainTextBuffer, Accepts::NotNegative,
     &Controller::rTimeB4},
    {kMain, "SetSpec", "RTimeB5", "3.5", kMainTextBuffer, Accepts::NotNegative,
     &Controller::rTimeB5},
    {kMain, "SetSpec", "RTimeB6", "3.0", kMainTextBuffer, Accepts::NotNegative,
     &Controller::rTimeB6},
    {kMain, "SetSpec", "RTimeB7", "2.0", kMainTextBuffer, Accepts::NotNegative,
     &Controller::rTimeB7},
    {kMain, "SetSpec", "RTimeEB", "2.0", kMainTextBuffer, Accepts::NotNegative,
     &Controller::rTimeEB},
    {kPattern, "MaxSpd", "Speed", "120", kPatternTextBuffer, Accepts::Finite,
     &Controller::patternSpeed},
    {kPattern, "SetSpec", "Deceleration", "3.08", kPatternTextBuffer, Accepts::AboveZero,
     &Controller::patternDeceleration},
    {kPattern, "SetSpec", "RTime", "2.0", kPatternTextBuffer, Accepts::NotNegative,
     &Controller::patternRTime},
}};

// These values carry no Accepts rule, so negative or very large numbers pass through unchanged. A
// null destination marks the entry that readSettings turns into the spd5k flag.
const std::array<IntegerSetting, 4> kIntegerSettings = {{
    {kMain, "Disp", "ZM_Sec_num", 20, &Controller::secNum},
    {kMain, "Disp", "ZM_StpSec_num", 50, &Controller::stpSecNum},
    {kMain, "Disp", "ZM_Crss_num", 50, &Controller::crssNum},
    {kMain, "Disp", "Spd5k", 0, nullptr},
}};

// NaN and the infinities are refused before the rule is looked at, so even Finite turns them down.
// The limits of AboveZero and AboveOne are exclusive: a deceleration of exactly 1.0 fails
// AboveOne, while 0.0 passes NotNegative.
bool accepts(Accepts rule, double value) {
  if (!std::isfinite(value)) return false;
  switch (rule) {
    case Accepts::Finite:
      return true;
    case Accepts::AboveZero:
      return value > 0.0;
    case Accepts::AboveOne:
      return value > 1.0;
    case Accepts::NotNegative:
      return value >= 0.0;
  }
  return false;
}

TextReading readTextSetting(const TextSetting& setting, const ProfileFile* file,
                            const ProfileSource& source) {
  TextReading r;
  const std::uint32_t size = setting.buffer;
  if (file == nullptr) {
    std::strncpy(r.text.data(), setting.defaultText, size - 1);
  } else {
    file->readString(setting.section, setting.key, setting.defaultText, r.text.data(), size);
  }
  r.text[size - 1] = '\0';
  // A text that is no number ("", "x", "inf", "two") says nothing about the
  // vehicle: it takes the default as a missing key does, not 0.
  r.number = leadingDecimalLength(r.text.data()) != 0;
  r.read = source.toDouble(r.text.data());
  r.replaced = !r.number || !accepts(setting.accepts, r.read);
  r.value = r.replaced ? source.toDouble(setting.defaultText) : r.read;
  return r;
}

std::int32_t readIntegerSetting(const IntegerSetting& setting, const ProfileFile* file) {
  if (file == nullptr) return setting.defaultValue;
  return file->readInt(setting.section, setting.key, setting.defaultValue);
}

void readSettings(Controller& controller, bool& spd5k, const char* mainPath,
                  const char* patternPath, const ProfileSource& source) {
  // The library's directory did not fit a path buffer: no file is read.
  const auto open = [&source](const char* path) {
    // Null is returned only for an absent or empty path. A path to a missing file still yields an
    // object, which hands back the defaults itself.
    return (path == nullptr || path[0] == '\0') ? nullptr : source.open(path);
  };
  // Both files stay open through the two loops, because the table entries borrow them as raw
  // pointers.
  const std::unique_ptr<ProfileFile> main = open(mainPath);
  const std::unique_ptr<ProfileFile> pattern = open(patternPath);
  for (const TextSetting& s : kTextSettings) {
    const ProfileFile* file = s.file == SettingsFile::Main ? main.get() : pattern.get();
    controller.*s.destination = readTextSetting(s, file, source).value;
  }
  for (const IntegerSetting& s : kIntegerSettings) {
    const ProfileFile* file = s.file == SettingsFile::Main ? main.get() : pattern.get();
    const std::int32_t value = readIntegerSetting(s, file);
    if (s.destination != nullptr) {
      controller.*s.destination = value;
    } else {
      // Any nonzero number sets the flag, negative ones included.
      spd5k = value != 0;
    }
  }
}

}  // namespace cabguard
