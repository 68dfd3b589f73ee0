// The tables of the user documents against the tables the code and the tests
// hold: the panel and sound elements against the output sets the tests check
// every frame with, the keys against what the Controller does with each key
// index, the settings against the reader's table of keys. A row that says
// something else fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controller/controller.h"
#include "oracle/output_sets.h"
#include "settings/settings.h"

namespace cabguard::test {
namespace {

using Row = std::map<std::string, std::string>;

// Only spaces and tabs are cut. The early return is needed because substr throws when its start is
// npos, which is what an empty or all-blank string gives.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Splits one table line into trimmed cells: "| a | b |" gives "a" and "b". A line that is not
// framed by bars gives an empty vector, which tableUnder takes as "not a table row".
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string t = trim(line);
  // The size test comes first because front() and back() must not be called on an empty string.
  if (t.size() < 2 || t.front() != '|' || t.back() != '|') return out;
  // With the outer bars left on, getline would deliver an empty cell before the first one and
  // every column would shift against the header.
  t = t.substr(1, t.size() - 2);
  std::stringstream in(t);
  std::string cell;
  while (std::getline(in, cell, '|'))
    out.push_back(trim(cell));
  return out;
}

// A document that cannot be opened is reported here but does not stop the test; the empty text
// returned then makes tableUnder report a missing heading as well.
std::string readDoc(const std::string& name) {
  std::ifstream in(std::string(CABGUARD_DOCS_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first table after the heading, as rows keyed by the header's cells.
std::vector<Row> tableUnder(const std::string& doc, const std::string& heading) {
  std::stringstream in(readDoc(doc));
  std::string line;
  bool found = false;
  // The level of the heading does not matter, since all leading # signs are dropped: "## Sounds"
  // and "### Sounds" both match "Sounds".
  while (std::getline(in, line))
    if (line.rfind("#", 0) == 0 && trim(line.substr(line.find_first_not_of('#'))) == heading) {
      found = true;
      break;
    }
  EXPECT_TRUE(found) << doc << ": no heading " << heading;
  std::vector<std::string> header;
  std::vector<Row> rows;
  // Reads on from the same stream, so only lines after the heading are seen.
  while (std::getline(in, line)) {
    // A heading of any level ends the search, so a section without a table does not borrow the
    // table of the next one.
    if (line.rfind("#", 0) == 0) break;
    const std::vector<std::string> c = cells(line);
    // Text and blank lines before the table are skipped; once the header is known, the first line
    // that is not a row ends the table.
    if (c.empty()) {
      if (!header.empty()) break;
      continue;
    }
    if (header.empty()) {
      header = c;
      std::getline(in, line);  // the alignment row
      continue;
    }
    Row row;
    // Stops at the shorter of the two. Surplus cells are dropped, and a column the row lacks stays
    // out of the map, so a later row.at() on it throws and fails the test.
    for (std::size_t i = 0; i < header.size() && i < c.size(); ++i)
      row[header[i]] = c[i];
    rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty()) << doc << ": no table under " << heading;
  return rows;
}

// Takes the backticks of inline code out, so that the patterns below see "60 .. 64" where the
// document has "`60` .. `64`".
std::string strip(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '`'), s.end());
  return s;
}

// "2", "14, 15, 16", "60 .. 64".
std::vector<int> indices(const std::string& cell) {
  std::vector<int> out;
  std::smatch m;
  const std::string s = strip(cell);
  // A range counts only when it is the whole cell, as regex_match demands. Both ends belong to it:
  // "60 .. 64" gives the five indices 60 to 64.
  if (std::regex_match(s, m, std::regex(R"((\d+)\s*\.\.\s*(\d+))"))) {
    for (int i = std::stoi(m[1]); i <= std::stoi(m[2]); ++i)
      out.push_back(i);
    return out;
  }
  const std::regex number(R"(\d+)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), number); it != std::sregex_iterator();
       ++it)
    out.push_back(std::stoi(it->str()));
  return out;
}

bool isDash(const std::string& cell) {
  return cell == "—" || cell == "-";
}

// Builds a mask with bit m set for each mode m named: "1, 2" gives 2 | 4 = 6. A dash or "any"
// stands for every mode.
std::uint8_t modes(const std::string& cell) {
  if (isDash(cell) || cell == "any") return oracle::kAllModes;
  std::uint8_t mask = 0;
  for (int m : indices(cell))
    mask = static_cast<std::uint8_t>(mask | (1U << m));
  return mask;
}

// Every whole number of the cell outside parentheses ("-10 (nothing), 15").
std::set<std::int32_t> listedValues(const std::string& cell) {
  std::string s;
  // The depth is raised before the test and lowered after it, so both parentheses are left out
  // along with what they enclose: "-10 (nothing), 15" is searched as "-10 , 15" and gives -10 and
  // 15.
  int depth = 0;
  for (char ch : cell) {
    if (ch == '(') ++depth;
    if (depth == 0) s += ch;
    if (ch == ')') --depth;
  }
  std::set<std::int32_t> out;
  // A hyphen directly before a digit is read as a sign, so "1-3" would give 1 and -3; ranges have
  // to be written with "to".
  const std::regex number(R"(-?\d+)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), number); it != std::sregex_iterator();
       ++it)
    out.insert(std::stoi(it->str()));
  return out;
}

// Checks the values a row gives for a set: a lamp, a list of values, a range
// "A to B" with the display scales by their letters, "at most N" or "any".
void expectValues(const std::string& where, const std::string& cell, oracle::Values set) {
  const oracle::DisplayScales scales;  // the defaults: S 20, C 50, step 20 m
  // Takes 64 bits so that lo - 1 and hi + 1 can be asked about at the ends of the 32-bit range; a
  // value beyond that range counts as not in the set.
  const auto in = [&](std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX &&
           oracle::inSet(set, static_cast<std::int32_t>(v), scales);
  };
  const std::string s = strip(cell);
  // The upper ends a range may name instead of a number. The step is worked out in whole metres
  // first, as the inner division drops the remainder: a step of 20 gives 1000 / 20 = 50.
  const std::map<std::string, std::int64_t> symbols{
      {"S", scales.secNum},
      {"2 × S", 2 * scales.secNum},
      {"C", scales.crssNum},
      {"1000 / step", 1000 / (1000 / scales.stpSecNum)}};
  std::smatch m;
  // The symbols stand before the plain number in the pattern because the first alternative that
  // fits wins; otherwise "0 to 2 × S" would be read as 0 to 2. With S at 20 it means 0 to 40: both
  // ends must be in the set, -1 and 41 must not. Values between the ends are not tried.
  if (std::regex_search(s, m, std::regex(R"(^(-?\d+) to (2 × S|S|C|1000 / step|-?\d+))"))) {
    const std::int64_t lo = std::stoll(m[1]);
    const std::string top = m[2];
    const std::int64_t hi = symbols.count(top) ? symbols.at(top) : std::stoll(top);
    EXPECT_TRUE(in(lo) && in(hi) && !in(lo - 1) && !in(hi + 1))
        << where << ": the values " << lo << " to " << hi << " are not the element's";
    return;
  }
  // Only the upper edge is tested: the bound is in the set and the next value is not.
  if (std::regex_search(s, m, std::regex(R"(^at most (-?\d+))"))) {
    const std::int64_t hi = std::stoll(m[1]);
    EXPECT_TRUE(in(hi) && !in(hi + 1)) << where << ": at most " << hi << " is not the element's";
    return;
  }
  if (s.rfind("any", 0) == 0) {
    EXPECT_TRUE(in(INT32_MIN) && in(0) && in(INT32_MAX)) << where << ": not any value";
    return;
  }
  // What is left is a lamp, which means exactly 0 and 1, or a plain list. Ranges must have
  // returned by now, or "0 to 40" would pass here as the two values 0 and 40.
  const std::set<std::int32_t> said =
      s.rfind("lamp", 0) == 0 ? std::set<std::int32_t>{0, 1} : listedValues(s);
  std::set<std::int32_t> actual;
  // The set can only be asked about one value at a time, so its members are collected by trying
  // this window. A listed value outside the window fails, and a member of the set outside it goes
  // unnoticed.
  for (std::int32_t v = -10001; v <= 300; ++v)
    if (in(v)) actual.insert(v);
  EXPECT_EQ(said, actual) << where << ": the values listed are not the element's";
}

// Compares in both directions: each documented index must be in the table with the same modes and
// values, and each element of the table must be documented. N lets the panel and sound tables
// differ in length.
template <std::size_t N>
void expectElementTable(const std::vector<Row>& rows, const std::array<oracle::Element, N>& table,
                        const std::string& what, const std::string& modesColumn) {
  std::map<int, const oracle::Element*> code;
  for (const oracle::Element& e : table)
    code[e.index] = &e;
  std::set<int> documented;
  for (const Row& row : rows) {
    // One row may describe several elements; its modes and values must then hold for each of them.
    for (int index : indices(row.at("Index"))) {
      const std::string where = what + " " + std::to_string(index);
      EXPECT_TRUE(documented.insert(index).second) << where << ": documented twice";
      if (code.count(index) == 0) {
        // Skips the other checks, because code.at() would throw for an index the table does not
        // have.
        ADD_FAILURE() << where << ": documented, but the plug-in does not write it";
        continue;
      }
      const oracle::Element& e = *code.at(index);
      EXPECT_EQ(modes(row.at(modesColumn)), e.modes)
          << where << ": the modes \"" << row.at(modesColumn) << "\" are not the element's";
      expectValues(where + ", values", row.at("Values"), e.inModes);
      // A dash says there is no other state, which is true only of an element active in all modes;
      // any other text is checked against the values outside its modes.
      const std::string& otherwise = row.at("Otherwise");
      if (isDash(otherwise))
        EXPECT_EQ(e.modes, oracle::kAllModes) << where << ": dark in some mode, the table says —";
      else
        expectValues(where + ", otherwise", otherwise, e.otherwise);
    }
  }
  for (const oracle::Element& e : table)
    EXPECT_EQ(documented.count(e.index), 1U) << what << " " << e.index << ": not documented";
}

// The heading and the column names must be spelled as in the document: a renamed column makes
// row.at() throw.
TEST(DocTables, PanelElementsAreTheOnesThePluginWrites) {
  expectElementTable(tableUnder("panel-sounds-keys.md", "Panel elements"), oracle::kPanel,
                     "panel element", "Lit in mode");
}

TEST(DocTables, SoundsAreTheOnesThePluginWrites) {
  expectElementTable(tableUnder("panel-sounds-keys.md", "Sounds"), oracle::kSound, "sound",
                     "Started in mode");
}

// What the Controller does with one key index, found by pressing and
// releasing it, from every switch off and, for a release, with every flag on.
struct KeyEffect {
  bool press = false;    // a press changes a flag
  bool toggles = false;  // a second press undoes the first
  bool release = false;  // a release changes a flag
};

using KeyFlag = bool Controller::*;
// effectOf notices a key only through these flags. A key that changes some other member would look
// as if it did nothing, so a new key flag has to be added here.
const KeyFlag kFlags[] = {&Controller::patternCutOutKey,    &Controller::overrideKey,
                          &Controller::selectPatternKey,    &Controller::releaseKeyA,
                          &Controller::releaseKeyB,         &Controller::modesCutOutKey,
                          &Controller::lowSpeedKey,         &Controller::selectCodeKey,
                          &Controller::selectRestrictedKey, &Controller::selectSectionKey};

// A snapshot in the order of kFlags, so that two of them can be compared as a whole.
std::vector<bool> flags(const Controller& c) {
  std::vector<bool> out;
  for (KeyFlag f : kFlags)
    out.push_back(c.*f);
  return out;
}

KeyEffect effectOf(std::int32_t key) {
  KeyEffect e;
  Controller c;
  const std::vector<bool> before = flags(c);
  c.keyDown(key);
  const std::vector<bool> pressed = flags(c);
  e.press = pressed != before;
  // Pressed again without a release between: a switch returns to its first state, while a
  // push-button stays set.
  c.keyDown(key);
  e.toggles = e.press && flags(c) == before;
  // A release can only be seen to clear a flag that is set, so it is tried on a second controller
  // with all flags on.
  Controller held;
  for (KeyFlag f : kFlags)
    held.*f = true;
  const std::vector<bool> allOn = flags(held);
  held.keyUp(key);
  e.release = flags(held) != allOn;
  return e;
}

TEST(DocTables, KeysAreTheOnesThePluginActsOn) {
  const std::vector<Row> rows = tableUnder("panel-sounds-keys.md", "Plug-in keys");
  std::set<std::int32_t> documented;
  for (const Row& row : rows) {
    for (int key : indices(row.at("Key"))) {
      documented.insert(key);
      const KeyEffect e = effectOf(key);
      const std::string where = "key " + std::to_string(key);
      const std::string& press = row.at("Press");
      const std::string& release = row.at("Release");
      // A Press cell that begins with "switch" claims that a second press undoes the first; any
      // other wording claims that it does not.
      EXPECT_EQ(press.rfind("switch", 0) == 0, e.toggles)
          << where << ": the table says " << (e.toggles ? "a push-button" : "a switch");
      EXPECT_EQ(!isDash(press) && press != "nothing", e.press)
          << where << ": a press " << (e.press ? "acts" : "does nothing") << ", the table says \""
          << press << "\"";
      EXPECT_EQ(!isDash(release) && release != "nothing", e.release)
          << where << ": a release " << (e.release ? "acts" : "does nothing")
          << ", the table says \"" << release << "\"";
    }
  }
  // The other direction: a key that acts must have a row. Only the indices -2 to 40 are tried.
  for (std::int32_t key = -2; key <= 40; ++key) {
    const KeyEffect e = effectOf(key);
    if (e.press || e.release) {
      EXPECT_EQ(documented.count(key), 1U) << "key " << key << " acts but is not documented";
    }
  }
}

std::string fileName(SettingsFile f) {
  return f == SettingsFile::Main ? "ZEMKA.ini" : "TOVRIK.ini";
}

// Compares the keys as ordered lists, the text settings of the file first and then the integer
// ones, each in the order of its table. The rows of the document must follow the same order.
void expectSettingsTable(SettingsFile file, const std::string& heading) {
  const std::vector<Row> rows = tableUnder("settings.md", heading);
  std::vector<std::string> said;
  for (const Row& row : rows)
    said.push_back(row.at("Section") + "/" + row.at("Key"));
  std::vector<std::string> read;
  std::map<std::string, double> defaults;
  for (const TextSetting& s : kTextSettings)
    if (s.file == file) {
      read.push_back(std::string(s.section) + "/" + s.key);
      defaults[read.back()] = std::stod(s.defaultText);
    }
  for (const IntegerSetting& s : kIntegerSettings)
    if (s.file == file) {
      read.push_back(std::string(s.section) + "/" + s.key);
      defaults[read.back()] = s.defaultValue;
    }
  EXPECT_EQ(said, read) << fileName(file) << ": the keys, in the order the plug-in reads them";
  for (const Row& row : rows) {
    const std::string key = row.at("Section") + "/" + row.at("Key");
    // Such a key has already failed the comparison of the lists, and at() would throw for it.
    if (defaults.count(key) == 0) continue;
    // Compared as numbers, so "1.50" in the document matches a default of "1.5".
    EXPECT_EQ(std::stod(row.at("Default")), defaults.at(key))
        << fileName(file) << " " << key << ": the default is not the plug-in's";
  }
}

TEST(DocTables, SettingsAreTheKeysThePluginReads) {
  expectSettingsTable(SettingsFile::Main, "ZEMKA.ini — section mode and displays");
  expectSettingsTable(SettingsFile::Pattern, "TOVRIK.ini — pattern mode");
}

// The fail-safe table: each key named there takes its default for exactly
// the values its rule refuses.
TEST(DocTables, RefusedValuesAreTheOnesThePluginRefuses) {
  const std::vector<Row> rows = tableUnder("settings.md", "Values the curves cannot use");
  std::map<std::string, std::string> condition;  // file/key -> the row's condition
  for (const Row& row : rows) {
    const std::string when = row.at("Takes its default when the value is");
    std::stringstream keys(strip(row.at("Key")));
    std::string key;
    // A cell may name several keys separated by commas. A piece with a space inside is taken as
    // prose, not as a key.
    while (std::getline(keys, key, ','))
      if (!trim(key).empty() && trim(key).find(' ') == std::string::npos)
        condition[row.at("File") + "/" + trim(key)] = when;
  }
  for (const TextSetting& s : kTextSettings) {
    const std::string key = fileName(s.file) + "/" + s.key;
    const auto it = condition.find(key);
    // A setting that takes any finite value has no rule to document, so a row for it is an error.
    if (s.accepts == Accepts::Finite) {
      EXPECT_EQ(it, condition.end()) << key << ": any finite value is kept, the table says more";
      continue;
    }
    // Fatal, because the iterator is dereferenced below.
    ASSERT_NE(it, condition.end()) << key << ": refuses values, the table does not say which";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(it->second, m, std::regex(R"((not greater than|below) (-?\d+))")))
        << key << ": \"" << it->second << "\"";
    // Tries the bound and a point 0.001 to each side. For "not greater than 0", 0 and -0.001 must
    // be refused and 0.001 accepted; for "below 0", 0 itself must be accepted.
    const double bound = std::stod(m[2]);
    const bool inclusive = m[1] == "not greater than";  // the bound itself is refused
    EXPECT_EQ(accepts(s.accepts, bound), !inclusive) << key << ": at " << bound;
    EXPECT_TRUE(accepts(s.accepts, bound + 0.001)) << key << ": just above " << bound;
    EXPECT_FALSE(accepts(s.accepts, bound - 0.001)) << key << ": just below " << bound;
  }
}

}  // namespace
}  // namespace cabguard::test
