// Windows settings reader: GetPrivateProfileStringA / GetPrivateProfileIntA.
#include "settings/profile_win32.h"

#include <windows.h>

#include <cstdint>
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

// The same conversion as every other build: the leading decimal number only
// (hexadecimal, "inf" and "nan" texts are none), with the point as the
// separator whatever locale the host process has set.
double WinProfileSource::toDouble(const char* text) const {
  return parseLeadingDouble(text);
}

}  // namespace cabguard
