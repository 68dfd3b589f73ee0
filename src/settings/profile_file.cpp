// Private-profile reader. TODO: not built yet.
#include "settings/profile_file.h"

#include <cstdlib>
#include <string>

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
std::size_t leadingDecimalLength(const char* text) {
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  const auto isBlank = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
  };
  std::size_t i = 0;
  while (isBlank(text[i]))
    ++i;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  while (isDigit(text[i]))
    ++i, ++digits;
  if (text[i] == '.') {
    ++i;
    while (isDigit(text[i]))
      ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    std::size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (isDigit(text[j])) {
      while (isDigit(text[j]))
        ++j;
      i = j;
    }
  }
  return i;
}

double parseLeadingDouble(const char* text) {
  const std::size_t len = leadingDecimalLength(text);
  if (len == 0) return 0.0;
  const std::string prefix(text, len);
  return std::strtod(prefix.c_str(), nullptr);
}
std::int32_t parseProfileInt(std::string_view /*text*/, std::int32_t def) {
  return def;
}

}  // namespace cabguard
