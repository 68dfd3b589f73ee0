/*
 * Reads settings values out of a scenario's JSON and lays them over the text of an ini file.
 * readInlineSettings flattens the nested objects into a list of file, section, key and value,
 * refusing names and values that would not survive being written as one line. overlaySettings
 * relies on those checks, since it joins the strings into lines without escaping. It copies the
 * base line by line, replacing values as it goes, and marks what it has placed so that the rest
 * can be added afterwards.
 */
#include "inline_settings.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace cabguard::sim {
namespace {

const char* const kFiles[] = {"ZEMKA.ini", "TOVRIK.ini"};

// A name or value that would change the file's lines if written as it is.
bool breaksTheLine(const std::string& text) {
  // The zero byte needs a search of its own, because it would end the character list given to
  // find_first_of.
  return text.find_first_of("\r\n", 0) != std::string::npos || text.find('\0') != std::string::npos;
}

// Returns the reason a name cannot be used, or an empty string when it can. The empty name is
// refused first, as the later checks read its first and last characters.
std::string nameProblem(const std::string& name, bool section) {
  if (name.empty()) return "an empty name";
  if (breaksTheLine(name)) return "a line break in the name";
  // The section name is read up to the first ']', and a key up to the first '=', so either
  // character would cut the name short.
  if (section && name.find(']') != std::string::npos) return "a ']' in a section name";
  if (!section && name.find('=') != std::string::npos) return "a '=' in a key name";
  if (name.front() == ';' || name.front() == '[' ||
      std::isspace(static_cast<unsigned char>(name.front())) ||
      std::isspace(static_cast<unsigned char>(name.back()))) {
    return "the name starts or ends with a character the settings reader drops";
  }
  return {};
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Compares byte by byte without regard to case, so "SetSpec" and "setspec" are one section.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void readInlineSettings(const Json& json, const std::string& pointer,
                        std::vector<SettingsValue>& values, std::vector<Problem>& problems) {
  JsonObject files(json, pointer, problems);
  for (const char* file : kFiles) {
    const Json* sections = files.object(file, false);
    if (sections == nullptr) continue;
    const std::string filePointer = files.childPointer(file);
    for (const auto& [section, keys] : sections->items()) {
      const std::string sectionPointer = filePointer + "/" + escapePointer(section);
      if (const std::string why = nameProblem(section, true); !why.empty()) {
        problems.push_back({sectionPointer, why});
        continue;
      }
      if (!keys.is_object()) {
        problems.push_back({sectionPointer, "expected an object, found " + jsonTypeName(keys)});
        continue;
      }
      for (const auto& [key, value] : keys.items()) {
        const std::string keyPointer = sectionPointer + "/" + escapePointer(key);
        if (const std::string why = nameProblem(key, false); !why.empty()) {
          problems.push_back({keyPointer, why});
          continue;
        }
        std::string text;
        if (value.is_string()) {
          text = value.get<std::string>();
        } else if (value.is_number()) {
          // A number is written as the parser prints it, so 2.50 becomes "2.5"; a string keeps its
          // spelling.
          text = value.dump();
        } else {
          problems.push_back(
              {keyPointer, "expected a string or a number, found " + jsonTypeName(value)});
          continue;
        }
        if (breaksTheLine(text)) {
          problems.push_back({keyPointer, "a line break in the value"});
          continue;
        }
        values.push_back({file, section, key, text});
      }
    }
  }
  files.finish();
}

std::string overlaySettings(const std::string& base, const std::vector<SettingsValue>& values,
                            const std::string& file) {
  std::vector<const SettingsValue*> mine;
  for (const SettingsValue& v : values) {
    if (v.file == file) mine.push_back(&v);
  }
  // Runs parallel to mine: true once a value stands somewhere in the output.
  std::vector<bool> written(mine.size(), false);
  std::vector<std::string> sectionsSeen;
  std::string out, current;
  bool inSection = false;
  // Adds the keys of the section being left that it did not have, once.
  const auto closeSection = [&]() {
    if (!inSection) return;
    // The section being left is already in sectionsSeen, so a count of 1 means it is the first of
    // its name. Later ones of that name get no additions.
    const bool first =
        std::count_if(sectionsSeen.begin(), sectionsSeen.end(),
                      [&](const std::string& s) { return sameName(s, current); }) == 1;
    if (!first) return;
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (written[i] || !sameName(mine[i]->section, current)) continue;
      out += mine[i]->key + "=" + mine[i]->value + "\n";
      written[i] = true;
    }
  };
  std::istringstream in(base);
  std::string line;
  while (std::getline(in, line)) {
    // Lines from a CRLF file lose the carriage return here, so the output ends its lines with a
    // plain newline throughout.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = trim(line);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) {
      // Must run before current changes, since the missing keys belong to the section that ends
      // here, above the new header.
      closeSection();
      current = trim(t.substr(1, t.find(']') - 1));
      sectionsSeen.push_back(current);
      inSection = true;
    } else if (inSection && !t.empty() && t.front() != ';' && t.find('=') != std::string::npos) {
      const std::string key = trim(t.substr(0, t.find('=')));
      bool replaced = false;
      // Does not look at written, so a key that occurs several times is replaced at each place.
      // The file's spelling of the key is kept: "deceleration = 2.0" with the value 2.5 becomes
      // "deceleration=2.5".
      for (std::size_t i = 0; i < mine.size() && !replaced; ++i) {
        if (!sameName(mine[i]->section, current) || !sameName(mine[i]->key, key)) continue;
        line = key + "=" + mine[i]->value;
        written[i] = true;
        replaced = true;
      }
    }
    out += line + "\n";
  }
  // The last section has no header after it to close it.
  closeSection();
  // Sections the file did not have at all.
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (written[i]) continue;
    out += "[" + mine[i]->section + "]\n";
    // Gathers the later values of the same section under this one header, starting with the value
    // at i itself.
    for (std::size_t j = i; j < mine.size(); ++j) {
      if (written[j] || !sameName(mine[j]->section, mine[i]->section)) continue;
      out += mine[j]->key + "=" + mine[j]->value + "\n";
      written[j] = true;
    }
  }
  return out;
}

}  // namespace cabguard::sim
