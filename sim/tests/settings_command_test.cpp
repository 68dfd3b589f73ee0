// cabguard-sim settings: a table of settings folders, each with the rows and
// problems it must give, and the values of every row checked against the
// plug-in's own reading of the project's settings cases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "controller/controller.h"
#include "plugin/settings_file.h"
#include "settings/profile_file.h"
#include "settings/settings.h"
#include "settings_report.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;

// Settings texts are written to a scratch folder, inspected with inspectSettings and compared with
// the expected rows and problems, and the settings command must agree on the number of problems. A
// second test reads each folder of the project's cases twice, through the report and through
// readSettings into a Controller, and wants equal numbers. The rest use test::cli to check paths
// that cannot be used and how run and validate present the same settings. A key without a value of
// its own still has a row, whose origin tells why the default applies.
struct RowExpected {
  std::string text;
  std::string value;
  SettingOrigin origin;
};

// One folder to inspect. The name goes into the failure trace, and the two texts become the two
// files.
struct FolderCase {
  const char* name;
  // An empty text means that the file is absent, so a file that exists but holds nothing cannot be
  // described here.
  std::string zemka;                        // not written when empty
  std::string tovrik;                       // not written when empty
  // Each entry is compared as a prefix, so it may stop before the end of a long message. The
  // number of problems has to match exactly.
  std::vector<std::string> problems;        // exactly these, in this order ("ZEMKA.ini:3: ...")
  // Keys left out here are not checked. For a missing key the text is the default as it is written
  // and the value is the number in use, as in "100.0" and "100" for MaxSpd.
  std::map<std::string, RowExpected> rows;  // the rows to check, by key
};

// Several keys are left out on purpose: RTimeB5, for one, must come back as Missing with 3.5, and
// yet a missing key is no problem.
const char* const kCleanZemka =
    "[SetSpec]\nMaxSpd=90\nDecelerationB7=3.2\nDecelerationEB=4.1\nRTimeB4=5\n"
    "[Disp]\nZM_Sec_num=25\nSpd5k=1\n";
const char* const kCleanTovrik = "[MaxSpd]\nSpeed=100\n[SetSpec]\nDeceleration=2.9\nRTime=1.5\n";

