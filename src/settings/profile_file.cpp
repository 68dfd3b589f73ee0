// The project's own private-profile reader. It follows what the Windows
// profile functions do with the same bytes: lines end at CR or LF; blanks are
// space, tab, vertical tab, form feed and Ctrl-Z; a line whose first non-blank
// is '[' names a section up to its last ']' (no ']': the line is ignored);
// any other line is a key, up to its first '=' (no '=': a key without a
// value, which gives the default); a NUL byte ends a name or value; comments
// are not special, a ';' line is just a key no caller asks for.
#include "settings/profile_file.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace cabguard {
namespace {

// The platform reads integers through a text buffer of 30 characters.
constexpr std::size_t kIntegerTextChars = 29;

bool isBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f' || ch == '\x1a';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Names and values are C strings on the platform: a NUL ends them.
std::string_view untilNul(std::string_view s) {
  const std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char lower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A file saved as UTF-16 (with its byte-order mark) becomes bytes: ASCII as
// it is, every other character '?' (none of them can be part of a number).
std::string narrowUtf16(std::string_view raw, bool bigEndian) {
  std::string out;
  out.reserve(raw.size() / 2);
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(raw[i]);
    const auto b1 = static_cast<unsigned char>(raw[i + 1]);
    const unsigned unit = bigEndian ? (b0 << 8U) | b1 : (b1 << 8U) | b0;
    out.push_back(unit < 0x80U ? static_cast<char>(unit) : '?');
  }
  return out;
}

void copyCut(std::string_view text, char* buf, std::uint32_t size) {
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  text.copy(buf, n);
  buf[n] = '\0';
}

}  // namespace

bool narrowUtf16Profile(std::string& contents) {
  if (contents.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(contents[0]);
  const auto b1 = static_cast<unsigned char>(contents[1]);
  if (b0 == 0xFF && b1 == 0xFE) {
    contents = narrowUtf16(contents, false);
    return true;
  }
  if (b0 == 0xFE && b1 == 0xFF) {
    contents = narrowUtf16(contents, true);
    return true;
  }
  return false;
}

ProfileLine parseProfileLine(std::string_view raw) {
  ProfileLine l;
  const std::string_view line = trim(raw);
  if (line.empty()) return l;
  if (line.front() == '[') {
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) {
      l.kind = ProfileLine::Kind::OpenSection;
      return l;
    }
    l.kind = ProfileLine::Kind::Section;
    l.name = untilNul(trim(line.substr(1, close - 1)));
    return l;
  }
  const std::size_t eq = line.find('=');
  l.name = untilNul(trim(line.substr(0, eq)));
  if (eq == std::string_view::npos) {
    l.kind = ProfileLine::Kind::NoValue;
    return l;
  }
  l.kind = ProfileLine::Kind::Key;
  std::string_view value = untilNul(trim(line.substr(eq + 1)));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  l.value = value;
  return l;
}

ProfileLookup lookupProfileValue(std::string_view contents, std::string_view section,
                                 std::string_view key) {
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  bool inSection = false;  // inside the first section of that name
  std::size_t pos = 0;
  while (pos < contents.size()) {
    const std::size_t end = contents.find_first_of("\r\n", pos);
    const std::size_t lineEnd = end == std::string_view::npos ? contents.size() : end;
    const ProfileLine line = parseProfileLine(contents.substr(pos, lineEnd - pos));
    pos = lineEnd + 1;
    switch (line.kind) {
      case ProfileLine::Kind::Blank:
      case ProfileLine::Kind::OpenSection:  // not a section, not a key
        continue;
      case ProfileLine::Kind::Section:
        if (inSection) return {};  // only the first section of the name is searched
        inSection = sameName(line.name, section);
        continue;
      case ProfileLine::Kind::Key:
      case ProfileLine::Kind::NoValue:
        break;
    }
    if (!inSection || !sameName(line.name, key)) continue;
    // The first key of the name decides; without a value it gives the default.
    if (line.kind == ProfileLine::Kind::NoValue) return {};
    return {true, line.value};
  }
  return {};
}

