#include <windows.h>

#include "plugin_library.h"

namespace cabguard::host::detail {

const char* const kPluginFileName = "cabguard.dll";
const char kSeparator = '\\';

void* openNative(const std::string& path, std::string& error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error = "error " + std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(module);
}

void* findNative(void* handle, const char* name) {
  FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle), name);
  // A data pointer carries the address until it is cast to its own type.
  return reinterpret_cast<void*>(proc);
}

void closeNative(void* handle) {
  FreeLibrary(static_cast<HMODULE>(handle));
}

std::string executablePath() {
  char path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

}  // namespace cabguard::host::detail
