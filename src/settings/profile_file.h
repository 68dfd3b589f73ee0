// The project's own private-profile reader, for platforms without the Windows
// profile functions. It gives what those functions give for the same file:
// names matched without regard to case, blanks around values dropped, values
// cut to the buffer, defaults for a missing file, section or key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "settings/profile_source.h"

namespace cabguard {

// At most this much of a settings file is read; what lies beyond counts as
// missing. Settings files are a few hundred bytes; the bound keeps a huge or
// endless file from exhausting memory.
inline constexpr std::size_t kMaxProfileBytes = std::size_t{4} << 20;

// Reads the bytes of the settings file at path into contents, at most
// kMaxProfileBytes of them; false when there is no such file to read. The
// platform supplies it (it decides what counts as a file).
using ProfileLoader = bool (*)(const char* path, std::string& contents);

// Reads each file once, through the loader, when it is opened.
class FileProfileSource final : public ProfileSource {
 public:
  explicit FileProfileSource(ProfileLoader load) : load_(load) {}
  std::unique_ptr<ProfileFile> open(const char* path) const override;
  double toDouble(const char* text) const override;

 private:
  ProfileLoader load_;
};

// The same lookups on file contents already in memory (for tests and fuzzing).
// found is false when the section or the key is missing.
struct ProfileLookup {
  bool found = false;
  std::string_view value;  // blanks and one pair of quotes dropped, not yet cut
};
ProfileLookup lookupProfileValue(std::string_view contents, std::string_view section,
                                 std::string_view key);

// One line of a settings file (without its line end) as the reader takes it.
struct ProfileLine {
  enum class Kind : std::uint8_t {
    Blank,       // nothing but blanks
    Section,     // [name]
    Key,         // name=value
    NoValue,     // a name without '=': a key whose lookup gives the default
    OpenSection  // '[' without ']': neither a section nor a key
  };
  Kind kind = Kind::Blank;
  std::string_view name;   // blanks dropped, up to a NUL
  std::string_view value;  // blanks and one pair of quotes dropped, not yet cut
};
ProfileLine parseProfileLine(std::string_view line);

// The bytes the reader reads: a file saved as UTF-16 (with its byte-order
// mark) becomes ASCII with every other character '?'; true when it was.
bool narrowUtf16Profile(std::string& contents);

// Longest leading decimal number of text (optional blanks, sign, digits with
// an optional point, optional exponent), 0.0 when there is none.
double parseLeadingDouble(const char* text);

// The text of that number: the length of the leading blanks, sign, digits,
// point and exponent that make it up; 0 when there is no number.
std::size_t leadingDecimalLength(const char* text);

// Integer value of a profile text as the platform gives it; def when the text
// is empty.
std::int32_t parseProfileInt(std::string_view text, std::int32_t def);

}  // namespace cabguard
