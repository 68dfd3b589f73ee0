// The plug-in's own settings reader on this platform (the system's profile
// functions on Windows, the project's reader elsewhere), and the bytes of a
// settings file as that reader finds it, for pointing at its lines.
#pragma once

#include <filesystem>
#include <string>

#include "settings/profile_source.h"

namespace cabguard::sim {

const ProfileSource& pluginSettingsSource();

// At most the plug-in's limit of the file's bytes; false when the plug-in
// would take it as missing (no file, or not a regular file).
bool readSettingsBytes(const std::filesystem::path& path, std::string& contents);

}  // namespace cabguard::sim
