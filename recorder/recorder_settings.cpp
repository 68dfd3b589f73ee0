/*
 * Picks the plug-in's file name out of the settings text. choosePlugin goes through it line by
 * line, compares the trimmed key and lets plainFileName judge the value; the last Plugin line
 * decides both name and problem. The helpers work on views into the caller's text, and the result
 * holds its own copies.
 */
#include "recorder_settings.h"

#include <cctype>

namespace cabguard::rec {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A name that stays in the recorder's folder: no separator of either
// system, no drive, no parent, nothing unprintable.
bool plainFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Unsigned, so that bytes above 0x7F, as in UTF-8 names, do not count as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace

PluginChoice choosePlugin(std::string_view settings, const char* defaultName) {
  PluginChoice choice{defaultName, {}};
  // A byte-order mark from a text editor belongs to no key.
  if (settings.substr(0, 3) == "\xEF\xBB\xBF") settings.remove_prefix(3);
  while (!settings.empty()) {
    const std::size_t end = settings.find('\n');
    const std::string_view line = trim(settings.substr(0, end));
    settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !sameWord(trim(line.substr(0, eq)), "Plugin")) continue;
    // Split at the first '=' and taken to the end of the line: "PLUGIN = a=b.dll ; x" gives
    // "a=b.dll ; x".
    const std::string_view value = trim(line.substr(eq + 1));
    if (plainFileName(value)) {
      choice.name = std::string(value);
      choice.problem.clear();
    } else {
      // Also drops a good name from an earlier line; an empty value ends up here too.
      choice.name = defaultName;
      choice.problem = "cabguard-rec.ini: Plugin = " + std::string(value) +
                       " is not a plain file name beside the recorder; loading " + defaultName +
                       " instead";
    }
  }
  return choice;
}

}  // namespace cabguard::rec
