#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "plugin_library.h"
#include "utf8_path.h"
#include "wide_win32.h"

namespace cabguard::host::detail {

const char* const kPluginFileName = "cabguard.dll";
const char kSeparator = '\\';

// Paths are UTF-8: the library is loaded by its wide name, so a folder named
// in any script loads.
void* openNative(const std::string& path, std::string& error) {
  const std::wstring wide = widen(path);
  if (wide.empty()) {
    error = "the path is not well-formed UTF-8";
    return nullptr;
  }
  HMODULE module = LoadLibraryW(wide.c_str());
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
  // A long path's prefix allows 32767 units.
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return n == 0 || n >= path.size() ? std::string() : narrow(path.data(), n);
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
  error = "cannot create a temporary folder in " + utf8Of(base) + ": " +
          std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}

std::string moduleVersion(const void*, const std::string& path) {
  // The version functions are looked up when needed, so that the tools and
  // the recorder import nothing beyond the system's core DLLs.
  HMODULE version = LoadLibraryA("version.dll");
  if (version == nullptr) return {};
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  const auto size = reinterpret_cast<SizeFn>(
      reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoSizeA")));
  const auto info = reinterpret_cast<InfoFn>(
      reinterpret_cast<void*>(GetProcAddress(version, "GetFileVersionInfoA")));
  const auto query =
      reinterpret_cast<QueryFn>(reinterpret_cast<void*>(GetProcAddress(version, "VerQueryValueA")));
  std::string text;
  DWORD ignored = 0;
  const DWORD bytes = size && info && query ? size(path.c_str(), &ignored) : 0;
  std::string block(bytes, '\0');
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (bytes > 0 && info(path.c_str(), 0, bytes, block.data()) &&
      query(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
            &length) &&
      length >= sizeof(Translation)) {
    char key[64];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\FileVersion",
                  translations->language, translations->codePage);
    char* value = nullptr;
    if (query(block.data(), key, reinterpret_cast<void**>(&value), &length) && value != nullptr) {
      text.assign(value, strnlen(value, length));
    }
  }
  FreeLibrary(version);
  return text;
}

}  // namespace cabguard::host::detail
