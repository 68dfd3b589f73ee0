// Where the settings reading gets its values: the platform's private-profile
// functions on Windows, the project's own reader elsewhere and in tests.
#pragma once

#include <cstdint>
#include <memory>

namespace cabguard {

// One settings file, opened once for all the keys one Initialize reads from
// it. A file that is missing (or cannot be read) behaves as a file without
// any section.
class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // Copies the value of [section] key into buf (at most size - 1 characters
  // and a terminating zero), or def when the section or the key is missing.
  virtual void readString(const char* section, const char* key, const char* def, char* buf,
                          std::uint32_t size) const = 0;
  // The integer value of [section] key, or def when it is missing.
  virtual std::int32_t readInt(const char* section, const char* key, std::int32_t def) const = 0;
};

class ProfileSource {
 public:
  virtual ~ProfileSource() = default;
  // The file at path, for the keys of one Initialize; never null.
  virtual std::unique_ptr<ProfileFile> open(const char* path) const = 0;
  // Text to double, the longest leading decimal number; 0.0 for none.
  virtual double toDouble(const char* text) const = 0;
};

}  // namespace cabguard
