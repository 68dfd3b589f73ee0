// The lines of a settings file, numbered as an editor numbers them; each line
// is read by the plug-in's own reader (settings/profile_file.h), so a name
// here is the name the plug-in matches.
#include "settings_lines.h"

#include <algorithm>

#include "settings/profile_file.h"

namespace cabguard::sim {
namespace {

char lower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

IniLine::Kind kindOf(ProfileLine::Kind kind) {
  switch (kind) {
    case ProfileLine::Kind::Section:
      return IniLine::Kind::Section;
    case ProfileLine::Kind::NoValue:
      return IniLine::Kind::NoValue;
    case ProfileLine::Kind::OpenSection:
      return IniLine::Kind::OpenSection;
    default:
      return IniLine::Kind::Key;
  }
}

}  // namespace

bool sameIniName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

IniScan scanIni(std::string_view raw) {
  IniScan scan;
  std::string narrowed(raw);
  std::string_view text = raw;
  if (narrowUtf16Profile(narrowed)) {
    scan.utf16 = true;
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
    const ProfileLine line = parseProfileLine(whole);
    // ';' and '#' lines are keys no one asks for to the reader; to an author
    // they are comments.
    const bool key = line.kind == ProfileLine::Kind::Key || line.kind == ProfileLine::Kind::NoValue;
    const bool comment = key && (line.name.starts_with(';') || line.name.starts_with('#'));
    if (line.kind != ProfileLine::Kind::Blank && !comment) {
      IniLine l;
      l.number = number;
      l.kind = kindOf(line.kind);
      // An open section has no name; the line itself shows what is wrong.
      l.name = std::string(line.kind == ProfileLine::Kind::OpenSection ? whole : line.name);
      scan.lines.push_back(std::move(l));
    }
    if (end >= text.size()) break;
    // CR LF is one line end to an editor, and so is a lone CR or LF.
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    ++number;
  }
  return scan;
}

}  // namespace cabguard::sim
