// Platform layer for POSIX systems: the library finds its own file with
// dladdr and reads the settings with the project's own profile reader.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "plugin/boundary.h"
#include "plugin/platform.h"
#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace cabguard::platform {

bool libraryDirectory(char* buf, std::size_t size) {
  if (size == 0) return false;
  buf[0] = '\0';
  Dl_info info{};
  // Any address inside this library names its file.
  if (dladdr(reinterpret_cast<void*>(&libraryDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  // The name may be relative to the working directory at load time; make it
  // absolute so the settings are found wherever the host works later.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return false;
  const char* path = resolved;
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return false;
  const std::size_t len = static_cast<std::size_t>(slash - path) + 1;  // keep the separator
  if (len + 1 > size) return false;
  std::memcpy(buf, path, len);
  buf[len] = '\0';
  return true;
}

const ProfileSource& profileSource() {
  static const FileProfileSource source(loadRegularFile);
  return source;
}

}  // namespace cabguard::platform

namespace {

// The library's load notification: the Controller is constructed, then the
// settings paths are derived from the library's own location.
__attribute__((constructor)) void onLibraryLoad() {
  char dir[cabguard::kPathBuffer];
  cabguard::Boundary& boundary = cabguard::theBoundary();
  if (cabguard::platform::libraryDirectory(dir, sizeof dir)) boundary.setLibraryDirectory(dir);
}

}  // namespace
