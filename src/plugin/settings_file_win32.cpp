// Settings files for the Windows builds of the tools (the plug-in itself
// reads through the system's profile functions): the C runtime opens no
// folder and no device under a file's path.
#include <algorithm>
#include <cstdio>

#include "plugin/settings_file.h"
#include "settings/profile_file.h"

namespace cabguard::platform {

bool loadRegularFile(const char* path, std::string& contents) {
  contents.clear();
  std::FILE* file = std::fopen(path, "rb");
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
