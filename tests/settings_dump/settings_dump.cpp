// Prints the settings as Initialize reads them from each directory given, one
// block per directory, every number with full precision. The same program is
// built for Linux and for Windows, so that both readers can be compared on the
// same files.
#if defined(_WIN32) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1  // the same number formatting as the C library on Linux
#endif
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "plugin/boundary.h"

#ifdef _WIN32
#include "settings/profile_win32.h"
#else
#include "plugin/settings_file.h"
#include "settings/profile_file.h"
#endif

namespace {

void dump(const char* name, const std::string& directory) {
#ifdef _WIN32
  static const cabguard::WinProfileSource source;
#else
  static const cabguard::FileProfileSource source(cabguard::platform::loadRegularFile);
#endif
  auto boundary = std::make_unique<cabguard::Boundary>();
  std::string dir = directory;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  boundary->setLibraryDirectory(dir.c_str());
  boundary->initialize(source);
  const cabguard::Controller& c = boundary->controller;
  std::printf("== %s\n", name);
  const auto real = [](const char* key, double v) { std::printf("%s %.17g\n", key, v); };
  const auto integer = [](const char* key, std::int32_t v) {
    std::printf("%s %ld\n", key, static_cast<long>(v));
  };
  real("maxSpd", c.maxSpd);
  real("decelerationB7", c.decelerationB7);
  real("decelerationEB", c.decelerationEB);
  real("rTimeB4", c.rTimeB4);
  real("rTimeB5", c.rTimeB5);
  real("rTimeB6", c.rTimeB6);
  real("rTimeB7", c.rTimeB7);
  real("rTimeEB", c.rTimeEB);
  integer("secNum", c.secNum);
  integer("stpSecNum", c.stpSecNum);
  integer("crssNum", c.crssNum);
  integer("spd5k", boundary->spd5k ? 1 : 0);
  real("patternSpeed", c.patternSpeed);
  real("patternDeceleration", c.patternDeceleration);
  real("patternRTime", c.patternRTime);
}

}  // namespace

// Arguments: pairs of a case name and its directory.
int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: settings_dump <name> <directory> [<name> <directory>...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2)
    dump(argv[i], argv[i + 1]);
  return 0;
}