// The problems of ZEMKA.ini come before those of TOVRIK.ini, each file's in line order, and one
// line can give two: ZM_Crss_num=abc is reported as no number and again for the scale of 0 it
// turns into. Origin File does not mean the text was good: "1d5" counts as 1 and stays File, while
// Replaced means that the default took over.
std::vector<FolderCase> folderCases() {
  using O = SettingOrigin;
  // The cut at 7 characters makes 95.1234 of 95.123456 in ZEMKA.ini, while TOVRIK.ini keeps all of
  // it. The UTF-16 text needs its length of 64 because it holds zero bytes: 2 for the mark and 20,
  // 22 and 20 for the three lines. Its digits after a zero byte are written as \x35 and the like,
  // since \05 would be read as one octal escape. A literal is split after \xB6 because the c that
  // follows is a hex digit too.
  return {
      {"clean files",
       kCleanZemka,
       kCleanTovrik,
       {},
       {{"MaxSpd", {"90", "90", O::File}},
        {"RTimeB5", {"3.5", "3.5", O::Missing}},
        {"ZM_Sec_num", {"25", "25", O::File}},
        {"Spd5k", {"1", "1", O::File}},
        {"Deceleration", {"2.9", "2.9", O::File}}}},
      {"no files at all",
       "",
       "",
       {},
       {{"MaxSpd", {"100.0", "100", O::Missing}},
        {"ZM_StpSec_num", {"50", "50", O::Missing}},
        {"Speed", {"120", "120", O::Missing}}}},
      {"a misspelt key",
       "",
       "[SetSpec]\nDecelaration=3.5\n",
       {"TOVRIK.ini:2: unknown key \"Decelaration\"; did you mean Deceleration?"},
       {{"Deceleration", {"3.08", "3.08", O::Missing}}}},
      {"a known key in the wrong section",
       "",
       "[SetSpec]\nSpeed=100\n",
       {"TOVRIK.ini:2: key Speed belongs to [MaxSpd], not [SetSpec]: here it is not read"},
       {{"Speed", {"120", "120", O::Missing}}}},
      {"keys of the other file",
       "[SetSpec]\nSpeed=100\n",
       "[MaxSpd]\nMaxSpd=100\n",
       {"ZEMKA.ini:2: Speed is a key of TOVRIK.ini [MaxSpd], not of ZEMKA.ini",
        "TOVRIK.ini:2: MaxSpd is a key of ZEMKA.ini [SetSpec], not of TOVRIK.ini: here it is not "
        "read (TOVRIK.ini has the keys Speed in [MaxSpd], Deceleration, RTime in [SetSpec])"},
       {}},
      {"an unknown section",
       "[Setspecs]\nMaxSpd=90\n",
       "",
       {"ZEMKA.ini:1: unknown section [Setspecs]; did you mean [SetSpec]?",
        "ZEMKA.ini:2: key MaxSpd belongs to [SetSpec], not [Setspecs]"},
       {{"MaxSpd", {"100.0", "100", O::Missing}}}},
      {"a repeated section and a repeated key",
       "[SetSpec]\nMaxSpd=90\nmaxspd=80\n[Disp]\nSpd5k=1\n[SETSPEC]\nRTimeB4=5\n",
       "",
       {"ZEMKA.ini:3: repeats key maxspd of line 2: only the first counts",
        "ZEMKA.ini:6: repeats section [SETSPEC] of line 1: only the first is read"},
       {{"MaxSpd", {"90", "90", O::File}}, {"RTimeB4", {"4.6", "4.6", O::Missing}}}},
      {"a value cut by the buffer",
       "[SetSpec]\nMaxSpd=95.123456\n",
       "[MaxSpd]\nSpeed=95.123456\n",
       {"ZEMKA.ini:2: MaxSpd: \"95.123456\" is cut to 7 characters, \"95.1234\""},
       {{"MaxSpd", {"95.1234", "95.1234", O::File}},
        {"Speed", {"95.123456", "95.123456", O::File}}}},
      {"text that is not a number",
       "[SetSpec]\nRTimeB6=1d5\n[Disp]\nZM_Crss_num=abc\n",
       "[MaxSpd]\nSpeed=fast\n",
       {"ZEMKA.ini:2: RTimeB6: only \"1\" of \"1d5\" is a number",
        "ZEMKA.ini:4: ZM_Crss_num: \"abc\" is not a number: read as 0",
        "ZEMKA.ini:4: ZM_Crss_num: a scale of 0 leaves the crossing markers dark",
        "TOVRIK.ini:2: Speed: \"fast\" is not a number, so the plug-in uses the default 120"},
       {{"RTimeB6", {"1d5", "1", O::File}}, {"Speed", {"fast", "120", O::Replaced}}}},
      {"values the fail-safe rule replaces",
       "[SetSpec]\nDecelerationB7=1\nRTimeEB=-2\n",
       "[SetSpec]\nDeceleration=\nRTime=1e999\n",
       {"ZEMKA.ini:2: DecelerationB7: 1 is not above 1 km/h/s, the curves' margin",
        "ZEMKA.ini:3: RTimeEB: -2 is a negative reaction time",
        "TOVRIK.ini:2: Deceleration: the value is empty, so the plug-in uses the default 3.08",
        "TOVRIK.ini:3: RTime: inf is not a finite number, so the plug-in uses the default 2"},
       {{"DecelerationB7", {"1", "3.6", O::Replaced}},
        {"Deceleration", {"", "3.08", O::Replaced}},
        {"RTime", {"1e999", "2", O::Replaced}}}},
      {"values no train has",
       "[SetSpec]\nDecelerationEB=12\nMaxSpd=0\n[Disp]\nSpd5k=2\n",
       "",
       {"ZEMKA.ini:2: DecelerationEB: 12 km/h/s is more than any train brakes with",
        "ZEMKA.ini:3: MaxSpd: a line speed of 0 km/h",
        "ZEMKA.ini:5: Spd5k: 2 acts as 1 (any value but 0 turns the rounding on): write 0 or 1"},
       {{"Spd5k", {"2", "2", O::File}}}},
      {"display scales that leave a bar dark",
       "[Disp]\nZM_Sec_num=0\nZM_StpSec_num=2000\n",
       "",
       {"ZEMKA.ini:2: ZM_Sec_num: a scale of 0 leaves the distance and section bars dark",
        "ZEMKA.ini:3: ZM_StpSec_num: a scale of 2000 leaves the stop-distance bar dark"},
       {{"ZM_StpSec_num", {"2000", "2000", O::File}}}},
      {"an empty integer and lines that are no key",
       "MaxSpd=90\n[SetSpec]\nRTimeB4\n[Disp\n[Disp]\nZM_Sec_num=\n",
       "",
       {"ZEMKA.ini:1: key \"MaxSpd\" stands before any section: it is not read",
        "ZEMKA.ini:3: key RTimeB4 has no '=': the plug-in takes its default",
        "ZEMKA.ini:4: has '[' but no ']'",
        "ZEMKA.ini:6: ZM_Sec_num: the value is empty: the plug-in takes the default 20"},
       {{"ZM_Sec_num", {"", "20", O::Empty}}, {"RTimeB4", {"4.6", "4.6", O::Missing}}}},
      {"a byte-order mark and text that is not ASCII",
       "\xEF\xBB\xBF[SetSpec]\nMaxSpd=90\n",
       "; H\xC3\xB6"
       "chstgeschwindigkeit\n[MaxSpd]\nSpeed=80\n",
       {"ZEMKA.ini:1: starts with a UTF-8 byte-order mark",
        "TOVRIK.ini:1: holds text that is not ASCII"},
       {{"MaxSpd", {"90", "90", O::File}}, {"Speed", {"80", "80", O::File}}}},
      // A name is shown as the plug-in's reader reads it: in a UTF-16 file
      // every character that is not ASCII becomes '?'.
      {"UTF-16 with a letter that is not ASCII in a key",
       std::string("\xFF\xFE[\0S\0e\0t\0S\0p\0e\0c\0]\0\n\0M\0a\0x\0\xE9\0S\0p\0d\0=\0"
                   "9\0\x35\0\n\0R\0T\0i\0m\0e\0B\0\x34\0=\0\x33\0\n\0",
                   64),
       "",
       {"ZEMKA.ini:1: is saved as UTF-16",
        "ZEMKA.ini:2: unknown key \"Max?Spd\"; did you mean MaxSpd?"},
       {{"RTimeB4", {"3", "3", O::File}}, {"MaxSpd", {"100.0", "100", O::Missing}}}},
      {"a file of random bytes",
       std::string("\x9c\x01\xf3=\xaa[\x07\xfe\x80", 9) + "\x13\xee",
       "",
       {"ZEMKA.ini:1: holds text that is not ASCII", "ZEMKA.ini:1: key "},
       {{"MaxSpd", {"100.0", "100", O::Missing}}}},
  };
}

