/*
 * Checks that a settings file written into a log as comment-like lines can be read back unchanged,
 * and that a damaged record is refused. Most tests format a SettingsFileRecord into lines and feed
 * them in order to a SettingsRecordReader, which keeps state from a header to its text lines.
 * Files without text, the version line and the checksum have tests of their own.
 */
#include "settings_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "results_line.h"

namespace cabguard::host {
namespace {

// Size and checksum are computed from the text, so the record agrees with itself and the reader
// accepts it. The folder name holds a space to show that a path is not cut at one.
SettingsFileRecord regular(const std::string& name, const std::string& text) {
  SettingsFileRecord f;
  f.name = name;
  f.path = "/vehicles/my train/" + name;
  f.state = SettingsState::Regular;
  f.size = text.size();
  f.crc32 = crc32(text);
  f.text = text;
  return f;
}

// Reads lines until the reader has a file, returning every file taken.
std::vector<SettingsFileRecord> readBack(const std::vector<std::string>& lines,
                                         std::string& error) {
  SettingsRecordReader reader;
  for (const std::string& line : lines) {
    // An empty result stands for a refusal; the callers' size checks then fail and print the
    // error.
    if (reader.read(line, error) == SettingsLineKind::Malformed) return {};
  }
  return reader.take();
}

TEST(SettingsRecord, ChecksumIsTheZipOne) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32(""), 0u);
  // Passing the checksum of the first part continues it over the next, which is how a file read in
  // pieces gets the same value as one read whole.
  EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
}

// Every text comes back byte for byte, and no line of the record is a call
// or a results line to a reader that knows nothing of settings.
TEST(SettingsRecord, TextComesBackExactlyAndOlderReadersSkipIt) {
  // Covers an empty text, a last line without a break, CR LF, breaks alone, raw bytes, and text
  // that itself looks like log lines. The explicit length 17 is needed because the fifth text
  // holds a zero byte; its literal backslash sequence must not come back as the letter A.
  const std::string texts[] = {
      "",
      "[SetSpec]\nSpeed=80",
      "[SetSpec]\r\nSpeed=80\r\n",
      "\n\n",
      std::string("a\\x41 \x01\x7F\xFF\xEF\xBB\xBF\tb\0c\n", 17),
      "#= E 0 0 0 0 | |\n#< |\nElapse 0 0 0\n",
  };
  for (const std::string& text : texts) {
    const std::vector<std::string> lines = formatSettingsRecord(regular("TOVRIK.ini", text));
    for (const std::string& line : lines) {
      Call call;
      ResultsLine results;
      std::string error;
      EXPECT_EQ(parseCallLine(line, call, error), LineKind::Empty) << line;
      EXPECT_EQ(parseResultsLine(line, results, error), ResultsKind::NotResults) << line;
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    std::string error;
    const std::vector<SettingsFileRecord> back = readBack(lines, error);
    ASSERT_EQ(back.size(), 1u) << error;
    ASSERT_TRUE(back[0].text.has_value());
    EXPECT_EQ(*back[0].text, text);
    EXPECT_EQ(back[0].path, "/vehicles/my train/TOVRIK.ini");
    EXPECT_EQ(back[0].state, SettingsState::Regular);
  }
}

TEST(SettingsRecord, FilesWithoutTextKeepTheirStateSizeAndChecksum) {
  SettingsFileRecord big = regular("ZEMKA.ini", "");
  // Size and checksum are made up: with no text in the record there is nothing to compare them
  // with, so they must come back as written.
  big.size = 70000;
  big.crc32 = 0x12345678;
  big.text.reset();
  SettingsFileRecord linked = big;
  linked.size = 12;
  linked.link = true;
  SettingsFileRecord missing;
  missing.name = "TOVRIK.ini";
  missing.path = "C:\\train\\TOVRIK.ini";
  // The copies of missing differ from it in state alone, so a mix-up of states shows.
  SettingsFileRecord folder = missing;
  folder.state = SettingsState::NotRegular;
  SettingsFileRecord far = missing;
  far.state = SettingsState::Unreachable;
  std::vector<std::string> lines;
  for (const SettingsFileRecord& f : {big, missing, folder, far, linked}) {
    for (const std::string& line : formatSettingsRecord(f))
      lines.push_back(line);
  }
  // Without text a record is its header line only, so five files give five lines.
  ASSERT_EQ(lines.size(), 5u);
  std::string error;
  const std::vector<SettingsFileRecord> back = readBack(lines, error);
  ASSERT_EQ(back.size(), 5u) << error;
  EXPECT_EQ(back[0].size, 70000u);
  EXPECT_EQ(back[0].crc32, 0x12345678u);
  EXPECT_FALSE(back[0].text.has_value());
  EXPECT_EQ(back[1].state, SettingsState::Missing);
  EXPECT_EQ(back[1].path, "C:\\train\\TOVRIK.ini");
  EXPECT_EQ(back[2].state, SettingsState::NotRegular);
  EXPECT_EQ(back[3].state, SettingsState::Unreachable);
  EXPECT_TRUE(back[4].link);
  EXPECT_FALSE(back[4].text.has_value());
  EXPECT_FALSE(back[0].link);
}

TEST(SettingsRecord, DamagedRecordsAreRefusedWithTheReason) {
  const std::vector<std::string> good = formatSettingsRecord(regular("ZEMKA.ini", "a\nb\nc"));
  // A header and one line for each of a, b and c; the cases below damage these by index.
  ASSERT_EQ(good.size(), 4u);
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* reason;
  };
  // In the first case b becomes x, which leaves the number of lines right, so only the comparison
  // with the header can catch it. The two cut cases stop after one of three text lines.
  const Case cases[] = {
      {"a line changed", {good[0], good[1], "#@| x", good[3]}, "does not match"},
      {"cut by a call", {good[0], good[1], "Elapse 0 0 0"}, "cut short"},
      {"cut by a header", {good[0], good[1], good[0]}, "cut short"},
      {"text with no header", {good[1]}, "after no settings header"},
      {"bad escape", {good[0], "#@| \\q", good[2], good[3]}, "not \\xHH"},
      {"another file", {"#@ settings cabguard.dll missing path=x"}, "not ZEMKA.ini"},
      {"unknown state", {"#@ settings ZEMKA.ini gone path=x"}, "unknown state"},
      {"no checksum", {"#@ settings ZEMKA.ini regular size=3 path=x"}, "without its size"},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so that a half-read record cannot affect the next.
    SettingsRecordReader reader;
    std::string error;
    bool refused = false;
    // Once a line is refused the rest are not read, so error keeps the reason of the first
    // refusal.
    for (const std::string& line : c.lines)
      refused = refused || reader.read(line, error) == SettingsLineKind::Malformed;
    EXPECT_TRUE(refused) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(SettingsRecord, VersionLineNamesBothBuilds) {
  SettingsRecordReader reader;
  std::string error;
  EXPECT_EQ(reader.read(formatVersionLine("1.0.0", "1.0.1"), error), SettingsLineKind::Version);
  EXPECT_EQ(reader.pluginVersion(), "1.0.0");
  EXPECT_EQ(reader.recorderVersion(), "1.0.1");
  // An empty plug-in version is written as unknown, so the field is not left blank.
  EXPECT_EQ(formatVersionLine("", "2"), "#@ version plugin=unknown recorder=2");
}

}  // namespace
}  // namespace cabguard::host
