// Settings files for the Windows builds of the tools (the plug-in itself
// reads through the system's profile functions): the C runtime opens no
// folder and no device under a file's path.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace cabguard::platform {

bool loadRegularFile(const char* path, std::string& contents) {
  contents.clear();
  // The path is UTF-8: opened by its wide form, so that any folder name works.
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (units <= 1) return false;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), units);
  std::FILE* file = _wfopen(wide.c_str(), L"rb");
  if (file == nullptr) return false;
  char chunk[16384];
  while (contents.size() < kMaxProfileBytes) {
    const std::size_t want = std::min(sizeof chunk, kMaxProfileBytes - contents.size());
    const std::size_t got = std::fread(chunk, 1, want, file);
    contents.append(chunk, got);
    if (got < want) break;
  }
  std::fclose(file);
  return true;
}

}  // namespace cabguard::platform
