// The settings reader of the Windows build: the system's private-profile
// functions and the C runtime's number conversion.
#pragma once

#include <cstdint>

#include "settings/profile_source.h"

namespace cabguard {

class WinProfileSource final : public ProfileSource {
 public:
  void readString(const char* section, const char* key, const char* def, char* buf,
                  std::uint32_t size, const char* path) const override;
  std::int32_t readInt(const char* section, const char* key, std::int32_t def,
                       const char* path) const override;
  double toDouble(const char* text) const override;
};

}  // namespace cabguard
