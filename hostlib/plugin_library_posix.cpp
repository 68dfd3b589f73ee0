/*
 * Gives the loader its POSIX side, through the dl functions, the /proc/self/exe link and mkdtemp.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "plugin_library.h"

namespace cabguard::host::detail {

const char* const kPluginFileName = "libcabguard.so";
const char kSeparator = '/';

void* openNative(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved symbol fail here, where error can report it, not at a later call;
  // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror can return null, which a std::string must not be assigned from.
    const char* why = dlerror();
    error = why != nullptr ? why : "unknown error";
  }
  return handle;
}

void* findNative(void* handle, const char* name) {
  return dlsym(handle, name);
}

bool closeNative(void* handle) {
  return dlclose(handle) == 0;
}

std::string executablePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

bool createPrivateFolder(const std::filesystem::path& base, const std::string& prefix,
                         std::filesystem::path& created, std::string& error) {
  // mkdtemp replaces the six X's in place, so pattern must be writable and holds the real name
  // afterwards.
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot create a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  created = pattern;
  return true;
}

}  // namespace cabguard::host::detail
