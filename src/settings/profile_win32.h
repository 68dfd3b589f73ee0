// The settings reader of the Windows build: the system's private-profile
// functions and the C runtime's number conversion.
#pragma once

#include <memory>

#include "settings/profile_source.h"

namespace cabguard {

// Every key is read through the system's functions, which find the file by
// its path at each call.
class WinProfileSource final : public ProfileSource {
 public:
  std::unique_ptr<ProfileFile> open(const char* path) const override;
  double toDouble(const char* text) const override;
};

}  // namespace cabguard
