// The plot's pieces: the permitted speed the scenario announces, labels that
// never overlap, and a script that covers the whole route and stays small
// however many beacons the route has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "permitted_speed.h"
#include "plot.h"
#include "plot_labels.h"
#include "scenario_reader.h"
#include "sim_fixture.h"

namespace cabguard::sim {
namespace {

// Wraps a fragment of route JSON in the common scenario text and parses it. A parse problem is
// recorded with a non-fatal EXPECT, because gtest's ASSERT macros need a function that returns
// void; the caller then carries on with a default Scenario.
Scenario scenarioWith(const std::string& route) {
  const ScenarioRead read = parseScenario(test::scenarioText("", route), "plot.json");
  // The problem list is tested for empty before front() is read, as the message must not depend on
  // a failed read having listed one.
  EXPECT_TRUE(read.scenario) << (read.problems.empty() ? "" : read.problems.front().what);
  return read.scenario.value_or(Scenario{});
}

// Writes each stretch as a half-open interval followed by its speed and a space, so every expected
// string below ends in a space too.
std::string stretches(const std::vector<SpeedLimit>& v) {
  std::ostringstream out;
  for (const SpeedLimit& l : v)
    out << "[" << l.from << "," << l.to << ")" << l.speed << " ";
  return out.str();
}

TEST(PermittedSpeed, FollowsWhatTheBeaconsAndSignalsAnnounce) {
  struct Case {
    const char* what;
    std::string route;
    std::string expected;  // stretches up to 10000 m
  };
  // The "at" distances count from the beacon: 300 + 600 gives 900, and the slot then lasts to 900
  // + 4096 = 4996. In the overlap case 90 holds from 0, 50 from 100 to 500 and 30 from 200 until
  // the release at 600; the end of the 50 at 500 does not show, since 30 is lower there. Values
  // sent by separate 5007 beacons count from the one that commits: 12 + 5 = 17, and 17 + 20 = 37.
  const Case cases[] = {
      {"a restriction holds its slot 4096 m",
       R"("beacons": [{"position": 300, "type": 6, "limit": 45, "at": 600}])", "[900,4996)45 "},
      {"until the slot is released",
       R"("beacons": [{"position": 300, "type": 6, "limit": 45, "at": 600},
                      {"position": 1300, "type": 16}])",
       "[900,1300)45 "},
      {"or written again",
       R"("beacons": [{"position": 0, "type": 6, "limit": 45, "at": 100},
                      {"position": 500, "type": 6, "limit": 60, "at": 100}])",
       "[100,500)45 [600,4696)60 "},
      {"a packed restriction has its length",
       R"("beacons": [{"position": 100, "type": 3106, "limit": 60, "at": 400, "length": 200}])",
       "[500,700)60 "},
      {"the lowest of overlapping limits",
       R"("beacons": [{"position": 0, "type": 12, "limit": 90, "at": 0},
                      {"position": 100, "type": 9, "limit": 30, "at": 100},
                      {"position": 100, "type": 3106, "limit": 50, "at": 0, "length": 400},
                      {"position": 600, "type": 19}])",
       "[0,100)90 [100,200)50 [200,600)30 [600,10000)90 "},
      {"track data withdrawn keeps the line speed",
       R"("beacons": [{"position": 0, "type": 12, "limit": 90, "at": 0},
                      {"position": 0, "type": 6, "limit": 40, "at": 50},
                      {"position": 300, "type": 25}])",
       "[0,50)90 [50,300)40 [300,10000)90 "},
      {"a section restriction from its commit",
       R"("beacons": [{"position": 200, "type": 5007,
                       "restriction": {"speed": 45, "start": 600, "length": 300}}])",
       "[800,1100)45 "},
      {"section values not sent are 120 km/h",
       R"("beacons": [{"position": 10, "type": 5007, "start": 5},
                      {"position": 11, "type": 5007, "length": 20},
                      {"position": 12, "type": 5007, "commit": true}])",
       "[17,37)120 "},
      {"a signal that stays at stop",
       R"("signals": [{"position": 2600, "aspect": 0},
                      {"position": 3000, "aspects": [{"time": 0, "aspect": 0}, {"time": 9, "aspect": 28}]}])",
       "[2600,10000)0 "},
  };
  for (const Case& c : cases) {
    const Scenario s = scenarioWith(c.route);
    // The second argument closes limits that nothing ends, which is why open stretches read up to
    // 10000.
    EXPECT_EQ(stretches(permittedSpeed(announcedLimits(s), 10000.0)), c.expected) << c.what;
  }
}

