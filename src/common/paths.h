// How long a settings path may be, shared by the boundary, the Windows
// settings reader and the tools.
#pragma once

#include <cstddef>

namespace cabguard {

// The settings paths are held as UTF-8 text, the one form of a path inside
// the plug-in and the tools. The system's limit is 260 units of its own path
// text, the terminator included: bytes on POSIX systems; UTF-16 units on
// Windows (what the wide profile functions accept), where one unit takes up to
// 3 bytes of UTF-8. So the buffers hold the longest path that the limit lets
// through, and the limit itself is checked in the system's units: a folder
// name in Cyrillic or Chinese fits exactly as far as the system can open it.
inline constexpr std::size_t kPathUnits = 260;
#if defined(_WIN32)
inline constexpr std::size_t kPathBuffer = 3 * (kPathUnits - 1) + 1;
#else
inline constexpr std::size_t kPathBuffer = kPathUnits;
#endif

}  // namespace cabguard
