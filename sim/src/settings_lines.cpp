/*
 * Splits the bytes of a settings file into numbered section and key lines, so that a message can
 * point at the line it is about. scanIni first settles the encoding from the leading bytes, then
 * walks the text line by line, noting odd bytes before blanks are trimmed and names and values are
 * taken apart. Its views point into the raw text or the narrowed copy, and the results are copied
 * into strings before it returns.
 */
#include "settings_lines.h"

#include <algorithm>

namespace cabguard::sim {
namespace {

// The reader's blanks: space, tab, vertical tab, form feed and Ctrl-Z.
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

std::string_view untilNul(std::string_view s) {
  const std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char lower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Starts at 2 to step over the byte-order mark; an odd last byte is dropped.
std::string narrowUtf16(std::string_view raw, bool bigEndian) {
  std::string out;
  for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(raw[i]);
    const auto b1 = static_cast<unsigned char>(raw[i + 1]);
    const unsigned unit = bigEndian ? (b0 << 8U) | b1 : (b1 << 8U) | b0;
    out.push_back(unit < 0x80U ? static_cast<char>(unit) : '\x80');
  }
  return out;
}

}  // namespace

bool sameIniName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

IniScan scanIni(std::string_view raw) {
  IniScan scan;
  std::string narrowed;
  std::string_view text = raw;
  const auto starts = [&](const char* bytes) { return raw.substr(0, 2) == bytes; };
  if (raw.size() >= 2 && (starts("\xFF\xFE") || starts("\xFE\xFF"))) {
    scan.utf16 = true;
    narrowed = narrowUtf16(raw, raw[0] == '\xFE');
    text = narrowed;
  } else if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    scan.utf8Bom = true;
    text.remove_prefix(3);
  }
  int number = 1;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view whole = text.substr(pos, end - pos);
    if (std::any_of(whole.begin(), whole.end(),
                    [](char ch) { return static_cast<unsigned char>(ch) > 127; })) {
      scan.nonAsciiLines.push_back(number);
    }
    if (whole.find('\0') != std::string_view::npos) scan.nulLines.push_back(number);
    const std::string_view line = trim(whole);
    if (!line.empty() && line.front() != ';' && line.front() != '#') {
      IniLine l;
      l.number = number;
      if (line.front() == '[') {
        // The last ']' closes the name: "[a]b]" gives "a]b", and text after it is ignored.
        const std::size_t close = line.rfind(']');
        if (close == std::string_view::npos) {
          l.kind = IniLine::Kind::OpenSection;
          l.name = std::string(line);
        } else {
          l.kind = IniLine::Kind::Section;
          l.name = std::string(untilNul(trim(line.substr(1, close - 1))));
        }
      } else {
        // Without '=' the find gives npos, and substr then takes the whole line as the name.
        const std::size_t eq = line.find('=');
        l.name = std::string(untilNul(trim(line.substr(0, eq))));
        if (eq == std::string_view::npos) {
          l.kind = IniLine::Kind::NoValue;
        } else {
          std::string_view value = untilNul(trim(line.substr(eq + 1)));
          // The size test keeps a lone quote from counting as both ends of a pair.
          if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
              value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
          }
          l.value = std::string(value);
        }
      }
      scan.lines.push_back(std::move(l));
    }
    if (end >= text.size()) break;
    // CR LF is one line end to an editor, and so is a lone CR or LF.
    pos = end + 1;
    // Steps over the LF of a CR LF pair; otherwise each such line would count twice and later
    // numbers would be off.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    ++number;
  }
  return scan;
}

}  // namespace cabguard::sim