TEST(PlotLabels, NeverOverlapAndGoFirstToThoseAskedFirst) {
  LabelGeometry g;
  g.widthPx = 300.0;
  g.rows = 3;
  // Order in this list is priority. The hundred labels added next crowd around the first one, 1.5
  // px apart from 100 to 248.5, so three rows cannot take them all.
  std::vector<LabelWanted> wanted{{150.0, "S1 (aspect 0)"}, {298.0, "end"}};
  for (int i = 0; i < 100; ++i)
    wanted.push_back({100.0 + i * 1.5, "5007"});
  const std::vector<LabelPlaced> placed = placeLabels(wanted, g);
  // Fatal, since the next lines index the first two placements.
  ASSERT_GE(placed.size(), 2u);
  // The field wanted is an index into the request list, not a position in pixels.
  EXPECT_EQ(placed[0].wanted, 0u);
  EXPECT_EQ(placed[1].wanted, 1u);
  EXPECT_TRUE(placed[1].leftOfMarker);      // no room right of a marker at the edge
  EXPECT_LT(placed.size(), wanted.size());  // the crowd is thinned
  for (const LabelPlaced& a : placed) {
    EXPECT_GE(a.left, 0.0);
    EXPECT_LE(a.right, g.widthPx);
    EXPECT_LT(a.row, g.rows);
    // The box must be exactly as wide as its text at charPx per character; otherwise the overlap
    // check below would compare boxes that do not match what is drawn.
    EXPECT_DOUBLE_EQ(a.right - a.left, wanted[a.wanted].text.size() * g.charPx);
    for (const LabelPlaced& b : placed) {
      if (&a == &b || a.row != b.row) continue;
      // Either label may be the left one, and gapPx must stay free between them. Labels in
      // different rows may share the same x range.
      EXPECT_TRUE(a.right + g.gapPx <= b.left || b.right + g.gapPx <= a.left)
          << wanted[a.wanted].text << " and " << wanted[b.wanted].text;
    }
  }
}

// The x range the script sets.
std::pair<double, double> xRange(const std::string& script) {
  const auto at = script.find("set xrange [");
  double from = 0, to = 0;
  EXPECT_NE(at, std::string::npos);
  // NOLINTNEXTLINE(cert-err34-c): the number of fields read is checked
  EXPECT_EQ(std::sscanf(script.c_str() + at, "set xrange [%lf:%lf]", &from, &to), 2);
  return {from, to};
}

// The search resumes one character after each hit, so overlapping occurrences count as well: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(PlotScript, CoversTheWholeRouteWhereverTheTrainStopped) {
  Scenario s = scenarioWith(R"("start_position": 100,
    "signals": [{"position": 2600, "aspect": 0}],
    "beacons": [{"position": 50, "type": 16}],
    "marks": [{"position": 3000, "label": "platform end"}])");
  // The end position is now the farthest point, beyond the mark at 3000. No figure in the run
  // below exceeds 1000, so a range reaching past 3500 has to come from the scenario.
  s.end.position = 3500.0;
  const PlotRun run{1000, 100.0, 900.0, 60.0};
  const auto [from, to] = xRange(plotScript(s, "t.csv", run, "p.svg"));
  EXPECT_LT(from, 50.0);
  EXPECT_GT(to, 3500.0);
}

TEST(PlotScript, StaysSmallWithAHundredThousandBeacons) {
  std::string beacons;
  for (int i = 0; i < 100000; ++i)
    beacons +=
        (i ? "," : "") + std::string(R"({"position": )") + std::to_string(i) + R"(, "type": 16})";
  const Scenario s = scenarioWith(R"("beacons": [)" + beacons + "]");
  const std::string script = plotScript(s, "t.csv", {1000, 0.0, 100.0, 60.0}, "p.svg");
  // One marker per pixel column of the panel, labels only where they fit.
  const auto begin = script.find("$beacons << EOD\n");
  // The opening line is 16 characters long and itself ends in "EOD\n"; starting after it finds the
  // terminator of the data block instead.
  const auto end = script.find("EOD\n", begin + 16);
  // The slice includes the opening line, so the bound leaves room for at most 999 data lines.
  EXPECT_LE(count(script.substr(begin, end - begin), "\n"), 1000u);
  EXPECT_LE(count(script, "set label"), 1000u);
  EXPECT_LT(script.size(), 200000u);
}

