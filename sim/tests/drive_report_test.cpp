// The report of a recorded drive: made from the call log alone, it shows
// what the report of the run that wrote the log shows, and a log it cannot
// read is refused in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "report_decode.h"
#include "settings_record.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

namespace fs = std::filesystem;
using test::json;

// Makes report pages from call logs and checks the data that test::reportDataIn takes out of them.
// The comparisons set two pages side by side: a run's own page against the one made from its log,
// or the page of an altered log against that of the unaltered one. Each test first records or
// picks a log, then calls the report command, then reads the page, with its files in a ScratchDir
// of its own. The refusal cases look instead at the exit status, the message and the absence of a
// page.
const fs::path kExamples = CABGUARD_SIM_EXAMPLES;

// The host's clock counts whole milliseconds; a run's own time does not.
constexpr double kClockStep = 0.5e-3 + 1e-9;

// The length given to the decoder is the document's own frame count, so a column must be read with
// the document it came from.
std::vector<double> column(const json& j, const char* name) {
  return test::decodeColumn(j[name], j["frames"].get<std::size_t>());
}

TEST(DriveReport, ShowsWhatTheReportOfTheRecordedRunShows) {
  for (const char* example : {"section_authority", "pattern_stop", "code_falling"}) {
    SCOPED_TRACE(example);
    test::ScratchDir dir;
    const fs::path folder = kExamples / example;
    const fs::path scenario = folder / (std::string(example) + ".json");
    const fs::path log = dir.path() / "drive.log";
    // One run writes both the log and the page, so the two describe the same drive.
    const test::CliResult run =
        test::cli({"run", scenario.string(), "--quiet", "--record", log.string(), "--report",
                   (dir.path() / "run.html").string()});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // The log lies in the scratch folder, away from the example's settings files. Naming the
    // example's folder here lets the settings comparison below hold.
    const test::CliResult drive =
        test::cli({"report", log.string(), "--settings-dir", folder.string(), "--output",
                   (dir.path() / "drive.html").string()});
    ASSERT_EQ(drive.status, kExitOk) << drive.err;
    EXPECT_NE(drive.out.find("report: "), std::string::npos);

    const json r = test::reportDataIn(dir.path() / "run.html");
    const json d = test::reportDataIn(dir.path() / "drive.html");
    // Has to hold before anything else is compared: n is taken from the run alone and then used to
    // index the columns of both documents.
    ASSERT_EQ(d["frames"], r["frames"]);
    const std::size_t n = r["frames"].get<std::size_t>();
    // Keeps the frame by frame comparisons from passing on a drive of next to no frames.
    ASSERT_GT(n, 100u);
    EXPECT_EQ(d["recorded"], true);
    // Null and not false: a log carries no expectations to judge, so the drive has neither passed
    // nor failed.
    EXPECT_TRUE(d["passed"].is_null());
    EXPECT_TRUE(d["verdict"].empty());
    EXPECT_TRUE(d["signals"].empty());
    // The run recorded what it got, and this build gives the same.
    ASSERT_EQ(d["remarks"].size(), 1u);
    EXPECT_NE(d["remarks"][0].get<std::string>().find("agrees with what the simulator got in all " +
                                                      std::to_string(n) + " recorded frames"),
              std::string::npos)
        << d["remarks"][0];
    EXPECT_EQ(d["brakeNotches"], r["brakeNotches"]);
    EXPECT_EQ(d["settings"], r["settings"]);
    EXPECT_EQ(d["scales"], r["scales"]);
    EXPECT_NEAR(d["framePeriod"].get<double>(), r["framePeriod"].get<double>(), 1e-6);

    // Positions and speeds are the very values the host passed; every notch,
    // lamp, display and sound the same in every frame.
    EXPECT_EQ(column(d, "position"), column(r, "position"));
    EXPECT_EQ(column(d, "speed"), column(r, "speed"));
    EXPECT_EQ(d["steps"], r["steps"]);
    // Times are the one column compared with a tolerance. A frame at 16.667 ms, for example, is
    // logged as 17 ms and is 0.333 ms off, within the half millisecond that rounding can cost.
    const auto dt = column(d, "time");
    const auto rt = column(r, "time");
    ASSERT_EQ(dt.size(), n);
    for (std::size_t i = 0; i < n; ++i)
      ASSERT_NEAR(dt[i], rt[i], kClockStep) << "frame " << i;

    // The sizes are asserted first because the loop indexes both arrays by the run's count.
    ASSERT_EQ(d["interventions"].size(), r["interventions"].size());
    for (std::size_t i = 0; i < r["interventions"].size(); ++i) {
      const json& a = d["interventions"][i];
      const json& b = r["interventions"][i];
      EXPECT_EQ(a["position"], b["position"]);
      EXPECT_EQ(a["endPosition"], b["endPosition"]);
      EXPECT_EQ(a["notches"], b["notches"]);
      EXPECT_EQ(a["cause"], b["cause"]);
      EXPECT_NEAR(a["time"].get<double>(), b["time"].get<double>(), kClockStep);
    }

    // A beacon stands where the train was in the frame the plug-in got it:
    // at or just beyond the beacon, within that frame's run.
    const json& dc = d["calls"];
    const json& rc = r["calls"];
    ASSERT_EQ(dc.size(), rc.size());
    for (std::size_t i = 0; i < rc.size(); ++i) {
      SCOPED_TRACE("route call " + std::to_string(i));
      EXPECT_NEAR(dc[i]["time"].get<double>(), rc[i]["time"].get<double>(), kClockStep);
      // An entry without a type is a signal change and has no beacon fields, so only its time and
      // signal are compared.
      if (!rc[i].contains("type")) {
        EXPECT_EQ(dc[i]["signal"], rc[i]["signal"]);
        continue;
      }
      for (const char* k : {"type", "aspect", "distance", "data", "text"})
        EXPECT_EQ(dc[i][k], rc[i][k]) << k;
      const double at = dc[i]["position"].get<double>();
      const double beacon = rc[i]["position"].get<double>();
      EXPECT_GE(at, beacon);
      // The bound is the way covered in one frame of 1/60 s at 120 km/h: 120 / 3.6 / 60 = 0.556 m.
      // A beacon at 100 m may thus be shown from 100 m up to just under 100.556 m. An example
      // driven faster than that would need a larger bound.
      EXPECT_LT(at - beacon, 120.0 / 3.6 / 60.0);
    }
    // The limits the beacons announce, shifted by no more than that; the
    // signals at stop are the scenario's alone.
    json announced = json::array();
    for (const json& l : r["permitted"]) {
      bool atSignal = false;
      for (const json& sig : r["signals"])
        atSignal = atSignal || sig["position"] == l[0];
      // Drops each limit that starts exactly at a signal's position, since the log's page has no
      // signals to draw it from. A beacon's limit starting at the very same position would be
      // dropped too, and the size check below would then fail.
      if (!atSignal) announced.push_back(l);
    }
    ASSERT_EQ(d["permitted"].size(), announced.size());
    for (std::size_t i = 0; i < announced.size(); ++i) {
      const json& a = d["permitted"][i];
      const json& b = announced[i];
      // The limit itself must match exactly; only the two positions before it may move with the
      // frame in which the beacon was received.
      EXPECT_EQ(a[2], b[2]);
      EXPECT_NEAR(a[0].get<double>(), b[0].get<double>(), 120.0 / 3.6 / 60.0);
      EXPECT_NEAR(a[1].get<double>(), b[1].get<double>(), 120.0 / 3.6 / 60.0);
    }
  }
}

