// The report's data decodes to exactly the frames it was made from, its
// texts cannot break out of the page, and a run writes it where asked.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/protocol.h"
#include "report_decode.h"
#include "report_html.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

using nlohmann::json;
using test::decodeColumn;
using test::decodeSteps;

struct Host {
  std::array<std::int32_t, kPanelSize> panel{};
  std::array<std::int32_t, kSoundSize> sound{};
};

// Frames that exercise the coding: a stand, constant and varying deltas,
// running backwards, lamps and displays that change now and then.
std::vector<FrameRow> sampleRows(Host& host, std::vector<Host>& copies, bool uniform) {
  std::vector<FrameRow> rows;
  double x = 100.0;
  for (int n = 0; n < 400; ++n) {
    FrameRow r;
    r.frame = n;
    r.time = uniform ? static_cast<double>(n) * (1.0 / 60.0) : n * 0.02 + (n % 7) * 0.0013;
    // 36 km/h until frame 199, then a ramp that turns negative at frame 260 (36 - 60 * 0.61 =
    // -0.6) and reaches -24.39 at frame 299. From there the position deltas change sign too.
    const double v = n < 50 ? 0.0 : n < 200 ? 36.0 : n < 300 ? 36.0 - (n - 200) * 0.61 : -3.25;
    // km/h to metres in 1/60 s: 36 gives about 0.167 m per frame. The step stays 1/60 s even when
    // the clock is irregular.
    x += v / 3.6 / 60.0;
    r.position = x;
    r.speed = static_cast<float>(v);
    r.driverBrake = n > 250 ? 3 : 0;
    // brake and driverBrake part at frame 221: 7 against 0, then against 3 from frame 251. power
    // and driverPower differ in frames 220 to 239, so a mix-up of such a pair shows.
    r.brake = n > 220 ? 7 : r.driverBrake;
    r.power = n < 220 ? 2 : 0;
    r.driverPower = n < 240 ? 2 : 0;
    r.reverser = 1;
    host.panel[kPanelPatternApproach] = (n / 17) % 2;
    host.panel[kPanelSectionSpeed] = n < 100 ? -10 : 45 - n / 40;
    host.panel[kPanelDistanceDigits] = n % 10;
    host.panel[kPanelActiveMode] = n < 30 ? 0 : 3;
    host.sound[kSoundSectionBell] = n % 53 == 0 ? 1 : 2;
    host.sound[kSoundEmergencyAlarm] = n > 300 ? 0 : -10000;
    // Copied after the last write to host, because the next frame overwrites it. The caller must
    // have reserved room for all 400 copies: if the vector grew, references to earlier elements
    // would dangle.
    copies.push_back(host);
    r.panel = copies.back().panel;
    r.sound = copies.back().sound;
    rows.push_back(r);
  }
  return rows;
}

TEST(ReportData, DecodesToTheFramesItWasMadeFrom) {
  for (const bool uniform : {true, false}) {
    SCOPED_TRACE(uniform ? "frames at the frame period" : "frames at irregular times");
    Host host;
    std::vector<Host> copies;
    copies.reserve(400);
    ReportData report;
    const std::vector<FrameRow> rows = sampleRows(host, copies, uniform);
    for (const FrameRow& r : rows)
      report.frames.add(r);
    const json j = json::parse(reportJson(report));
    const std::size_t n = rows.size();
    ASSERT_EQ(j["frames"].get<std::size_t>(), n);
    // Only the even clock may be stored as a bare period, from which decodeColumn rebuilds time as
    // i * period.
    EXPECT_EQ(j["time"].contains("period"), uniform);
    const auto t = decodeColumn(j["time"], n);
    const auto x = decodeColumn(j["position"], n);
    const auto v = decodeColumn(j["speed"], n);
    ASSERT_EQ(t.size(), n);
    ASSERT_EQ(x.size(), n);
    ASSERT_EQ(v.size(), n);
    const json& steps = j["steps"];
    const auto brake = decodeSteps(steps["brake"], n);
    const auto driverPower = decodeSteps(steps["driverPower"], n);
    const auto lamp = decodeSteps(steps["p3"], n);
    const auto display = decodeSteps(steps["p74"], n);
    const auto mode = decodeSteps(steps["p254"], n);
    const auto bell = decodeSteps(steps["s6"], n);
    const auto alarm = decodeSteps(steps["s30"], n);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      // The decoder sums whole-number deltas and divides by the scale last, so rounding must not
      // build up: frame 399 is held to the same half microsecond and half millimetre as frame 0.
      EXPECT_NEAR(t[i], rows[i].time, 0.5e-6);
      EXPECT_NEAR(x[i], rows[i].position, 0.5e-3);
      EXPECT_NEAR(v[i], rows[i].speed, 0.5e-3);
      EXPECT_EQ(brake[i], rows[i].brake);
      EXPECT_EQ(driverPower[i], rows[i].driverPower);
      EXPECT_EQ(lamp[i], copies[i].panel[kPanelPatternApproach]);
      EXPECT_EQ(display[i], copies[i].panel[kPanelSectionSpeed]);
      EXPECT_EQ(mode[i], copies[i].panel[kPanelActiveMode]);
      EXPECT_EQ(bell[i], copies[i].sound[kSoundSectionBell]);
      EXPECT_EQ(alarm[i], copies[i].sound[kSoundEmergencyAlarm]);
      // Reads the store directly, with no JSON between. The lamp is entry 1 there although its
      // JSON key is p3, so the two numberings differ.
      EXPECT_EQ(report.frames.panel[1].at(static_cast<std::uint32_t>(i)),
                copies[i].panel[kPanelPatternApproach]);
    }
    // Only changes are kept: the mode changes once.
    EXPECT_EQ(steps["p254"].size(), 4u);
  }
}