namespace {

// The contents of one file, looked up for every key.
class LoadedProfile final : public ProfileFile {
 public:
  LoadedProfile(bool present, std::string contents)
      : present_(present), contents_(std::move(contents)) {}

  void readString(const char* section, const char* key, const char* def, char* buf,
                  std::uint32_t size) const override {
    if (size == 0) return;
    if (present_) {
      const ProfileLookup found = lookupProfileValue(contents_, section, key);
      if (found.found) {
        copyCut(found.value, buf, size);
        return;
      }
    }
    copyCut(def, buf, size);
  }

  std::int32_t readInt(const char* section, const char* key, std::int32_t def) const override {
    if (!present_) return def;
    const ProfileLookup found = lookupProfileValue(contents_, section, key);
    return found.found ? parseProfileInt(found.value, def) : def;
  }

 private:
  bool present_;
  std::string contents_;
};

}  // namespace

std::unique_ptr<ProfileFile> FileProfileSource::open(const char* path) const {
  std::string contents;
  const bool present = load_(path, contents);
  if (present) {
    narrowUtf16Profile(contents);
  } else {
    contents.clear();
  }
  return std::make_unique<LoadedProfile>(present, std::move(contents));
}

double FileProfileSource::toDouble(const char* text) const {
  return parseLeadingDouble(text);
}

std::size_t leadingDecimalLength(const char* text) {
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  const auto isSpace = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
  };
  std::size_t i = 0;
  while (isSpace(text[i]))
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

namespace {

// Whether a decimal number too large or too small for a double (the only
// numbers the conversion refuses) is large: the power of ten of its first
// significant digit is then at least 308, of a small one at most -324, so its
// sign decides.
bool beyondLargest(std::string_view digits) {
  std::size_t i = 0;
  long order = 0;  // power of ten of the first significant digit, before the exponent
  bool seenPoint = false;
  bool seenSignificant = false;
  for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
    const char ch = digits[i];
    if (ch == '.') {
      seenPoint = true;
    } else if (!seenSignificant) {
      seenSignificant = ch != '0';
      if (seenPoint) --order;
    } else if (!seenPoint) {
      ++order;
    }
  }
  if (!seenSignificant) return false;
  long exponent = 0;
  bool negative = false;
  if (i < digits.size()) {
    ++i;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    for (; i < digits.size(); ++i)
      exponent = std::min(exponent * 10 + (digits[i] - '0'), 1000000L);
  }
  return order + (negative ? -exponent : exponent) >= 0;
}

}  // namespace

// The point is the decimal separator whatever the process's locale: the
// host, or a library it loads, may have set one with a decimal comma, and
// "2.9" must not read as 2.
double parseLeadingDouble(const char* text) {
  const std::size_t len = leadingDecimalLength(text);
  if (len == 0) return 0.0;
  std::string_view number(text, len);
  while (number.front() != '+' && number.front() != '-' &&
         (number.front() < '0' || number.front() > '9') && number.front() != '.')
    number.remove_prefix(1);  // the leading blanks
  const bool negative = number.front() == '-';
  if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = beyondLargest(number) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

// As the platform converts: control characters and blanks skipped, a sign,
// a lower-case 0x, 0o or 0b prefix for base 16, 8 or 2, then digits up to the
// first that does not belong, accumulated modulo 2^32.
std::int32_t parseProfileInt(std::string_view text, std::int32_t def) {
  if (text.empty()) return def;
  text = text.substr(0, kIntegerTextChars);
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    const char p = text[i + 1];
    base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
    if (base != 10) i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (lower(ch) >= 'a' && lower(ch) <= 'f') {
      digit = static_cast<unsigned>(lower(ch) - 'a' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (negative) value = 0U - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace cabguard
