// Platform layer for 32-bit Windows: the library's own path from the loader
// and the settings through the system's private-profile functions, both in
// their wide (UTF-16) form, so that a folder named in any script is found.
// Inside the plug-in a path is UTF-8 (see kPathBuffer); it is converted here
// and in the settings reader, at the edge.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "plugin/boundary.h"
#include "plugin/platform.h"
#include "settings/profile_win32.h"

namespace {

HMODULE ownModule = nullptr;

// In UTF-16 units, as the path functions count.
constexpr std::size_t kDriveBuffer = 3;  // a letter, a colon and the terminator
constexpr std::size_t kDirBuffer = 256;

// Length of the drive part as the path splitter sees it: a letter and a colon.
std::size_t driveLength(const wchar_t* path) {
  return (path[0] != L'\0' && path[1] == L':') ? 2 : 0;
}

// One past the last separator, 0 when there is none.
std::size_t directoryEnd(const wchar_t* path) {
  std::size_t end = 0;
  for (std::size_t i = 0; path[i] != L'\0'; ++i) {
    if (path[i] == L'\\' || path[i] == L'/') end = i + 1;
  }
  return end;
}

}  // namespace

namespace cabguard::platform {

bool libraryDirectory(char* buf, std::size_t size) {
  if (size == 0) return false;
  buf[0] = '\0';

  wchar_t path[kPathUnits];
  const DWORD got = GetModuleFileNameW(ownModule, path, static_cast<DWORD>(kPathUnits));
  // A result that fills the whole buffer means the name was cut.
  if (got == 0 || got >= kPathUnits) return false;
  path[got] = L'\0';

  // The secure CRT functions abort the process through the invalid-parameter
  // handler when a part does not fit, so every length is checked first.
  const std::size_t driveLen = driveLength(path);
  const std::size_t dirEnd = directoryEnd(path);
  if (dirEnd <= driveLen) return false;
  const std::size_t dirLen = dirEnd - driveLen;
  if (dirLen + 1 > kDirBuffer) return false;

  wchar_t drive[kDriveBuffer];
  wchar_t dir[kDirBuffer];
  if (_wsplitpath_s(path, drive, kDriveBuffer, dir, kDirBuffer, nullptr, 0, nullptr, 0) != 0) {
    return false;
  }
  wchar_t folder[kPathUnits];
  if (wcscpy_s(folder, kPathUnits, drive) != 0 || wcscat_s(folder, kPathUnits, dir) != 0) {
    return false;
  }
  // A name that is not well-formed UTF-16 (a lone surrogate) has no UTF-8
  // form that would lead back to it: the settings are then not found.
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, folder, -1, buf,
                                        static_cast<int>(size), nullptr, nullptr);
  if (bytes <= 0) {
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