TEST(ReportData, AnHourOfDrivingStaysAFewMegabytes) {
  // A steady 90 km/h with a lamp blinking every second: the columns must
  // not grow with what does not change.
  Host host;
  ReportData report;
  for (int n = 0; n < 216001; ++n) {
    FrameRow r;
    r.time = static_cast<double>(n) / 60.0;
    // 0.41667 m per frame is no whole number of millimetres: rounded to 0.417, 0.833 and 1.250 m,
    // the deltas are 417, 416 and 417, so even steady running is not one constant delta.
    r.position = n * 90.0 / 3.6 / 60.0;
    r.speed = 90.0f;
    host.panel[kPanelPatternApproach] = (n / 60) % 2;
    r.panel = host.panel;
    r.sound = host.sound;
    report.frames.add(r);
  }
  const std::string data = reportJson(report);
  EXPECT_LT(data.size(), 3'000'000u);
}

TEST(ReportHtml, TextsStayInsideTheirScriptElement) {
  struct Case {
    std::string text;
    std::string decoded;  // what the page reads back
  };
  // The first four texts must come back unchanged. In the last four, each byte that is not part of
  // valid UTF-8 becomes one U+FFFD (ef bf bd), so the three-byte surrogate gives three of them.
  const Case cases[] = {
      {"</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
      {"<!-- a & b -->", "<!-- a & b -->"},
      {"tab\tquote\"back\\slash\nline\x01", "tab\tquote\"back\\slash\nline\x01"},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x9a\x86", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x9a\x86"},
      {"latin-1 \xe9t\xe9", "latin-1 \xef\xbf\xbdt\xef\xbf\xbd"},
      {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate \xed\xa0\x80", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"cut \xe2\x86", "cut \xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_EQ(json::parse(out).get<std::string>(), c.decoded);
  }
}

TEST(ReportHtml, ThePageCarriesItsLibraryAndData) {
  ReportData report;
  report.title = "S1 </title> & more";
  report.summary = "</script>";
  report.settings = {{"ZEMKA.ini", "/x/ZEMKA.ini", true, {{"Disp", "ZM_Sec_num", "10", "10", 2}}},
                     {"TOVRIK.ini", "", false, {}}};
  const std::string page = reportHtml(report);
  for (const char* marker : {"<!--cabguard:", "/*cabguard:"}) {
    EXPECT_EQ(page.find(marker), std::string::npos) << marker;
  }
  EXPECT_NE(page.find("<title>S1 &lt;/title&gt; &amp; more"), std::string::npos);
  // The charting library, with its licence, is in the page itself.
  EXPECT_NE(page.find("var uPlot="), std::string::npos);
  EXPECT_NE(page.find("Permission is hereby granted"), std::string::npos);
  // Three script elements, and the data parses from the first.
  const std::string open = "<script type=\"application/json\" id=\"run-data\">";
  const std::size_t at = page.find(open);
  ASSERT_NE(at, std::string::npos);
  // The search stops at the first closing tag, and the summary holds one as well. Unescaped, it
  // would cut the slice short and json::parse would throw.
  const std::size_t end = page.find("</script>", at);
  const json j = json::parse(page.substr(at + open.size(), end - at - open.size()));
  EXPECT_EQ(j["summary"], "</script>");
  EXPECT_EQ(j["settings"][0]["settings"][0],
            json::parse(R"({"section": "Disp", "key": "ZM_Sec_num", "text": "10", "value": "10",
                            "line": 2})"));
  EXPECT_EQ(j["settings"][1]["read"], false);
}

TEST(ReportData, DisplayScalesAreReadAsThePluginReadsThem) {
  struct Case {
    std::optional<std::string> zemka;
    std::int32_t sections, stopDistance, crossings;
  };
  // No file gives the defaults 20, 50 and 50. Key and section names match in either case, and
  // spaces around the equals sign are allowed. A key under [Other] does not count, 0x10 reads as
  // 16, and an empty value falls back to the default.
  const Case cases[] = {
      {std::nullopt, 20, 50, 50},
      {std::string("[Disp]\nZM_Sec_num=10\nzm_stpsec_num = 25\n"), 10, 25, 50},
      {std::string("[Other]\nZM_Sec_num=10\n[disp]\nZM_Crss_num=0x10\n"), 20, 50, 16},
      {std::string("[Disp]\nZM_Sec_num=\n"), 20, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zemka.value_or("(none)"));
    test::ScratchDir dir;
    std::optional<std::filesystem::path> file;
    if (c.zemka) file = dir.write("ZEMKA.ini", *c.zemka);
    const DisplayScales s = displayScales(inspectSettings(file, std::nullopt));
    EXPECT_EQ(s.sections, c.sections);
    EXPECT_EQ(s.stopDistance, c.stopDistance);
    EXPECT_EQ(s.crossings, c.crossings);
  }
}

// A settings path may lead anywhere by a link; the page shows the keys the
// plug-in read from it, and nothing else of the file.
TEST(ReportRun, SettingsShowOnlyTheKeysThePluginRead) {
  test::ScratchDir dir;
  const auto scenario = dir.write("s.json", test::scenarioText());
  const auto other =
      dir.write("private.txt", "user password=hunter2\n[Disp]\nZM_Sec_num=10\nsecret=hunter3\n");
  std::filesystem::create_symlink(other, dir.path() / "ZEMKA.ini");
  const auto page = dir.path() / "r.html";
  const test::CliResult r =
      test::cli({"run", scenario.string(), "--zemka", (dir.path() / "ZEMKA.ini").string(),
                 "--report", page.string(), "--quiet"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::ifstream in(page);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text.find("hunter"), std::string::npos);
  const json j = test::reportDataOf(text);
  ASSERT_EQ(j["settings"][0]["read"], true);
  // Without this flag the loop would also pass if the key were absent.
  bool shown = false;
  for (const json& k : j["settings"][0]["settings"]) {
    if (k["key"] != "ZM_Sec_num") continue;
    shown = true;
    EXPECT_EQ(k, json::parse(R"({"section": "Disp", "key": "ZM_Sec_num", "text": "10",
                                 "value": "10", "line": 3})"));
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(j["scales"]["sections"], 10);
}

TEST(ReportRun, ARunWritesItsReportWhereAsked) {
  test::ScratchDir dir;
  const auto scenario = dir.write("s.json", test::scenarioText());
  const test::CliResult byName =
      test::cli({"run", scenario.string(), "--report", (dir.path() / "r.html").string()});
  ASSERT_EQ(byName.status, kExitOk) << byName.err;
  EXPECT_NE(byName.out.find("report: "), std::string::npos);
  // Given only a folder, the run must write s.html there, named like s.json.
  const test::CliResult inFolder =
      test::cli({"run", scenario.string(), "--output-dir", dir.path().string(), "--quiet"});
  ASSERT_EQ(inFolder.status, kExitOk) << inFolder.err;
  for (const char* name : {"r.html", "s.html"}) {
    std::ifstream in(dir.path() / name);
    const std::string page{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(page.find("\"frames\":"), std::string::npos) << name;
    // The signal at stop at 500 m is a permitted speed of 0 from there on.
    EXPECT_NE(page.find("\"permitted\":[[500,"), std::string::npos) << name;
  }
  // The report is an output like the others: never on top of one of them.
  const test::CliResult clash =
      test::cli({"run", scenario.string(), "--trace", (dir.path() / "t").string(), "--report",
                 (dir.path() / "t").string()});
  EXPECT_EQ(clash.status, kExitBadInput);
}

}  // namespace
}  // namespace cabguard::sim
