#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "plugin_library.h"

namespace cabguard::host::detail {

const char* const kPluginFileName = "libcabguard.so";
const char kSeparator = '/';

void* openNative(const std::string& path, std::string& error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "unknown error";
  }
  return handle;
}

void* findNative(void* handle, const char* name) {
  return dlsym(handle, name);
}

void closeNative(void* handle) {
  dlclose(handle);
}

std::string executablePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace cabguard::host::detail