// Drops the folder, which differs from run to run, and leaves out the line number when it is not
// above 0. The result reads "ZEMKA.ini:3: ..." or "ZEMKA.ini: ...", the form the table uses.
std::string problemText(const SettingsProblem& p) {
  return p.file.filename().string() + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " +
         p.what;
}

TEST(SettingsCommand, EachFolderGivesItsRowsAndProblems) {
  for (const FolderCase& c : folderCases()) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    if (!c.zemka.empty()) dir.write("ZEMKA.ini", c.zemka);
    if (!c.tovrik.empty()) dir.write("TOVRIK.ini", c.tovrik);
    // Both paths are passed even when nothing was written there, which is how the case without
    // files is reached.
    const SettingsReport report =
        inspectSettings(dir.path() / "ZEMKA.ini", dir.path() / "TOVRIK.ini");
    // All problems in one text, so that a failure shows the full list and not just the entry that
    // differs.
    std::string all;
    for (const SettingsProblem& p : report.problems)
      all += problemText(p) + "\n";
    // Has to stop the test here: the loop below indexes the report by the expected count, and a
    // shorter report would be read past its end.
    ASSERT_EQ(report.problems.size(), c.problems.size()) << all;
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(problemText(report.problems[i]).rfind(c.problems[i], 0), 0U)
          << c.problems[i] << "\n"
          << all;
    }
    // One row for each known key, whatever the files hold: 14 numbers and the switch Spd5k.
    ASSERT_EQ(report.rows.size(), 15U);
    for (const auto& [name, want] : c.rows) {
      // A plain reference to the name, because before C++20 a lambda cannot capture a structured
      // binding.
      const std::string& key = name;
      const auto row = std::find_if(report.rows.begin(), report.rows.end(),
                                    [&](const SettingRow& r) { return r.key == key; });
      // An ASSERT, since the lines after it dereference the iterator.
      ASSERT_NE(row, report.rows.end()) << key;
      EXPECT_EQ(row->text, want.text) << key;
      EXPECT_EQ(row->value, want.value) << key;
      EXPECT_EQ(row->origin, want.origin) << key;
    }
    // The command prints the same and its count; problems found are a FAIL.
    const auto result = test::cli({"settings", "--settings-dir", dir.path().string()});
    // Any problem at all gives status 3, even one that leaves the value in use unchanged.
    EXPECT_EQ(result.status, c.problems.empty() ? 0 : 3) << result.out;
    // The singular is used for exactly one problem; none reads "0 problems".
    const std::string count =
        std::to_string(c.problems.size()) + (c.problems.size() == 1 ? " problem\n" : " problems\n");
    // The newline in front ties the number to the start of a line, so that 1 is not found inside
    // 11.
    EXPECT_NE(result.out.find("\n" + count), std::string::npos) << result.out;
  }
}