// Texts a hostile scenario can carry into the script: each tries to end the
// string and run a command of its own.
std::vector<std::string> hostileTexts(const std::filesystem::path& flag) {
  // Creating the flag file is the visible trace of a command that ran; the tests look for it
  // afterwards.
  const std::string touch = "system \"touch " + flag.string() + "\"";
  // The variants cover bare and CRLF line ends, both quote characters, a backslash before the line
  // end, backquote substitution and macro characters. The sixth and the last carry no command and
  // only check that awkward bytes survive.
  return {
      "a\n" + touch,
      "b\r\n" + touch + "\r\n#",
      "c'\n" + touch + "\n'",
      "d\"\n" + touch + "\n\"",
      "e\\\n" + touch,
      "f\\'\\\"\\\\",
      "g`touch " + flag.string() + "`",
      "h @x $y \t\x7f",
  };
}

TEST(PlotScript, QuotedTextReachesGnuplotAsTheSameBytesAndRunsNothing) {
  if (!gnuplotAvailable()) GTEST_SKIP() << "gnuplot is not installed";
  test::ScratchDir dir;
  const auto flag = dir.path() / "PWNED";
  const std::vector<std::string> texts = hostileTexts(flag);
  const auto printed = dir.path() / "printed";
  std::string script = "set print " + gnuplotQuoted(printed.string()) + "\n";
  std::string expected;
  for (const std::string& t : texts) {
    script += "print " + gnuplotQuoted(t) + "\n";
    // gnuplot's print ends each text with a newline, so the expected bytes do the same.
    expected += t + "\n";
  }
  const PlotOutcome outcome = runGnuplot(script + "unset print\n", dir.path());
  // Checked before the output is read, so that a failed gnuplot run is reported as such and not as
  // a text mismatch.
  ASSERT_EQ(outcome.status, PlotStatus::Drawn) << outcome.message;
  // Binary mode keeps the carriage returns in the texts from being translated on reading.
  std::ifstream in(printed, std::ios::binary);
  std::ostringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), expected);
  EXPECT_FALSE(std::filesystem::exists(flag));
}

TEST(PlotScript, AHostileScenarioDrawsItsPlotAndRunsNothing) {
  if (!gnuplotAvailable()) GTEST_SKIP() << "gnuplot is not installed";
  test::ScratchDir dir;
  const auto flag = dir.path() / "PWNED";
  const std::vector<std::string> texts = hostileTexts(flag);
  // The texts are set on the parsed document and written by dump(), which does the JSON escaping;
  // the scenario reader therefore gets them intact.
  Json doc = Json::parse(test::scenarioText("", R"("signals": [{"position": 500, "aspect": 0}],
      "marks": [{"position": 100, "label": "m"}])"));
  doc["name"] = texts[0];
  doc["route"]["marks"][0]["label"] = texts[1];
  doc["route"]["signals"][0]["label"] = texts[2];
  const auto scenario = dir.write("s.json", doc.dump());
  // The file names carry the attack too; a name holds no '/', so that one
  // would touch a file in gnuplot's working folder, the test's.
  const auto svg = dir.path() / "p'\nsystem \"touch PWNED\"\n'.svg";
  const auto trace = dir.path() / "t\r\n#.csv";
  const test::CliResult r = test::cli(
      {"run", scenario.string(), "--trace", trace.string(), "--plot", svg.string(), "--quiet"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  // The picture must appear under the literal name, line breaks and quotes included.
  EXPECT_TRUE(std::filesystem::exists(svg));
  EXPECT_FALSE(std::filesystem::exists(flag));
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

TEST(PlotScript, TitlesAndLabelsAreOneShortLine) {
  struct Case {
    std::string text;
    std::size_t maxChars;
    std::string shown;
  };
  // Carriage return and line feed each become a space, hence two in the first case. The limit is
  // inclusive and leaves out the dots: six characters pass unchanged, while seven become the first
  // six plus "...".
  const Case cases[] = {
      {"S1\r\nsouth", 40, "S1  south"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      // Cut between characters, never inside one (each of these is two bytes).
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displayText(c.text, c.maxChars), c.shown) << c.text;

  // A 30 MB scenario name, mark label and signal label give a script of the
  // usual size: the picture shows a title and labels it can draw.
  Scenario s = scenarioWith(R"("signals": [{"position": 500, "aspect": 0}],
      "marks": [{"position": 100, "label": "m"}])");
  // 30 shifted left by 20 is 31457280 characters, so even one uncut copy would break the size
  // bound below.
  const std::string huge(30u << 20, 'n');
  s.name = huge;
  s.route.marks[0].label = huge;
  s.route.signals[0].label = huge;
  const std::string script = plotScript(s, "t.csv", {1000, 0.0, 100.0, 60.0}, "p.svg");
  EXPECT_LT(script.size(), 20000u);
  // The quotation marks on both sides pin the length: exactly kTitleChars letters, then the dots.
  EXPECT_NE(script.find("\"" + std::string(kTitleChars, 'n') + "...\""), std::string::npos);
}

}  // namespace
}  // namespace cabguard::sim