TEST(DriveReport, DrawsTheReplayersLogsFrameForFrame) {
  for (const char* name : {"section", "code"}) {
    SCOPED_TRACE(name);
    test::ScratchDir dir;
    const fs::path log = fs::path(CABGUARD_REPLAY_LOGS) / name / "call.log";
    const fs::path page = dir.path() / "page.html";
    // No --settings-dir is given, so the settings have to be found in the log's own folder, which
    // the last check of this loop confirms.
    const test::CliResult result =
        test::cli({"report", log.string(), "--output", page.string(), "--quiet"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "");
    std::ifstream in(log);
    std::size_t elapses = 0;
    for (std::string line; std::getline(in, line);)
      elapses += line.rfind("Elapse ", 0) == 0;
    const json j = test::reportDataIn(page);
    // Each line that begins with "Elapse " is one frame. The prefix is matched at position 0 only,
    // so the word further along a line does not count.
    EXPECT_EQ(j["frames"].get<std::size_t>(), elapses);
    EXPECT_NE(j["remarks"][0].get<std::string>().find("records no results"), std::string::npos);
    // The settings beside the log are the ones the replay used.
    EXPECT_EQ(j["settings"][0]["path"], (log.parent_path() / "ZEMKA.ini").string());
  }
}

TEST(DriveReport, ShowsWhatTheSimulatorGotAndWhereTheReplayDiffers) {
  test::ScratchDir dir;
  const fs::path folder = kExamples / "section_authority";
  const fs::path recorded = dir.path() / "recorded.log";
  // The recording is made once and then used twice: unaltered as the reference, and copied with
  // one character changed.
  ASSERT_EQ(test::cli({"run", (folder / "section_authority.json").string(), "--quiet", "--record",
                       recorded.string()})
                .status,
            kExitOk);
  // The simulator got the emergency notch in one frame, where this build
  // gives notch 4: the page shows the emergency notch there, and says where.
  std::ifstream in(recorded);
  std::string text;
  long line = 0;
  long changedLine = 0;
  std::size_t frame = 0;
  std::size_t changedFrame = 0;
  for (std::string l; std::getline(in, l);) {
    ++line;
    if (l.rfind("Elapse ", 0) == 0) ++frame;
    // Takes the first results line after frame 2000 that shows brake notch 4. The notch is the
    // character at index 5, after "#= E ", so replacing that one character turns 4 into 9 and
    // leaves the rest of the line alone.
    if (changedLine == 0 && l.rfind("#= E 4 0 ", 0) == 0 && frame > 2000) {
      l.replace(5, 1, "9");
      changedLine = line - 1;  // the Elapse's
      // frame counts from 1 while the decoded steps are indexed from 0.
      changedFrame = frame - 1;
    }
    // Every line is copied, changed or not, so line numbers in drive.log equal those in
    // recorded.log.
    text += l + "\n";
  }
  // Without this, a recording with no matching line would go on unaltered to the comparisons
  // below.
  ASSERT_GT(changedLine, 0);
  const fs::path log = dir.write("drive.log", text);
  // With no --output the page lands beside the log as recorded.html, which is read below.
  ASSERT_EQ(
      test::cli({"report", recorded.string(), "--settings-dir", folder.string(), "--quiet"}).status,
      kExitOk);
  const test::CliResult drive =
      test::cli({"report", log.string(), "--settings-dir", folder.string(), "--output",
                 (dir.path() / "drive.html").string()});
  ASSERT_EQ(drive.status, kExitOk) << drive.err;
  const json d = test::reportDataIn(dir.path() / "drive.html");
  const json plain = test::reportDataIn(dir.path() / "recorded.html");
  const std::size_t n = d["frames"].get<std::size_t>();
  // The brake is stored as steps; decoding both to n values gives one notch per frame to compare.
  const auto brake = test::decodeSteps(d["steps"]["brake"], n);
  const auto replayed = test::decodeSteps(plain["steps"]["brake"], n);
  for (std::size_t i = 0; i < n; ++i)
    ASSERT_EQ(brake[i], i == changedFrame ? 9 : replayed[i]) << "frame " << i;
  const std::string says = "differs in 1 of " + std::to_string(n) + " recorded frames, first at ";
  const std::string where =
      "(" + log.string() + ":" + std::to_string(changedLine) + "): brake recorded 9, replayed 4";
  const std::string remark = d["remarks"][0].get<std::string>();
  EXPECT_NE(remark.find(says), std::string::npos) << remark;
  EXPECT_NE(remark.find(where), std::string::npos) << remark;
  // The place is printed as well as written into the page, which is why this call leaves out
  // --quiet.
  EXPECT_NE(drive.out.find(where), std::string::npos) << drive.out;
}

// The data of drive k (from 1) in a page of several drives.
json driveData(const fs::path& page, int k) {
  std::ifstream in(page, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string open =
      "<script type=\"application/json\" id=\"drive-data-" + std::to_string(k) + "\">";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return json();
  const std::size_t end = text.find("</script>", at);
  return json::parse(text.substr(at + open.size(), end - at - open.size()));
}

std::string settingText(const json& page, const char* file, const char* key) {
  for (const json& f : page["settings"]) {
    if (f["name"] != file) continue;
    for (const json& s : f["settings"]) {
      if (s["key"] == key) return s["text"].get<std::string>();
    }
  }
  return "(none)";
}

// A log of three runs, each from its own Initialize with its own TOVRIK.ini
// recorded before it: three drives, each replayed and shown with its own
// settings, unless other files are given.
TEST(DriveReport, ALogWithThreeInitializeCallsIsThreeDrivesEachWithItsSettings) {
  std::ifstream in(fs::path(CABGUARD_REPLAY_LOGS) / "pattern" / "call.log");
  std::string head;
  std::string body;
  std::size_t frames = 0;
  bool after = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Initialize", 0) == 0) {
      after = true;
      continue;
    }
    (after ? body : head) += line + "\n";
    frames += after && line.rfind("Elapse ", 0) == 0;
  }
  ASSERT_GT(frames, 10u);
  const char* speeds[] = {"60", "85", "110"};
  std::string text = head;
  for (const char* speed : speeds) {
    host::SettingsFileRecord zemka;
    zemka.name = "ZEMKA.ini";
    zemka.path = "C:\\train\\ZEMKA.ini";
    host::SettingsFileRecord tovrik = zemka;
    tovrik.name = "TOVRIK.ini";
    tovrik.path = "C:\\train\\TOVRIK.ini";
    tovrik.state = host::SettingsState::Regular;
    tovrik.text = std::string("[MaxSpd]\r\nSpeed=") + speed + "\r\n";
    tovrik.size = tovrik.text->size();
    tovrik.crc32 = host::crc32(*tovrik.text);
    for (const host::SettingsFileRecord& f : {zemka, tovrik}) {
      for (const std::string& line : host::formatSettingsRecord(f))
        text += line + "\n";
    }
    text += "Initialize 0\n" + body;
  }
  test::ScratchDir dir;
  const fs::path log = dir.write("drives.log", text);
  // Settings beside the log that the recorded ones stand in for.
  dir.write("TOVRIK.ini", "[MaxSpd]\nSpeed=30\n");
  const fs::path page = dir.path() / "drives.html";
  const test::CliResult result = test::cli({"report", log.string(), "--output", page.string()});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(result.out.find("drive " + std::to_string(k) + " of 3 (from " + log.string()),
              std::string::npos)
        << result.out;
    const json d = driveData(page, k);
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(d["frames"].get<std::size_t>(), frames);
    EXPECT_EQ(settingText(d, "TOVRIK.ini", "Speed"), speeds[k - 1]);
    EXPECT_NE(d["title"].get<std::string>().find(", drive " + std::to_string(k) + " of 3"),
              std::string::npos);
  }
  EXPECT_NE(result.out.find("settings: as the log recorded them at each of its 3 Initialize"),
            std::string::npos)
      << result.out;
  // The page opens on the first drive and offers all three.
  EXPECT_EQ(settingText(test::reportDataIn(page), "TOVRIK.ini", "Speed"), "60");
  std::ifstream shown(page);
  const std::string html(std::istreambuf_iterator<char>(shown), {});
  EXPECT_NE(html.find("<select id=\"drive\"><option value=\"1\">"), std::string::npos);
  EXPECT_NE(html.find("<option value=\"3\">"), std::string::npos);

  // Files given instead are used for every drive, and said to be.
  const test::CliResult other = test::cli(
      {"report", log.string(), "--settings-dir", dir.path().string(), "--output", page.string()});
  ASSERT_EQ(other.status, kExitOk) << other.err;
  EXPECT_EQ(settingText(driveData(page, 2), "TOVRIK.ini", "Speed"), "30");
  EXPECT_NE(other.out.find("not the ones the log records"), std::string::npos) << other.out;
}

