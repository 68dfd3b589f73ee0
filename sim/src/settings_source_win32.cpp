/*
 * Hands out one shared Windows profile reader, built on first use, and loads a settings file's
 * bytes through the platform layer.
 */
#include "plugin/settings_file.h"
#include "settings/profile_win32.h"
#include "settings_source.h"
#include "utf8_path.h"

namespace cabguard::sim {

const ProfileSource& pluginSettingsSource() {
  static const WinProfileSource source;
  return source;
}

bool readSettingsBytes(const std::filesystem::path& path, std::string& contents) {
  return platform::loadRegularFile(host::utf8Of(path).c_str(), contents);
}

}  // namespace cabguard::sim
