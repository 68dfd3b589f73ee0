#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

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

bool closeNative(void* handle) {
  return FreeLibrary(static_cast<HMODULE>(handle)) != 0;
}

std::string executablePath() {
  char path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

bool createPrivateFolder(const std::filesystem::path& base, const std::string& prefix,
                         std::filesystem::path& created, std::string& error) {
  // The user's temporary folder is the user's own, so a folder made in it is
  // as private as its parent.
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tail(6, 'x');
    for (char& c : tail)
      c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    const std::filesystem::path candidate = base / (prefix + tail);
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      created = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "cannot create a temporary folder in " + base.string() + ": " +
          std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}

std::string moduleVersion(const void*, const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return {};
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return {};
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return {};
  }
  char key[64];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\FileVersion", translations->language,
                translations->codePage);
  char* text = nullptr;
  if (!VerQueryValueA(block.data(), key, reinterpret_cast<void**>(&text), &length) ||
      text == nullptr) {
    return {};
  }
  return std::string(text, strnlen(text, length));
}

}  // namespace cabguard::host::detail