// Every row's value is the plug-in's own: the same files read into a
// Controller by the settings code give the same figures.
TEST(SettingsCommand, ValuesAreThePluginsOnTheProjectsSettingsCases) {
  // Counted so that an empty folder of cases cannot pass without a single comparison.
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(CABGUARD_SETTINGS_CASES)) {
    ++folders;
    SCOPED_TRACE(entry.path().string());
    const fs::path zemka = entry.path() / "ZEMKA.ini", tovrik = entry.path() / "TOVRIK.ini";
    const SettingsReport report = inspectSettings(zemka, tovrik);
    // A new Controller for each folder, so that no value carries over from the one before.
    Controller c;
    // The rounding switch is not taken from the Controller: readSettings gets it as a separate
    // argument.
    bool spd5k = false;
    const FileProfileSource source(platform::loadRegularFile);
    // A file that is not there is passed as an empty path. The pointers belong to zemka and
    // tovrik, which outlive the call.
    readSettings(c, spd5k, fs::exists(zemka) ? zemka.c_str() : "",
                 fs::exists(tovrik) ? tovrik.c_str() : "", source);
    // Keyed by the names the rows use. The values are held as double so that they can be compared
    // with the number of a row.
    const std::map<std::string, double> plugin = {{"MaxSpd", c.maxSpd},
                                                  {"DecelerationB7", c.decelerationB7},
                                                  {"DecelerationEB", c.decelerationEB},
                                                  {"RTimeB4", c.rTimeB4},
                                                  {"RTimeB5", c.rTimeB5},
                                                  {"RTimeB6", c.rTimeB6},
                                                  {"RTimeB7", c.rTimeB7},
                                                  {"RTimeEB", c.rTimeEB},
                                                  {"ZM_Sec_num", c.secNum},
                                                  {"ZM_StpSec_num", c.stpSecNum},
                                                  {"ZM_Crss_num", c.crssNum},
                                                  {"Speed", c.patternSpeed},
                                                  {"Deceleration", c.patternDeceleration},
                                                  {"RTime", c.patternRTime}};
    for (const SettingRow& r : report.rows) {
      // The plug-in side has just a bool here, so a row with 2 and a row with 1 both have to match
      // true.
      if (r.key == "Spd5k") {
        EXPECT_EQ(r.number != 0.0, spd5k);
      } else {
        // The numbers have to be equal without any tolerance. at() throws for a key the map lacks,
        // so a new setting fails the test until it is added above.
        EXPECT_EQ(r.number, plugin.at(r.key)) << r.key;
      }
    }
  }
  // At least 11 folders must have been read.
  EXPECT_GT(folders, 10);
}

