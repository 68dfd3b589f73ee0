// Windows settings reader: GetPrivateProfileStringA / GetPrivateProfileIntA.
#include "settings/profile_win32.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "settings/profile_file.h"

namespace cabguard {

void WinProfileSource::readString(const char* section, const char* key, const char* def, char* buf,
                                  std::uint32_t size, const char* path) const {
  if (size == 0) return;
  GetPrivateProfileStringA(section, key, def, buf, static_cast<DWORD>(size), path);
}

std::int32_t WinProfileSource::readInt(const char* section, const char* key, std::int32_t def,
                                       const char* path) const {
  return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, def, path));
}

// atof sees only the decimal prefix that both builds agree on, so that
// hexadecimal, "inf" and "nan" texts give the same value on every platform.
double WinProfileSource::toDouble(const char* text) const {
  const std::string prefix(text, leadingDecimalLength(text));
  return std::atof(prefix.c_str());
}

}  // namespace cabguard
