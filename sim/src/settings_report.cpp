/*
 * Reads the two settings files through the plug-in's own reader and reports each key's value, its
 * origin and what is wrong with it. Inspector opens both files, then for each one scans the raw
 * lines for misplaced, repeated or misspelt names, and builds a row per known key from the
 * plug-in's reading. The scan must run before the rows, because it records the line numbers that
 * rows and their problems carry. Problems gather per file and are sorted by line before they join
 * the report. The print functions work on the finished report, where index 0 is the main file and
 * index 1 the pattern file.
 */
#include "settings_report.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "nearest_name.h"
#include "plugin/boundary.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "settings_lines.h"
#include "settings_source.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace fs = std::filesystem;
namespace {

// Larger than any value a settings file holds: the value before the cut.
constexpr std::uint32_t kWholeValue = 4096;
// A deceleration above this is more than any train brakes with, km/h/s.
constexpr double kMaxDeceleration = 10.0;
// The plug-in file whose folder must fit the plug-in's path buffers.
constexpr const char* kPluginFile = "cabguard.dll";

// Cuts its result to 511 characters. The arguments go straight to snprintf, so a std::string must
// be passed as c_str().
std::string format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Names and values as they can be shown: bytes that are not printable ASCII
// as \xHH.
std::string shown(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 32 && byte < 127) {
      out += ch;
    } else {
      out += format("\\x%02X", byte);
    }
  }
  return out;
}

// Values and defaults both go through here, so equal numbers give equal text: 4.50 and 4.5 both
// become "4.5". printSettingsInUse relies on that when it compares them as strings.
std::string numberText(double x) {
  return format("%.10g", x);
}

const char* fileName(SettingsFile f) {
  return f == SettingsFile::Main ? "ZEMKA.ini" : "TOVRIK.ini";
}

struct KnownKey {
  SettingsFile file;
  const char* section;
  const char* key;
};

// Text settings come first, then whole numbers, each in table order; keysOf and the first-match
// searches in keyLine follow this order.
std::vector<KnownKey> knownKeys() {
  std::vector<KnownKey> keys;
  keys.reserve(kTextSettings.size() + kIntegerSettings.size());
  for (const TextSetting& s : kTextSettings)
    keys.push_back({s.file, s.section, s.key});
  for (const IntegerSetting& s : kIntegerSettings)
    keys.push_back({s.file, s.section, s.key});
  return keys;
}

// "Speed in [MaxSpd], Deceleration and RTime in [SetSpec]" style list.
std::string keysOf(SettingsFile file) {
  std::string out;
  std::string section;
  for (const KnownKey& k : knownKeys()) {
    if (k.file != file) continue;
    // A section's name is written when the next section begins, and the last one after the loop.
    // Keys are grouped only while neighbours share a section, so a section that came back later in
    // the list would be named again.
    if (section != k.section) {
      if (!section.empty()) out += " in [" + section + "], ";
      section = k.section;
    } else {
      out += ", ";
    }
    out += k.key;
  }
  return out + " in [" + section + "]";
}

std::string lowerName(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The nearest of the names when it is close enough to be a slip; names are
// compared without regard to case, as the reader compares them.
const char* nearest(const std::string& name, const std::vector<const char*>& names) {
  std::vector<std::string> lowered;
  lowered.reserve(names.size());
  for (const char* n : names)
    lowered.push_back(lowerName(n));
  const std::string found = host::nearestName(lowerName(name), lowered);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Hands back the name in its own spelling, not the lowered copy, so that messages show it as
    // the tables write it; the pointer belongs to the caller's list.
    if (!found.empty() && lowered[i] == found) return names[i];
  }
  return nullptr;
}