// The commented files shipped with the plug-in read clean, every key at its
// default.
TEST(SettingsCommand, TheShippedFilesHaveNoProblem) {
  const auto result = test::cli({"settings", "--settings-dir", CABGUARD_SHIPPED_SETTINGS});
  EXPECT_EQ(result.status, 0) << result.out;
  const SettingsReport report = inspectSettings(fs::path(CABGUARD_SHIPPED_SETTINGS) / "ZEMKA.ini",
                                                fs::path(CABGUARD_SHIPPED_SETTINGS) / "TOVRIK.ini");
  for (const SettingRow& r : report.rows) {
    // An equal value is not enough, since a missing key shows its default as well. The origin
    // proves that the key is written in the file.
    EXPECT_EQ(r.origin, SettingOrigin::File) << r.key;
    EXPECT_EQ(r.value, r.defaultValue) << r.key;
  }
}

TEST(SettingsCommand, PathsTheFilesAndThePluginCannotUse) {
  test::ScratchDir dir;
  // A folder deeper than the plug-in's 260-byte path buffers take.
  fs::path deep = dir.path();
  // Each round adds 18 characters and a separator until the path has at least 300. Many short
  // names are used because a single name that long would exceed the usual limit for one file name.
  while (deep.string().size() < 300)
    deep /= "a-long-folder-name";
  fs::create_directories(deep);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // command reads it.
  std::ofstream(deep / "ZEMKA.ini") << "[SetSpec]\nMaxSpd=90\n";
  auto result = test::cli({"settings", "--settings-dir", deep.string()});
  // The file exists and its text is fine, so the path alone makes this a problem.
  EXPECT_EQ(result.status, 3) << result.out;
  EXPECT_NE(result.out.find("ZEMKA.ini: lies in a folder whose path"), std::string::npos)
      << result.out;

  // A FIFO is read as missing, and a file named on the command line must be there.
  ASSERT_EQ(mkfifo((dir.path() / "ZEMKA.ini").c_str(), 0600), 0);
  // A plain open for reading would wait on a FIFO until something opens it for writing, so the
  // command has to look at the kind of file first or this call would hang.
  result = test::cli({"settings", "--zemka", (dir.path() / "ZEMKA.ini").string(), "--tovrik",
                      (dir.path() / "nothing.ini").string()});
  // A file named on the command line that is not there gives 2, which wins over the 3 for
  // problems. The FIFO is still reported in the same output.
  EXPECT_EQ(result.status, 2) << result.out;
  EXPECT_NE(result.out.find("nothing.ini: no such settings file"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("ZEMKA.ini: is not a regular file: the plug-in reads it as missing"),
            std::string::npos)
      << result.out;
  // It is there, so it is not called missing.
  EXPECT_NE(result.out.find("ZEMKA.ini: " + (dir.path() / "ZEMKA.ini").string() +
                            ": cannot be read, every key takes its default\n"),
            std::string::npos)
      << result.out;
}

// Three runs of one scenario: without settings files, with one lying beside the scenario, and with
// that same file named by an option.
TEST(SettingsCommand, RunSaysWhichSettingsItUses) {
  test::ScratchDir dir;
  const auto scenario = dir.write("route.json", test::scenarioText());
  auto result = test::cli({"run", scenario.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("  settings: ZEMKA.ini none (defaults), TOVRIK.ini none (defaults)\n"),
            std::string::npos)
      << result.out;

  // One value for each outcome: Speed differs from its default, Deceleration is 0 and gets
  // replaced, and RTime=2.0 equals the default 2 and must not be mentioned.
  const auto tovrik =
      dir.write("TOVRIK.ini", "[MaxSpd]\nSpeed=100\n[SetSpec]\nDeceleration=0\nRTime=2.0\n");
  // The command line is the same as before; the new file is found because it lies in the
  // scenario's folder.
  result = test::cli({"run", scenario.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  for (const std::string& line :
       {std::string("  settings: ZEMKA.ini none (defaults), TOVRIK.ini beside the scenario\n"),
        std::string("    Speed 100 (default 120)\n"),
        std::string("    Deceleration 3.08 (\"0\" is unusable, the default is used)\n")}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
  }
  // Values equal to their defaults are not listed.
  EXPECT_EQ(result.out.find("RTime"), std::string::npos) << result.out;

  // The file is the same one, but since it was named it is shown by its path and not as lying
  // beside the scenario.
  result = test::cli({"run", scenario.string(), "--tovrik", (dir.path() / "TOVRIK.ini").string()});
  EXPECT_NE(result.out.find("TOVRIK.ini " + (dir.path() / "TOVRIK.ini").string() + "\n"),
            std::string::npos)
      << result.out;
}

// The slips an author makes most, beside a scenario: run and validate show
// them where the author looks, each with its file and line, as settings does.
TEST(SettingsCommand, RunAndValidateShowTheSettingsProblems) {
  test::ScratchDir dir;
  // Eight notches, so that the vehicle draws no warning of its own.
  const auto scenario = dir.write("route.json", test::scenarioText(R"("brake_notches": 8, "brake_decelerations": [1, 1, 2, 2, 3, 3, 4, 4],
        "emergency_deceleration": 5, "power_accelerations": [1.5])"));
  const auto zemka = dir.write("ZEMKA.ini", "[SetSpec]\nDecelerationB7=\nDeceleratonEB=4.0\n");
  const auto tovrik = dir.write("TOVRIK.ini", "[SetSpec]\nDeceleration=3,6\n");
  // The output of the settings command is the reference here: run and validate are compared with
  // the lines it prints, so the wording is not repeated in this test.
  const auto settings = test::cli({"settings", "--settings-dir", dir.path().string()});
  std::vector<std::string> lines;
  std::istringstream text(settings.out);
  for (std::string line; std::getline(text, line);) {
    // Keeps the lines that open with the full path of either file and a colon, which are the
    // problem lines, and leaves out the table of keys.
    if (line.rfind(zemka.string() + ":", 0) == 0 || line.rfind(tovrik.string() + ":", 0) == 0)
      lines.push_back(line);
  }
  // A lower bound only, because one slip may give more than one line. The counts expected below
  // come from n.
  ASSERT_GE(lines.size(), 3U) << settings.out;
  const std::string n = std::to_string(lines.size());
  EXPECT_NE(settings.out.find(zemka.string() + ":2: DecelerationB7"), std::string::npos);
  EXPECT_NE(settings.out.find(zemka.string() + ":3: unknown key \"DeceleratonEB\""),
            std::string::npos);
  EXPECT_NE(settings.out.find(tovrik.string() + ":2: Deceleration"), std::string::npos);

  const auto run = test::cli({"run", scenario.string()});
  EXPECT_EQ(run.status, 0) << run.err;  // the verdict is the drive's
  EXPECT_NE(run.out.find("  settings problems: " + n + " (cabguard-sim settings --settings-dir " +
                         dir.path().string() + " shows them with every key)\n"),
            std::string::npos)
      << run.out;
  // run repeats each line in full, indented by four spaces under its heading.
  for (const std::string& line : lines)
    EXPECT_NE(run.out.find("    " + line + "\n"), std::string::npos) << line << run.out;

  // With --quiet the lines give way to one warning on the error output, which carries the count
  // and the command that lists them.
  const auto quiet = test::cli({"run", scenario.string(), "--quiet"});
  EXPECT_NE(quiet.err.find("cabguard-sim: warning: " + n + " settings problems: cabguard-sim settings "
                           "--settings-dir " +
                           dir.path().string() + " lists them\n"),
            std::string::npos)
      << quiet.err;

  const auto validate = test::cli({"validate", scenario.string()});
  // Warnings alone are enough for status 3 here, while run ended with 0 on the same folder.
  EXPECT_EQ(validate.status, 3) << validate.out;
  // The total equals n only as long as the scenario adds no problem of its own.
  EXPECT_NE(validate.out.find("\n" + n + " problems (0 errors, " + n + " warnings)\n"), std::string::npos)
      << validate.out;
  for (const std::string& line : lines) {
    // Puts "warning: " behind the place, so "ZEMKA.ini:3: unknown key" becomes "ZEMKA.ini:3:
    // warning: unknown key". The search is for a colon and a space, which passes over the colon
    // before the line number; the 2 skips both characters.
    const std::string warned = line.substr(0, line.find(": ") + 2) + "warning: " +
                               line.substr(line.find(": ") + 2);
    EXPECT_NE(validate.out.find(warned + "\n"), std::string::npos) << warned << validate.out;
  }
}

}  // namespace
}  // namespace cabguard::sim
