// Reading ZEMKA.ini and TOVRIK.ini into the Controller at Initialize: the
// table of keys, the values each text key accepts, and the reading itself.
#pragma once

#include <array>
#include <cstdint>

#include "controller/controller.h"
#include "settings/profile_source.h"

namespace cabguard {

enum class SettingsFile : std::uint8_t { Main, Pattern };  // ZEMKA.ini, TOVRIK.ini

// Which values a text key takes as read. Any other value would disable or
// invert the braking curves, so the key takes its default instead, exactly as
// if it were missing; so does a text that does not begin with a number.
enum class Accepts : std::uint8_t {
  Finite,       // any finite number
  AboveZero,    // a finite number above 0
  AboveOne,     // a finite number above 1 (the section curves keep 1 km/h/s margin)
  NotNegative,  // a finite number of 0 or more
};
bool accepts(Accepts rule, double value);

struct TextSetting {
  SettingsFile file;
  const char* section;
  const char* key;
  const char* defaultText;
  std::uint32_t buffer;  // bytes, the terminator included: the text keeps buffer - 1 characters
  Accepts accepts;
  double Controller::*destination;
};

struct IntegerSetting {
  SettingsFile file;
  const char* section;
  const char* key;
  std::int32_t defaultValue;
  std::int32_t Controller::*destination;  // null for Spd5k, a flag beside the Controller
};

// In the order Initialize reads them.
extern const std::array<TextSetting, 11> kTextSettings;
extern const std::array<IntegerSetting, 4> kIntegerSettings;

// One text key as Initialize reads it.
struct TextReading {
  std::array<char, 16> text{};  // as read and cut to the buffer (the default text when missing)
  double read = 0.0;            // the conversion of text
  double value = 0.0;           // what the Controller takes: read, or the default's conversion
  bool number = false;          // text begins with a number
  bool replaced = false;        // no number, or read was not accepted
};

// file is null when there is no file to read (an empty settings path).
TextReading readTextSetting(const TextSetting& setting, const ProfileFile* file,
                            const ProfileSource& source);
std::int32_t readIntegerSetting(const IntegerSetting& setting, const ProfileFile* file);

// Fills the Controller's settings members and spd5k from the two files, each
// opened once; a missing file, section or key gives its default. An empty
// path counts as a missing file.
void readSettings(Controller& controller, bool& spd5k, const char* mainPath,
                  const char* patternPath, const ProfileSource& source);

}  // namespace cabguard
