// UTF-8 text to and from the UTF-16 of the Windows API, for the tools' edges.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace cabguard::host {

// Empty for text that is not well-formed.
inline std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

// A lone surrogate becomes U+FFFD.
inline std::string narrow(const wchar_t* wide, std::size_t units) {
  if (units == 0) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(units), out.data(), n, nullptr, nullptr);
  return out;
}

inline std::string narrow(const std::wstring& wide) {
  return narrow(wide.data(), wide.size());
}

}  // namespace cabguard::host
