// The platform layer at the boundary: the library's own directory and the
// settings reader. One implementation per platform.
#pragma once

#include <cstddef>

#include "settings/profile_source.h"

namespace cabguard::platform {

// Writes the directory of the library file itself (not of the host program,
// not the working directory), with its trailing separator, into buf. Returns
// false, with buf empty, when it is unknown or does not fit.
bool libraryDirectory(char* buf, std::size_t size);

// The settings reader of this platform.
const ProfileSource& profileSource();

}  // namespace cabguard::platform
