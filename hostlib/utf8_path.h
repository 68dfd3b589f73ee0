// Paths are UTF-8 text inside the tools; the system's own form is made at the
// edge. On Windows a std::filesystem::path built from a narrow string, or
// turned back into one, goes through the ANSI code page and loses every
// character outside it ("Lok ł Ж" becomes "Lok ? ?"), so every conversion
// between a path and text goes through these two.
#pragma once

#include <filesystem>
#include <string>

namespace cabguard::host {

inline std::filesystem::path pathFromUtf8(const std::string& utf8) {
#if defined(_WIN32)
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string utf8Of(const std::filesystem::path& path) {
#if defined(_WIN32)
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

}  // namespace cabguard::host