class Inspector {
 public:
  // Both files are opened first, then each is scanned and its rows are built. A file that was not
  // given or not read still gets all its rows, with the defaults.
  SettingsReport run(const std::optional<fs::path>& zemka, const std::optional<fs::path>& tovrik) {
    open(SettingsFile::Main, zemka);
    open(SettingsFile::Pattern, tovrik);
    for (SettingsFile f : {SettingsFile::Main, SettingsFile::Pattern}) {
      scanLines(f);
      for (const TextSetting& s : kTextSettings) {
        if (s.file == f) textRow(s);
      }
      for (const IntegerSetting& s : kIntegerSettings) {
        if (s.file == f) integerRow(s);
      }
    }
    // File by file, each in the order of its lines.
    for (Input& in : inputs_) {
      std::stable_sort(
          in.problems.begin(), in.problems.end(),
          [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
      report_.problems.insert(report_.problems.end(), in.problems.begin(), in.problems.end());
    }
    // Moves the report out, so an Inspector serves a single run.
    return std::move(report_);
  }

 private:
  struct Input {
    std::optional<fs::path> path;
    bool read = false;
    std::string raw;
    std::unique_ptr<ProfileFile> profile;  // null when there is nothing to read
    std::map<std::string, int> keyLines;   // "section/key" in lower case: first line
    std::vector<SettingsProblem> problems;
  };

  // Main is 0 and Pattern 1, the same order as report_.files, which open and the print functions
  // index in step with this.
  Input& input(SettingsFile f) { return inputs_[f == SettingsFile::Main ? 0 : 1]; }

  // The file's path must be set, since it is dereferenced here. Without a path, open returns
  // early, scanLines finds nothing read and the rows count as missing, so none of them reports a
  // problem.
  void problem(SettingsFile f, int line, std::string what) {
    input(f).problems.push_back({*input(f).path, line, std::move(what)});
  }

  void open(SettingsFile f, const std::optional<fs::path>& path) {
    Input& in = input(f);
    SettingsFileState& state = report_.files[f == SettingsFile::Main ? 0 : 1];
    state.name = fileName(f);
    state.path = path;
    // Has to be set before the checks below, because problem() takes the path from here.
    in.path = path;
    if (!path) return;
    std::error_code ec;
    const bool exists = fs::exists(*path, ec);
    if (exists && !fs::is_regular_file(*path, ec)) {
      problem(f, 0, "is not a regular file: the plug-in reads it as missing");
    }
    in.read = exists && readSettingsBytes(*path, in.raw);
    state.read = in.read;
    if (!in.read) return;
    if (fs::file_size(*path, ec) > kMaxProfileBytes) {
      problem(f, 0,
              format("is larger than %zu bytes: the plug-in reads only the first %zu",
                     kMaxProfileBytes, kMaxProfileBytes));
    }
    pathFits(f);
    // Values come from this profile, opened as the plug-in opens it, while in.raw serves the line
    // scan. When the file was not read the profile stays null, and the rows then show defaults.
    in.profile = pluginSettingsSource().open(host::utf8Of(*path).c_str());
  }

  // The plug-in builds both paths from its own folder within the system's
  // limit of 260 units (bytes, or UTF-16 units on Windows); a folder too long
  // for it leaves every setting at its default.
  void pathFits(SettingsFile f) {
    std::error_code ec;
    std::string dir =
        host::utf8Of(fs::absolute(*input(f).path, ec).lexically_normal().parent_path());
    const char separator = static_cast<char>(fs::path::preferred_separator);
    // The folder is handed on with a separator at its end, because file names are appended to it
    // directly; a root such as "/" already has one and gets no second.
    if (dir.empty() || (dir.back() != '/' && dir.back() != separator)) dir += separator;
    Boundary boundary;
    boundary.setLibraryDirectory(dir.c_str());
    // An empty main settings path is how the boundary shows that the folder did not fit. The
    // second test adds the 12 characters of the library's name and leaves room for the terminator:
    // with a limit of 260, a folder of 247 units passes and one of 248 does not.
    const bool fits = boundary.mainSettingsPath[0] != '\0' &&
                      pathUnits(dir) + std::strlen(kPluginFile) < kPathUnits;
    if (!fits) {
      problem(f, 0,
              format("lies in a folder whose path (%zu characters) is too long for the "
                     "plug-in's %zu-byte path buffers: beside the plug-in there, no "
                     "settings file is read and every key takes its default",
                     pathUnits(dir), kPathUnits));
    }
  }

  void scanLines(SettingsFile f) {
    Input& in = input(f);
    if (!in.read) return;
    const IniScan scan = scanIni(in.raw);
    if (scan.utf8Bom) {
      problem(f, 1,
              "starts with a UTF-8 byte-order mark; the plug-in skips it, but save the "
              "file as plain ASCII");
    }
    if (scan.utf16) {
      problem(f, 1,
              "is saved as UTF-16: the plug-in reads it as bytes, every character that is "
              "not ASCII as '?'; save it as plain ASCII");
    }
    for (int line : scan.nulLines) {
      problem(f, line, "holds a NUL byte: the plug-in ends the name or value there");
    }
    for (int line : scan.nonAsciiLines) {
      problem(f, line,
              "holds text that is not ASCII: the plug-in matches names and reads numbers "
              "in ASCII only");
    }
    // Needed by keyLine, to tell a key put into the wrong file from an unknown one.
    const SettingsFile other = f == SettingsFile::Main ? SettingsFile::Pattern : SettingsFile::Main;
    std::vector<const char*> sections, keys;
    for (const KnownKey& k : knownKeys()) {
      if (k.file != f) continue;
      // Several keys can share a section, so each section goes in once; the list serves as the
      // candidates for a misspelt section name.
      if (std::find_if(sections.begin(), sections.end(), [&](const char* s) {
            return std::strcmp(s, k.section) == 0;
          }) == sections.end()) {
        sections.push_back(k.section);
      }
      keys.push_back(k.key);
    }
    // Lower-case section name to the line where it first stood. Unknown sections are entered too,
    // so their second appearance is reported as a repeat.
    std::map<std::string, int> seenSections;
    std::string current;  // the section the lines are in, as known; empty before any
    // Kept apart from current, because a section header "[]" has an empty name and yet ends the
    // part before any section.
    bool inSection = false;
    bool repeated = false;
    for (const IniLine& l : scan.lines) {
      // Leaves current and repeated as they are, so the keys below such a line still count for the
      // section above it.
      if (l.kind == IniLine::Kind::OpenSection) {
        problem(f, l.number,
                "has '[' but no ']': neither a section nor a key, the line is "
                "skipped");
        continue;
      }
      if (l.kind == IniLine::Kind::Section) {
        inSection = true;
        const std::string lower = lowerName(l.name);
        const auto seen = seenSections.find(lower);
        repeated = seen != seenSections.end();
        current = l.name;
        if (repeated) {
          problem(f, l.number,
                  format("repeats section [%s] of line %d: only the first is read, "
                         "the keys below this one are not",
                         shown(l.name).c_str(), seen->second));
          continue;
        }
        seenSections[lower] = l.number;
        const bool known = std::any_of(sections.begin(), sections.end(),
                                       [&](const char* s) { return sameIniName(s, l.name); });
        if (!known) {
          const char* near = nearest(l.name, sections);
          problem(
              f, l.number,
              near ? format("unknown section [%s]; did you mean [%s]?", shown(l.name).c_str(), near)
                   : format("unknown section [%s]: %s has the keys %s", shown(l.name).c_str(),
                            fileName(f), keysOf(f).c_str()));
        }
        continue;
      }
      if (!inSection) {
        problem(
            f, l.number,
            format("key \"%s\" stands before any section: it is not read", shown(l.name).c_str()));
        continue;
      }
      // The repeated header has been reported already and its message covers the keys below it, so
      // they get no messages of their own.
      if (repeated) continue;
      keyLine(f, other, l, current, keys);
    }
  }

  // Gives a line at most one problem, trying the most exact explanation first: right section,
  // another section of this file, the other file, then a near name. The order matters, because a
  // key that is merely misplaced would otherwise be called unknown.
  void keyLine(SettingsFile f, SettingsFile other, const IniLine& l, const std::string& section,
               const std::vector<const char*>& keys) {
    const std::vector<KnownKey> known = knownKeys();
    const auto here = std::find_if(known.begin(), known.end(), [&](const KnownKey& k) {
      return k.file == f && sameIniName(k.key, l.name) && sameIniName(k.section, section);
    });
    if (here != known.end()) {
      // Built from the table's spelling in lower case, exactly as row() builds it, so that the row
      // finds its line however the author wrote the name.
      const std::string id = lowerName(std::string(here->section) + "/" + here->key);
      Input& in = input(f);
      const auto first = in.keyLines.find(id);
      if (first != in.keyLines.end()) {
        problem(f, l.number,
                format("repeats key %s of line %d: only the first counts", shown(l.name).c_str(),
                       first->second));
        return;
      }
      // Recorded even when the line has no '=', so a later line with the same key is reported as
      // the repeat and this one stays the line the row shows.
      in.keyLines[id] = l.number;
      if (l.kind == IniLine::Kind::NoValue) {
        problem(f, l.number,
                format("key %s has no '=': the plug-in takes its default", shown(l.name).c_str()));
      }
      return;
    }
    const auto elsewhere = std::find_if(known.begin(), known.end(), [&](const KnownKey& k) {
      return k.file == f && sameIniName(k.key, l.name);
    });
    if (elsewhere != known.end()) {
      problem(f, l.number,
              format("key %s belongs to [%s], not [%s]: here it is not read", shown(l.name).c_str(),
                     elsewhere->section, shown(section).c_str()));
      return;
    }
    const auto otherFile = std::find_if(known.begin(), known.end(), [&](const KnownKey& k) {
      return k.file == other && sameIniName(k.key, l.name);
    });
    if (otherFile != known.end()) {
      problem(f, l.number,
              format("%s is a key of %s [%s], not of %s: here it is not read (%s has the keys %s)",
                     shown(l.name).c_str(), fileName(other), otherFile->section, fileName(f),
                     fileName(f), keysOf(f).c_str()));
      return;
    }
    const char* near = nearest(l.name, keys);
    problem(f, l.number,
            near ? format("unknown key \"%s\"; did you mean %s?", shown(l.name).c_str(), near)
                 : format("unknown key \"%s\": %s has the keys %s", shown(l.name).c_str(),
                          fileName(f), keysOf(f).c_str()));
  }

  // The value of the key as the plug-in's reader gives it, uncut, or none
  // when the file, section or key is missing (two different defaults tell).
  std::optional<std::string> wholeValue(const ProfileFile* file, const char* section,
                                        const char* key) {
    if (file == nullptr) return std::nullopt;
    // One reading with an empty default could not tell a missing key from an empty value. With a
    // second default, a missing key gives "" and then "\x01", which differ, while a key that is
    // there gives the same text twice.
    std::vector<char> a(kWholeValue), b(kWholeValue);
    file->readString(section, key, "", a.data(), kWholeValue);
    file->readString(section, key, "\x01", b.data(), kWholeValue);
    if (std::strcmp(a.data(), b.data()) != 0) return std::nullopt;
    return std::string(a.data());
  }

  // The line stays 0 when the scan found no such key. The reference points into report_.rows and
  // holds only until the next row is added, so a caller must finish one row before asking for
  // another.
  SettingRow& row(SettingsFile f, const char* section, const char* key) {
    SettingRow r;
    r.file = fileName(f);
    r.section = section;
    r.key = key;
    const auto line = input(f).keyLines.find(lowerName(std::string(section) + "/" + key));
    if (line != input(f).keyLines.end()) r.line = line->second;
    report_.rows.push_back(r);
    return report_.rows.back();
  }

  // The tag goes to the table's note column, the full sentence to the problem list. A row can
  // gather several tags, joined as "empty; no line speed".
  void rowProblem(SettingsFile f, SettingRow& r, const std::string& tag, const std::string& what) {
    r.note += (r.note.empty() ? "" : "; ") + tag;
    problem(f, r.line, r.key + ": " + what);
  }

  void textRow(const TextSetting& s) {
    const ProfileSource& source = pluginSettingsSource();
    const ProfileFile* file = input(s.file).profile.get();
    // The plug-in's own reading decides the text, the number and whether the default replaces it;
    // the rest of this method explains that result and does not change it.
    const TextReading reading = readTextSetting(s, file, source);
    const std::optional<std::string> whole = wholeValue(file, s.section, s.key);
    SettingRow& r = row(s.file, s.section, s.key);
    r.text = reading.text.data();
    r.number = reading.value;
    r.value = numberText(reading.value);
    r.defaultValue = numberText(source.toDouble(s.defaultText));
    r.origin = !whole ? SettingOrigin::Missing
                      : (reading.replaced ? SettingOrigin::Replaced : SettingOrigin::File);
    // A missing key is no problem: its row shows the default and none of the checks below apply to
    // it.
    if (!whole) return;

    // The buffer's size includes the terminator: a buffer of 5 keeps 4 characters, so "12.345"
    // becomes "12.3".
    const std::size_t kept = s.buffer - 1;
    if (whole->size() > kept) {
      rowProblem(s.file, r, "cut from \"" + shown(*whole) + "\"",
                 format("\"%s\" is cut to %zu characters, \"%s\"", shown(*whole).c_str(), kept,
                        shown(r.text).c_str()));
    }
    // Measured on the cut text, since that is what gets converted. For "4.5x" the length is 3 and
    // the "x" after it is reported; blanks after the number are accepted.
    const std::size_t numberLength = leadingDecimalLength(r.text.c_str());
    if (r.text.empty()) {
      rowProblem(
          s.file, r, "empty",
          format("the value is empty, so the plug-in uses the default %s", r.defaultValue.c_str()));
    } else if (numberLength == 0) {
      rowProblem(s.file, r, "not a number",
                 format("\"%s\" is not a number, so the plug-in uses the default %s",
                        shown(r.text).c_str(), r.defaultValue.c_str()));
    } else if (r.text.find_first_not_of(" \t", numberLength) != std::string::npos) {
      rowProblem(s.file, r, "text after the number",
                 format("only \"%s\" of \"%s\" is a number",
                        shown(r.text.substr(0, numberLength)).c_str(), shown(r.text).c_str()));
    }
    // Shows reading.read, the refused number, because reading.value already holds what is used in
    // its place.
    if (reading.replaced && reading.number) {
      rowProblem(
          s.file, r, "read " + numberText(reading.read) + ", unusable",
          format("%s %s, so the plug-in uses the default %s", numberText(reading.read).c_str(),
                 refusal(s.accepts, reading.read), r.defaultValue.c_str()));
    }
    // Settings are told apart by the Controller member they fill, so this does not depend on
    // section or key names.
    const bool deceleration = s.destination == &Controller::decelerationB7 ||
                              s.destination == &Controller::decelerationEB ||
                              s.destination == &Controller::patternDeceleration;
    const bool lineSpeed =
        s.destination == &Controller::maxSpd || s.destination == &Controller::patternSpeed;
    // Tests the value in use, after any replacement, so a refused number is not reported here a
    // second time.
    if (deceleration && reading.value > kMaxDeceleration) {
      rowProblem(s.file, r, "above 10 km/h/s",
                 format("%s km/h/s is more than any train brakes with (above 10 km/h/s)",
                        r.value.c_str()));
    }
    // Written as a negated comparison so that a value that is not a number is caught along with
    // zero and negative ones.
    if (lineSpeed && !(reading.value > 0.0)) {
      rowProblem(s.file, r, "no line speed",
                 format("a line speed of %s km/h: the protection brakes the train whenever it "
                        "moves",
                        r.value.c_str()));
    }
  }

  static const char* refusal(Accepts rule, double read) {
    // Comes before the rules, because NaN or infinity needs its own wording whichever rule turned
    // it away: "not above 0" would be a false reason for infinity.
    if (!std::isfinite(read)) return "is not a finite number";
    switch (rule) {
      case Accepts::AboveOne:
        return "is not above 1 km/h/s, the curves' margin: the curves would not brake";
      case Accepts::AboveZero:
        return "is not above 0 km/h/s: the curves would not brake";
      case Accepts::NotNegative:
        return "is a negative reaction time: the curves would brake too late";
      case Accepts::Finite:
        break;
    }
    return "is refused";
  }

  void integerRow(const IntegerSetting& s) {
    const ProfileFile* file = input(s.file).profile.get();
    const std::int32_t value = readIntegerSetting(s, file);
    const std::optional<std::string> whole = wholeValue(file, s.section, s.key);
    SettingRow& r = row(s.file, s.section, s.key);
    r.number = value;
    r.value = std::to_string(value);
    r.defaultValue = std::to_string(s.defaultValue);
    r.text = whole ? *whole : r.defaultValue;
    // The value and default texts are filled in above, so a missing key still shows what is in
    // force.
    if (!whole) {
      r.origin = SettingOrigin::Missing;
      return;
    }
    if (whole->empty()) {
      r.origin = SettingOrigin::Empty;
      rowProblem(s.file, r, "empty",
                 format("the value is empty: the plug-in takes the default %d", s.defaultValue));
      return;
    }
    r.origin = SettingOrigin::File;
    // A plain whole number, blanks around it allowed, reads as written.
    const std::string_view text = *whole;
    // Walks over blanks, one sign and the digits, then looks for anything but blanks. " 12 "
    // passes without a note, while "12abc" stops at the "a" and is reported with the number the
    // plug-in made of it.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) i = text.size();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    const bool trailing = text.find_first_not_of(" \t", i) != std::string_view::npos;
    // Without digits and with a result of 0 the text is plainly no number. If the reader still
    // made another value of it, the next branch shows that value instead.
    if (i == digitsFrom && value == 0) {
      rowProblem(s.file, r, "not a number",
                 format("\"%s\" is not a number: read as 0", shown(*whole).c_str()));
    } else if (trailing || i == digitsFrom) {
      rowProblem(s.file, r, "read as " + r.value,
                 format("\"%s\" is read as the whole number %d", shown(*whole).c_str(), value));
    }
    // A setting without a destination in the Controller is the rounding switch. The tests from
    // here on form one chain, so a row gets at most one of these notes, in addition to one about
    // its text.
    if (s.destination == nullptr && value != 0 && value != 1) {
      rowProblem(
          s.file, r, "use 0 or 1",
          format("%d acts as 1 (any value but 0 turns the rounding on): write 0 or 1", value));
    } else if (s.destination == &Controller::secNum && value <= 0) {
      rowProblem(s.file, r, "bars dark",
                 format("a scale of %d leaves the distance and section bars dark", value));
    } else if (s.destination == &Controller::crssNum && value <= 0) {
      rowProblem(s.file, r, "markers dark",
                 format("a scale of %d leaves the crossing markers dark", value));
    } else if (s.destination == &Controller::stpSecNum &&
               (value == 0 || value > 1000 || value < -1000)) {
      rowProblem(s.file, r, "bar dark",
                 format("a scale of %d leaves the stop-distance bar dark (keep it between 1 and "
                        "1000)",
                        value));
    } else if (s.destination == &Controller::stpSecNum && value < 0) {
      // Zero and anything beyond 1000 either way were taken by the branch before, so this one sees
      // -1000 to -1.
      rowProblem(s.file, r, "bar fixed",
                 format("a negative scale of %d shows one step on the stop-distance bar whatever "
                        "the distance (keep it between 1 and 1000)",
                        value));
    }
  }

  std::array<Input, 2> inputs_;
  SettingsReport report_;
};

std::string originText(const SettingRow& r, bool fileRead) {
  const std::string line = r.line > 0 ? ", line " + std::to_string(r.line) : "";
  switch (r.origin) {
    case SettingOrigin::File:
      return "file" + line;
    case SettingOrigin::Missing:
      return fileRead ? "default: no key" : "default: no file";
    case SettingOrigin::Empty:
      return "default: empty" + line;
    case SettingOrigin::Replaced:
      return "default: refused" + line;
  }
  return "";
}

// Columns are padded to fixed widths, so a row with an empty note would otherwise end in blanks.
std::string withoutTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

}  // namespace

SettingsReport inspectSettings(const std::optional<fs::path>& zemka,
                               const std::optional<fs::path>& tovrik) {
  return Inspector().run(zemka, tovrik);
}

void printSettingsReport(std::ostream& out, const SettingsReport& report) {
  for (const SettingsFileState& f : report.files) {
    out << f.name << ": ";
    if (!f.path) {
      out << "none given, every key takes its default\n";
    } else if (f.read) {
      out << host::utf8Of(*f.path) << "\n";
    } else {
      // A file that is there but cannot be opened (locked, no permission) is
      // read by the plug-in as missing too; the author must see which it is.
      std::error_code ec;
      out << host::utf8Of(*f.path)
          << (fs::exists(*f.path, ec) ? ": cannot be read, every key takes its default\n"
                                      : ": missing, every key takes its default\n");
    }
  }
  out << format("\n%-10s  %-8s  %-14s  %-17s  %-10s  %-24s  %s\n", "file", "section", "key", "text",
                "value", "from", "note");
  for (const SettingRow& r : report.rows) {
    // Rows carry their file by name, so the name is matched to find whether that file was read;
    // originText needs it for a missing key.
    const bool fileRead = report.files[r.file == report.files[0].name ? 0 : 1].read;
    out << withoutTrailingBlanks(format("%-10s  %-8s  %-14s  %-17s  %-10s  %-24s  %s",
                                        r.file.c_str(), r.section.c_str(), r.key.c_str(),
                                        ("\"" + shown(r.text) + "\"").c_str(), r.value.c_str(),
                                        originText(r, fileRead).c_str(), r.note.c_str()))
        << "\n";
  }
  if (!report.problems.empty()) out << "\n";
  for (const SettingsProblem& p : report.problems)
    out << settingsProblemLine(p) << "\n";
  const std::size_t n = report.problems.size();
  // The blank line comes either before the list of problems or, when there are none, here before
  // the count, so the count is set off from the table in both cases.
  out << (report.problems.empty() ? "\n" : "") << n << (n == 1 ? " problem\n" : " problems\n");
}

std::string settingsProblemLine(const SettingsProblem& p, const std::string& marker) {
  std::string line = host::utf8Of(p.file);
  if (p.line > 0) line += ":" + std::to_string(p.line);
  return line + ": " + marker + p.what;
}

namespace {

std::string quotedIfSpaced(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

}  // namespace

std::string settingsCommandFor(const SettingsReport& report) {
  const auto& zemka = report.files[0].path;
  const auto& tovrik = report.files[1].path;
  std::string command = "cabguard-sim settings";
  if (zemka && tovrik && zemka->parent_path() == tovrik->parent_path()) {
    const fs::path dir = zemka->parent_path();
    // The parent of a bare file name is an empty path, which would leave the option without a
    // value, so "." stands for the current folder.
    return command + " --settings-dir " + quotedIfSpaced(dir.empty() ? "." : host::utf8Of(dir));
  }
  if (zemka) command += " --zemka " + quotedIfSpaced(host::utf8Of(*zemka));
  if (tovrik) command += " --tovrik " + quotedIfSpaced(host::utf8Of(*tovrik));
  return command;
}

// Prints nothing when there are no problems. Otherwise it gives the full count and the first ten:
// of 13 problems, ten are listed and "... and 3 more" follows.
void printSettingsProblems(std::ostream& out, const SettingsReport& report) {
  constexpr std::size_t kShown = 10;
  const std::size_t n = report.problems.size();
  if (n == 0) return;
  out << "  settings problems: " << n << " (" << settingsCommandFor(report)
      << " shows them with every key)\n";
  for (std::size_t i = 0; i < n && i < kShown; ++i)
    out << "    " << settingsProblemLine(report.problems[i]) << "\n";
  if (n > kShown) out << "    ... and " << n - kShown << " more\n";
}

// where follows the order of report.files, the main file first; its text is used only for a file
// that was read.
void printSettingsInUse(std::ostream& out, const SettingsReport& report,
                        const std::array<std::string, 2>& where) {
  out << "  settings: " << report.files[0].name << " "
      << (report.files[0].read ? where[0] : std::string("none (defaults)")) << ", "
      << report.files[1].name << " "
      << (report.files[1].read ? where[1] : std::string("none (defaults)")) << "\n";
  for (const SettingRow& r : report.rows) {
    // Listed although the value in use is the default, because the author wrote something else.
    // Other rows appear only when their value differs from the default, so a file that repeats the
    // defaults adds no lines.
    if (r.origin == SettingOrigin::Replaced) {
      out << "    " << r.key << " " << r.value << " (\"" << shown(r.text)
          << "\" is unusable, the default is used)\n";
    } else if (r.value != r.defaultValue) {
      out << "    " << r.key << " " << r.value << " (default " << r.defaultValue << ")\n";
    }
  }
}

}  // namespace cabguard::sim
