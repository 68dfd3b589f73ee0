// A second reading of ZEMKA.ini and TOVRIK.ini, deliberately plain, to hold
// the plug-in's settings reader against: the sections, keys, defaults, cuts
// and accepted values written out again from the settings documentation,
// sharing no code with the plug-in. It reads the files the settings fuzzer
// writes: lines ending in LF or CRLF, ASCII without quotes or NUL bytes,
// blanks that are spaces or tabs, each section name at most once, comment
// lines starting with ';'.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace cabguard::oracle {

struct PlainSettings {
  // ZEMKA.ini
  double maxSpd = 0.0;
  double decelerationB7 = 0.0;
  double decelerationEB = 0.0;
  double rTimeB4 = 0.0;
  double rTimeB5 = 0.0;
  double rTimeB6 = 0.0;
  double rTimeB7 = 0.0;
  double rTimeEB = 0.0;
  std::int32_t secNum = 0;
  std::int32_t stpSecNum = 0;
  std::int32_t crssNum = 0;
  bool spd5k = false;
  // TOVRIK.ini
  double patternSpeed = 0.0;
  double patternDeceleration = 0.0;
  double patternRTime = 0.0;
};

namespace plain {

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

inline std::size_t digitsAt(std::string_view t, std::size_t i) {
  std::size_t n = 0;
  while (i + n < t.size() && isDigit(t[i + n]))
    ++n;
  return n;
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

inline std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace plain

// The longest leading decimal number of text: blanks, a sign, digits with
// an optional point (at least one digit on either side), an exponent with
// at least one digit; none when the text does not begin with one. A NUL
// ends the text.
inline std::optional<std::string> plainNumberText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const std::size_t start = std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size());
  std::string_view t = text.substr(start);
  std::size_t n = 0;
  if (n < t.size() && (t[n] == '+' || t[n] == '-')) ++n;
  const std::size_t whole = plain::digitsAt(t, n);
  n += whole;
  std::size_t fraction = 0;
  if (n < t.size() && t[n] == '.') {
    fraction = plain::digitsAt(t, n + 1);
    n += 1 + fraction;
  }
  if (whole + fraction == 0) return std::nullopt;
  if (n < t.size() && (t[n] == 'e' || t[n] == 'E')) {
    std::size_t e = n + 1;
    if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
    const std::size_t exponent = plain::digitsAt(t, e);
    if (exponent > 0) n = e + exponent;
  }
  return std::string(t.substr(0, n));
}

// That number converted as the C runtime converts decimals (in the "C"
// locale); 0.0 for text without one.
inline double plainNumber(std::string_view text) {
  const std::optional<std::string> number = plainNumberText(text);
  return number ? std::strtod(number->c_str(), nullptr) : 0.0;
}

// An integer value: the whole number at the start of the text, 0 when there
// is none, wrapping modulo 2^32 as the Windows build does; an empty value
// gives the default there too.
inline std::int32_t plainInteger(std::string_view text, std::int32_t def) {
  if (text.empty()) return def;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  std::uint32_t v = 0;
  for (; i < text.size() && plain::isDigit(text[i]); ++i)
    v = v * 10U + static_cast<std::uint32_t>(text[i] - '0');
  return static_cast<std::int32_t>(negative ? 0U - v : v);
}

// The value of key in [section], blanks around it dropped; none when the
// section or the key is missing. Names are matched without regard to case;
// the first line of a key counts.
inline std::optional<std::string> plainLookup(std::string_view contents, std::string_view section,
                                              std::string_view key) {
  const std::string wantSection = plain::lower(section);
  const std::string wantKey = plain::lower(key);
  bool inSection = false;
  while (!contents.empty()) {
    const std::size_t end = std::min(contents.find('\n'), contents.size());
    std::string_view line = contents.substr(0, end);
    contents.remove_prefix(std::min(end + 1, contents.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = plain::trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      inSection = plain::lower(line.substr(1, line.size() - 2)) == wantSection;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    if (plain::lower(plain::trim(line.substr(0, eq))) == wantKey)
      return std::string(plain::trim(line.substr(eq + 1)));
  }
  return std::nullopt;
}

// Both files as Initialize reads them; nullopt is a missing file.
inline PlainSettings readPlainSettings(const std::optional<std::string>& zemka,
                                       const std::optional<std::string>& tovrik) {
  enum Accepts { Finite, AboveZero, AboveOne, NotNegative };
  struct Text {
    bool inZemka;
    const char* section;
    const char* key;
    const char* defaultText;
    std::size_t keep;  // characters kept of the value
    Accepts accepts;
    double PlainSettings::*value;
  };
  static constexpr Text kTexts[] = {
      {true, "SetSpec", "MaxSpd", "100.0", 7, Finite, &PlainSettings::maxSpd},
      {true, "SetSpec", "DecelerationB7", "3.6", 7, AboveOne, &PlainSettings::decelerationB7},
      {true, "SetSpec", "DecelerationEB", "3.8", 7, AboveOne, &PlainSettings::decelerationEB},
      {true, "SetSpec", "RTimeB4", "4.6", 7, NotNegative, &PlainSettings::rTimeB4},
      {true, "SetSpec", "RTimeB5", "3.5", 7, NotNegative, &PlainSettings::rTimeB5},
      {true, "SetSpec", "RTimeB6", "3.0", 7, NotNegative, &PlainSettings::rTimeB6},
      {true, "SetSpec", "RTimeB7", "2.0", 7, NotNegative, &PlainSettings::rTimeB7},
      {true, "SetSpec", "RTimeEB", "2.0", 7, NotNegative, &PlainSettings::rTimeEB},
      {false, "MaxSpd", "Speed", "120", 15, Finite, &PlainSettings::patternSpeed},
      {false, "SetSpec", "Deceleration", "3.08", 15, AboveZero,
       &PlainSettings::patternDeceleration},
      {false, "SetSpec", "RTime", "2.0", 15, NotNegative, &PlainSettings::patternRTime},
  };
  PlainSettings out;
  for (const Text& t : kTexts) {
    const std::optional<std::string>& file = t.inZemka ? zemka : tovrik;
    std::optional<std::string> found;
    if (file) found = plainLookup(*file, t.section, t.key);
    const std::string text = found ? found->substr(0, t.keep) : t.defaultText;
    const double read = plainNumber(text);
    // A text that is no number, or a value that would disable or invert the
    // curves, counts as missing.
    bool usable = plainNumberText(text).has_value() && std::isfinite(read);
    if (t.accepts == AboveZero) usable = usable && read > 0.0;
    if (t.accepts == AboveOne) usable = usable && read > 1.0;
    if (t.accepts == NotNegative) usable = usable && read >= 0.0;
    out.*t.value = usable ? read : plainNumber(t.defaultText);
  }
  const auto integer = [&zemka](const char* key, std::int32_t def) {
    if (!zemka) return def;
    const std::optional<std::string> found = plainLookup(*zemka, "Disp", key);
    return found ? plainInteger(*found, def) : def;
  };
  out.secNum = integer("ZM_Sec_num", 20);
  out.stpSecNum = integer("ZM_StpSec_num", 50);
  out.crssNum = integer("ZM_Crss_num", 50);
  out.spd5k = integer("Spd5k", 0) != 0;
  return out;
}

}  // namespace cabguard::oracle
