// Windows settings reader: GetPrivateProfileStringA / GetPrivateProfileIntA.
#include "settings/profile_win32.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "settings/profile_file.h"

namespace cabguard {

namespace {

class WinProfileFile final : public ProfileFile {
 public:
  explicit WinProfileFile(const char* path) : path_(path) {}

  void readString(const char* section, const char* key, const char* def, char* buf,
                  std::uint32_t size) const override {
    if (size == 0) return;
    GetPrivateProfileStringA(section, key, def, buf, static_cast<DWORD>(size), path_.c_str());
  }

  std::int32_t readInt(const char* section, const char* key, std::int32_t def) const override {
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, def, path_.c_str()));
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<ProfileFile> WinProfileSource::open(const char* path) const {
  return std::make_unique<WinProfileFile>(path);
}

// atof sees only the decimal prefix that both builds agree on, so that
// hexadecimal, "inf" and "nan" texts give the same value on every platform.
double WinProfileSource::toDouble(const char* text) const {
  const std::string prefix(text, leadingDecimalLength(text));
  return std::atof(prefix.c_str());
}

}  // namespace cabguard
