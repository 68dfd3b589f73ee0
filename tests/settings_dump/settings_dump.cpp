// Prints the settings as Initialize reads them from each directory given, one
// block per directory, every number with full precision. The same program is
// built for Linux and for Windows, so that both readers can be compared on the
// same files. With --locale NAME first, every Initialize runs under that
// process locale (one with a decimal comma, or the dump refuses), and the
// output must be what it is without it.
#if defined(_WIN32) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1  // the same number formatting as the C library on Linux
#endif
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const char* localeName = nullptr;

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
  if (localeName != nullptr) std::setlocale(LC_ALL, localeName);
  boundary->initialize(source);
  std::setlocale(LC_ALL, "C");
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

// Arguments: [--locale NAME] and pairs of a case name and its directory.
int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--locale") == 0) {
    localeName = argv[2];
    first = 3;
    // The run proves something only if the locale reads "2.5" as 2 in the C
    // library's own conversion.
    if (std::setlocale(LC_ALL, localeName) == nullptr || std::atof("2.5") != 2.0) {
      std::fprintf(stderr, "settings_dump: locale %s is missing or has no decimal comma\n",
                   localeName);
      return 3;
    }
    std::setlocale(LC_ALL, "C");
  }
  if (argc - first < 2 || (argc - first) % 2 != 0) {
    std::fprintf(
        stderr,
        "usage: settings_dump [--locale NAME] <name> <directory> [<name> <directory>...]\n");
    return 2;
  }
  for (int i = first; i + 1 < argc; i += 2)
    dump(argv[i], argv[i + 1]);
  return 0;
}
