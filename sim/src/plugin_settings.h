// The settings as the plug-in itself reads them: the core's own reader and
// conversion on the two files, so that the tool's checks use the very figures
// the protection will use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "controller/controller.h"

namespace cabguard::sim {

struct PluginSettings {
  // ZEMKA.ini: section mode and displays.
  double maxSpd = 0.0;
  double decelerationB7 = 0.0;
  double decelerationEB = 0.0;
  double rTimeB4 = 0.0;
  double rTimeB5 = 0.0;
  double rTimeB6 = 0.0;
  double rTimeB7 = 0.0;
  double rTimeEB = 0.0;
  std::int32_t secNum = 0;
  std::int32_t stpSecNum = 0;
  std::int32_t crssNum = 0;
  bool spd5k = false;
  // TOVRIK.ini: pattern mode.
  double patternSpeed = 0.0;
  double patternDeceleration = 0.0;
  double patternRTime = 0.0;
};

// The settings members of a Controller that has read them, with spd5k.
PluginSettings settingsOf(const Controller& controller, bool spd5k);

// A file that is not given reads as missing: every key takes its default.
PluginSettings readPluginSettings(const std::optional<std::filesystem::path>& zemka,
                                  const std::optional<std::filesystem::path>& tovrik);

// The settings files a command uses: the flag's file, else the one in the
// settings folder, else the one in the fallback folder, else none.
std::optional<std::filesystem::path> findSettingsFile(
    const std::optional<std::filesystem::path>& flag,
    const std::optional<std::filesystem::path>& settingsDir, const std::filesystem::path& fallback,
    const char* name);

}  // namespace cabguard::sim
