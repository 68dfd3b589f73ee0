// The settings keys, their defaults, read lengths and destinations.
#include "settings/settings.h"

#include <array>
#include <cstring>

namespace cabguard {
namespace {

// Text values of ZEMKA.ini fit 7 characters, those of TOVRIK.ini 15; a longer
// value is cut and the cut text is converted.
constexpr std::uint32_t kMainTextBuffer = 8;
constexpr std::uint32_t kPatternTextBuffer = 16;

// Reads through the source, or gives the default when the path is empty (the
// library's directory did not fit a path buffer).
class Reader {
 public:
  Reader(const ProfileSource& source, const char* path) : source_(source), path_(path) {}

  double text(const char* section, const char* key, const char* def, std::uint32_t size) const {
    std::array<char, kPatternTextBuffer> buf{};
    if (path_ == nullptr || path_[0] == '\0') {
      std::strncpy(buf.data(), def, size - 1);
    } else {
      source_.readString(section, key, def, buf.data(), size, path_);
    }
    buf[size - 1] = '\0';
    return source_.toDouble(buf.data());
  }

  std::int32_t integer(const char* section, const char* key, std::int32_t def) const {
    if (path_ == nullptr || path_[0] == '\0') return def;
    return source_.readInt(section, key, def, path_);
  }

 private:
  const ProfileSource& source_;
  const char* path_;
};

}  // namespace

void readSettings(Controller& c, bool& spd5k, const char* mainPath, const char* patternPath,
                  const ProfileSource& source) {
  const Reader main(source, mainPath);
  c.maxSpd = main.text("SetSpec", "MaxSpd", "100.0", kMainTextBuffer);
  c.decelerationB7 = main.text("SetSpec", "DecelerationB7", "3.6", kMainTextBuffer);
  c.decelerationEB = main.text("SetSpec", "DecelerationEB", "3.8", kMainTextBuffer);
  c.rTimeB4 = main.text("SetSpec", "RTimeB4", "4.6", kMainTextBuffer);
  c.rTimeB5 = main.text("SetSpec", "RTimeB5", "3.5", kMainTextBuffer);
  c.rTimeB6 = main.text("SetSpec", "RTimeB6", "3.0", kMainTextBuffer);
  c.rTimeB7 = main.text("SetSpec", "RTimeB7", "2.0", kMainTextBuffer);
  c.rTimeEB = main.text("SetSpec", "RTimeEB", "2.0", kMainTextBuffer);
  c.secNum = main.integer("Disp", "ZM_Sec_num", 20);
  c.stpSecNum = main.integer("Disp", "ZM_StpSec_num", 50);
  c.crssNum = main.integer("Disp", "ZM_Crss_num", 50);
  spd5k = main.integer("Disp", "Spd5k", 0) != 0;

  const Reader pattern(source, patternPath);
  c.patternSpeed = pattern.text("MaxSpd", "Speed", "120", kPatternTextBuffer);
  c.patternDeceleration = pattern.text("SetSpec", "Deceleration", "3.08", kPatternTextBuffer);
  c.patternRTime = pattern.text("SetSpec", "RTime", "2.0", kPatternTextBuffer);
}

}  // namespace cabguard
