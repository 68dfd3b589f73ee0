// How the project's own settings reader gets a file's bytes on this
// platform: only a regular file counts.
#pragma once

#include <string>

namespace cabguard::platform {

// Reads at most kMaxProfileBytes of the file at path into contents; false
// when there is no such file. On POSIX systems a FIFO, a device, a directory
// or a socket counts as a missing file, and is found to be one without
// waiting for a writer.
bool loadRegularFile(const char* path, std::string& contents);

}  // namespace cabguard::platform
