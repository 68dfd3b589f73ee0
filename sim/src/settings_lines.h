// The lines of a settings file as the plug-in's reader sees them (sections
// and keys, with their line numbers), for pointing an author at the line that
// is off. Values are not kept here: they come from the plug-in's reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cabguard::sim {

struct IniLine {
  enum class Kind {
    Section,     // [name]
    Key,         // name=value
    NoValue,     // a name without '=': the reader takes it as a key with no value
    OpenSection  // '[' without ']': the reader skips the line
  };
  int number = 0;  // 1-based, as an editor counts lines
  Kind kind = Kind::Key;
  std::string name;  // blanks dropped; an open section's whole line
};

struct IniScan {
  bool utf8Bom = false;
  bool utf16 = false;              // read as bytes: ASCII kept, anything else '?'
  std::vector<int> nonAsciiLines;  // lines holding bytes above 127
  std::vector<int> nulLines;       // lines holding a NUL byte, which ends a name or value
  std::vector<IniLine> lines;      // blank lines and ';' or '#' comments left out
};

IniScan scanIni(std::string_view raw);

// Names compared as the reader compares them: ASCII letters without case.
bool sameIniName(std::string_view a, std::string_view b);

}  // namespace cabguard::sim
