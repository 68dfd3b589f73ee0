/*
 * Finds the plug-in's settings files and turns them into a plain PluginSettings. The paths go
 * through the core's own readSettings into a temporary Controller, whose members settingsOf then
 * copies out.
 */
#include "plugin_settings.h"

#include <string>
#include <system_error>

#include "controller/controller.h"
#include "settings/settings.h"
#include "settings_source.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;

PluginSettings readPluginSettings(const std::optional<fs::path>& zemka,
                                  const std::optional<fs::path>& tovrik) {
  // An empty path is how the plug-in itself says "no file": defaults.
  const std::string mainPath = zemka ? host::utf8Of(*zemka) : std::string();
  // Both strings need names: the pointers from c_str() must stay valid until readSettings returns.
  const std::string patternPath = tovrik ? host::utf8Of(*tovrik) : std::string();
  Controller c;
  bool spd5k = false;
  readSettings(c, spd5k, mainPath.c_str(), patternPath.c_str(), pluginSettingsSource());
  return settingsOf(c, spd5k);
}

// A field added to PluginSettings needs its line here too, or it silently keeps its default. The
// spd5k flag comes separately, as readSettings delivers it outside the Controller.
PluginSettings settingsOf(const Controller& c, bool spd5k) {
  PluginSettings s;
  s.maxSpd = c.maxSpd;
  s.decelerationB7 = c.decelerationB7;
  s.decelerationEB = c.decelerationEB;
  s.rTimeB4 = c.rTimeB4;
  s.rTimeB5 = c.rTimeB5;
  s.rTimeB6 = c.rTimeB6;
  s.rTimeB7 = c.rTimeB7;
  s.rTimeEB = c.rTimeEB;
  s.secNum = c.secNum;
  s.stpSecNum = c.stpSecNum;
  s.crssNum = c.crssNum;
  s.spd5k = spd5k;
  s.patternSpeed = c.patternSpeed;
  s.patternDeceleration = c.patternDeceleration;
  s.patternRTime = c.patternRTime;
  return s;
}

std::optional<fs::path> findSettingsFile(const std::optional<fs::path>& flag,
                                         const std::optional<fs::path>& settingsDir,
                                         const fs::path& fallback, const char* name) {
  // Returned without checking that it exists, so a mistyped path is not quietly replaced by
  // another file.
  if (flag) return flag;
  std::error_code ec;
  const fs::path dir = settingsDir ? *settingsDir : fallback;
  const fs::path candidate = (dir.empty() ? fs::path(".") : dir) / name;
  // The error_code overload does not throw: a path that cannot be examined counts as no file.
  if (fs::is_regular_file(candidate, ec)) return candidate;
  return std::nullopt;
}

}  // namespace cabguard::sim
