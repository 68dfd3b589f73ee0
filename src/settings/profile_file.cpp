// Private-profile reader. TODO: not built yet.
#include "settings/profile_file.h"

namespace cabguard {

void FileProfileSource::readString(const char* /*section*/, const char* /*key*/, const char* def,
                                   char* buf, std::uint32_t size, const char* /*path*/) const {
  if (size == 0) return;
  std::uint32_t i = 0;
  for (; i + 1 < size && def[i] != '\0'; ++i)
    buf[i] = def[i];
  buf[i] = '\0';
}
std::int32_t FileProfileSource::readInt(const char* /*section*/, const char* /*key*/,
                                        std::int32_t def, const char* /*path*/) const {
  return def;
}
double FileProfileSource::toDouble(const char* text) const {
  return parseLeadingDouble(text);
}
ProfileLookup lookupProfileValue(std::string_view /*contents*/, std::string_view /*section*/,
                                 std::string_view /*key*/) {
  return {};
}
double parseLeadingDouble(const char* /*text*/) {
  return 0.0;
}
std::int32_t parseProfileInt(std::string_view /*text*/, std::int32_t def) {
  return def;
}

}  // namespace cabguard
