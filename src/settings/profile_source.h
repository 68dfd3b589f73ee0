// Where the settings reading gets its values: the platform's private-profile
// functions on Windows, the project's own reader elsewhere and in tests.
#pragma once

#include <cstdint>

namespace cabguard {

class ProfileSource {
 public:
  virtual ~ProfileSource() = default;
  // Copies the value of [section] key from the file at path into buf (at most
  // size - 1 characters and a terminating zero), or def when the file, the
  // section or the key is missing.
  virtual void readString(const char* section, const char* key, const char* def, char* buf,
                          std::uint32_t size, const char* path) const = 0;
  // The integer value of [section] key, or def when it is missing.
  virtual std::int32_t readInt(const char* section, const char* key, std::int32_t def,
                               const char* path) const = 0;
  // Text to double, the longest leading decimal number; 0.0 for none.
  virtual double toDouble(const char* text) const = 0;
};

}  // namespace cabguard
