// Platform layer for 32-bit Windows: the library's own path from the loader
// and the settings through the system's private-profile functions.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "plugin/boundary.h"
#include "plugin/platform.h"
#include "settings/profile_win32.h"

namespace {

HMODULE ownModule = nullptr;

constexpr std::size_t kDriveBuffer = 3;  // a letter, a colon and the terminator
constexpr std::size_t kDirBuffer = 256;

// Length of the drive part as the path splitter sees it: a letter and a colon.
std::size_t driveLength(const char* path) {
  return (path[0] != '\0' && path[1] == ':') ? 2 : 0;
}

// One past the last separator, 0 when there is none.
std::size_t directoryEnd(const char* path) {
  std::size_t end = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == '/') end = i + 1;
  }
  return end;
}

}  // namespace

namespace cabguard::platform {

bool libraryDirectory(char* buf, std::size_t size) {
  if (size == 0) return false;
  buf[0] = '\0';

  char path[kPathBuffer];
  const DWORD got = GetModuleFileNameA(ownModule, path, static_cast<DWORD>(sizeof path));
  // A result that fills the whole buffer means the name was cut.
  if (got == 0 || got >= sizeof path) return false;
  path[got] = '\0';

  // The secure CRT functions abort the process through the invalid-parameter
  // handler when a part does not fit, so every length is checked first.
  const std::size_t driveLen = driveLength(path);
  const std::size_t dirEnd = directoryEnd(path);
  if (dirEnd <= driveLen) return false;
  const std::size_t dirLen = dirEnd - driveLen;
  if (dirLen + 1 > kDirBuffer || driveLen + dirLen + 1 > size) return false;

  char drive[kDriveBuffer];
  char dir[kDirBuffer];
  if (_splitpath_s(path, drive, sizeof drive, dir, sizeof dir, nullptr, 0, nullptr, 0) != 0) {
    return false;
  }
  if (std::strlen(drive) + std::strlen(dir) + 1 > size) return false;
  if (strcpy_s(buf, size, drive) != 0 || strcat_s(buf, size, dir) != 0) {
    buf[0] = '\0';
    return false;
  }
  return true;
}

const ProfileSource& profileSource() {
  static const WinProfileSource source;
  return source;
}

}  // namespace cabguard::platform

// The loader's notification: the Controller is constructed first, then the
// settings paths are derived from this library's own file. Loading never
// fails on the plug-in's account.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    ownModule = instance;
    DisableThreadLibraryCalls(instance);
    cabguard::Boundary& boundary = cabguard::theBoundary();
    char dir[cabguard::kPathBuffer];
    if (cabguard::platform::libraryDirectory(dir, sizeof dir)) boundary.setLibraryDirectory(dir);
  }
  return TRUE;
}