TEST(DriveReport, ALogItCannotDrawIsRefusedInOneLine) {
  test::ScratchDir dir;
  const fs::path out = dir.path() / "out.html";
  const std::string head = "Load\nSetVehicleSpec 8 4 0 0 0\nInitialize 0\n";
  struct Case {
    std::string name;
    std::string text;  // none: the file is not written
    std::vector<std::string> extra;
    std::string says;
  };
  const Case cases[] = {
      {"missing.log", "", {}, "missing.log: no such call log"},
      {"bad.log", head + "Elapse 0 0 0\nElapse 1 2\n", {}, "bad.log:5: Elapse takes 3 or 9"},
      {"unknown.log", head + "Elaps 0 0 0\n", {}, "unknown.log:4: unknown call 'Elaps'"},
      {"empty.log", head + "# nothing driven\n", {}, "empty.log: no Elapse call"},
      {"results.log", head + "Elapse 0 0 0\n#= E 0 0 1\n", {}, "results.log:5: results line"},
      {"stray.log",
       head + "Elapse 0 0 0\nSetBrake 1\n#= E 0 0 1 0 | |\n",
       {},
       "stray.log:6: an Elapse results line after no Elapse"},
      {"nolib.log",
       head + "Elapse 0 0 0\n",
       {"--library", "/nonexistent/lib.so"},
       "/nonexistent/lib.so: no such plug-in library"},
      {"nodir.log",
       head + "Elapse 0 0 0\n",
       {"--settings-dir", "/nonexistent"},
       "/nonexistent: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = dir.path() / c.name;
    if (!c.text.empty()) dir.write(c.name, c.text);
    std::vector<std::string> args{"report", log.string(), "--output", out.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const test::CliResult result = test::cli(args);
    EXPECT_EQ(result.status, kExitBadInput);
    EXPECT_EQ(result.err.find("cabguard-sim: "), 0u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    // One newline together with the prefix at position 0 means the whole of err is that single
    // message.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // All cases share this path, so checking after each one shows which case left a page.
    EXPECT_FALSE(fs::exists(out));
  }
  // A folder is not a log, and the report never lands on its own log.
  const fs::path log = dir.write("drive.log", head + "Elapse 0 0 0\n");
  EXPECT_EQ(test::cli({"report", dir.path().string(), "--output", out.string()}).status,
            kExitBadInput);
  EXPECT_EQ(test::cli({"report", log.string(), "--output", log.string()}).status, kExitBadInput);
  // Without --output the page goes beside the log, named after it.
  const test::CliResult beside = test::cli({"report", log.string(), "--quiet"});
  ASSERT_EQ(beside.status, kExitOk) << beside.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "drive.html"));
}

}  // namespace
}  // namespace cabguard::sim
