/*
 * One FileProfileSource serves every caller and loads through platform::loadRegularFile, as
 * readSettingsBytes does, so both get their bytes the same way.
 */
#include "plugin/settings_file.h"
#include "settings/profile_file.h"
#include "settings_source.h"

namespace cabguard::sim {

const ProfileSource& pluginSettingsSource() {
  static const FileProfileSource source(platform::loadRegularFile);
  return source;
}

bool readSettingsBytes(const std::filesystem::path& path, std::string& contents) {
  return platform::loadRegularFile(path.c_str(), contents);
}

}  // namespace cabguard::sim
