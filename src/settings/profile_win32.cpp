// Windows settings reader: GetPrivateProfileStringW / GetPrivateProfileIntW on
// the file's path turned from UTF-8 into UTF-16, so that a folder named in any
// script is read. A value comes back as the narrow functions give it: the
// wide text converted to the ANSI code page, cut to the buffer, exactly as
// the narrow function does it, so every byte of a file reads as before.
#include "settings/profile_win32.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/paths.h"
#include "settings/profile_file.h"

namespace cabguard {

namespace {

// The section and key names and the defaults are ASCII.
std::wstring widenAscii(const char* text) {
  std::wstring out;
  for (; *text != '\0'; ++text)
    out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return out;
}

// The UTF-16 form of a UTF-8 path; empty when it is not well-formed or longer
// than the system's limit (the file is then never found).
std::wstring widenPath(const char* utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (units <= 1 || static_cast<std::size_t>(units) > kPathUnits) return {};
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out.data(), units) != units) {
    return {};
  }
  out.pop_back();  // the terminator
  return out;
}

class WinProfileFile final : public ProfileFile {
 public:
  explicit WinProfileFile(std::wstring path) : path_(std::move(path)) {}

  void readString(const char* section, const char* key, const char* def, char* buf,
                  std::uint32_t size) const override {
    if (size == 0) return;
    if (path_.empty()) {
      copyDefault(def, buf, size);
      return;
    }
    std::vector<wchar_t> wide(size);
    const DWORD got =
        GetPrivateProfileStringW(widenAscii(section).c_str(), widenAscii(key).c_str(),
                                 widenAscii(def).c_str(), wide.data(), size, path_.c_str());
    // The narrow function's own steps: at most size - 1 bytes of the ANSI
    // form, and a value whose ANSI form does not fit counts as filling them.
    int bytes = 0;
    if (got != 0) {
      bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(got), buf,
                                  static_cast<int>(size - 1), nullptr, nullptr);
      if (bytes == 0) bytes = static_cast<int>(size - 1);
    }
    buf[bytes] = '\0';
  }

  std::int32_t readInt(const char* section, const char* key, std::int32_t def) const override {
    if (path_.empty()) return def;
    return static_cast<std::int32_t>(GetPrivateProfileIntW(
        widenAscii(section).c_str(), widenAscii(key).c_str(), def, path_.c_str()));
  }

 private:
  static void copyDefault(const char* def, char* buf, std::uint32_t size) {
    std::uint32_t i = 0;
    for (; i + 1 < size && def[i] != '\0'; ++i)
      buf[i] = def[i];
    buf[i] = '\0';
  }

  std::wstring path_;  // empty: a path with no UTF-16 form, read as a missing file
};

}  // namespace

std::unique_ptr<ProfileFile> WinProfileSource::open(const char* path) const {
  return std::make_unique<WinProfileFile>(widenPath(path));
}

// The same conversion as every other build: the leading decimal number only
// (hexadecimal, "inf" and "nan" texts are none), with the point as the
// separator whatever locale the host process has set.
double WinProfileSource::toDouble(const char* text) const {
  return parseLeadingDouble(text);
}

}  // namespace cabguard
