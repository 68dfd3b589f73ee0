/*
 * Tests the results lines from both ends: ArrayWatch's output is compared as text or read back
 * with parseResultsLine, and hand-written lines check what the parser accepts and refuses. Within
 * a test the calls on one ArrayWatch build on each other, since each line lists the changes since
 * the one before.
 */
#include "results_line.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace cabguard::host {
namespace {

// Arrays of the host's full size, one element longer each than the part ArrayWatch looks at.
struct Arrays {
  std::array<std::int32_t, 256> panel{};
  std::array<std::int32_t, 32> sound{};
};

// For checks that need only the kind; the error text is dropped.
ResultsKind parse(const std::string& line, ResultsLine& out) {
  std::string error;
  return parseResultsLine(line, out, error);
}

TEST(ArrayWatch, ListsEverythingFirstThenOnlyChanges) {
  ArrayWatch watch;
  Arrays a;
  a.panel.fill(7);
  a.sound.fill(-1);
  a.panel[255] = 99;  // beyond what the plug-in may write: never looked at
  a.sound[31] = 99;
  char line[kResultsLineMax];

  ResultsLine r;
  // The formatters write no terminator, so the text is always built from line and n.
  std::size_t n = watch.formatHostChanges(a.panel.data(), a.sound.data(), line);
  ASSERT_EQ(parse(std::string(line, n), r), ResultsKind::HostChanges);
  ASSERT_EQ(r.panel.size(), kWatchedPanel);
  ASSERT_EQ(r.sound.size(), kWatchedSound);
  EXPECT_EQ(r.panel.back(), (std::pair<std::size_t, std::int32_t>(254, 7)));
  EXPECT_EQ(r.sound.back(), (std::pair<std::size_t, std::int32_t>(30, -1)));
  EXPECT_EQ(watch.formatHostChanges(a.panel.data(), a.sound.data(), line), 0u);

  // The plug-in's writes show in the results, not again before the next
  // frame; the host's own change shows before it.
  a.panel[3] = std::numeric_limits<std::int32_t>::min();
  a.sound[30] = 2;
  n = watch.formatResults({8, 0, -1, 0}, a.panel.data(), a.sound.data(), line);
  EXPECT_EQ(std::string(line, n), "#= E 8 0 -1 0 | 3=-2147483648 | 30=2");
  ASSERT_EQ(parse(std::string(line, n), r), ResultsKind::Elapse);
  EXPECT_EQ(r.handles.brake, 8);
  EXPECT_EQ(r.handles.reverser, -1);
  // formatResults has stored the plug-in's values, so the host line finds nothing new.
  EXPECT_EQ(watch.formatHostChanges(a.panel.data(), a.sound.data(), line), 0u);
  // With only a sound change the panel list is empty, but its bar stays so that the two lists can
  // be told apart.
  a.sound[0] = 5;
  n = watch.formatHostChanges(a.panel.data(), a.sound.data(), line);
  EXPECT_EQ(std::string(line, n), "#< | 0=5");
  // The host line has already taken 0=5. Unlike that line, a results line is written even when
  // both lists are empty, because it carries the handles.
  n = watch.formatResults({0, 0, 0, 0}, a.panel.data(), a.sound.data(), line);
  EXPECT_EQ(std::string(line, n), "#= E 0 0 0 0 | |");
}

TEST(ArrayWatch, ResultsWithoutALookBeforeStillListEverything) {
  ArrayWatch watch;
  Arrays a;
  char line[kResultsLineMax];
  ResultsLine r;
  // The arrays are all zero, just like the watch's initial copies, so a plain comparison would
  // list nothing; only the first-look rule fills the lists.
  const std::size_t n = watch.formatResults({}, a.panel.data(), a.sound.data(), line);
  ASSERT_EQ(parse(std::string(line, n), r), ResultsKind::Elapse);
  EXPECT_EQ(r.panel.size(), kWatchedPanel);
  EXPECT_EQ(r.sound.size(), kWatchedSound);
}

TEST(ResultsLine, LongestLineFits) {
  ArrayWatch watch;
  Arrays a;
  a.panel.fill(std::numeric_limits<std::int32_t>::min());
  a.sound.fill(std::numeric_limits<std::int32_t>::min());
  // The longest 32-bit value in text, 11 characters, used for every handle and element. Indices
  // below 100 take fewer than the three digits allowed for, so the line ends up under the limit.
  const std::int32_t m = std::numeric_limits<std::int32_t>::min();
  char line[kResultsLineMax];
  EXPECT_LE(watch.formatResults({m, m, m, m}, a.panel.data(), a.sound.data(), line),
            kResultsLineMax);
}

TEST(ResultsLine, ReadsVersionAndRefusesWhatItCannotRead) {
  ResultsLine r;
  // The carriage return must be dropped, or the last token would not read as a number.
  ASSERT_EQ(parse("#= V 131072\r", r), ResultsKind::Version);
  EXPECT_EQ(r.version, 131072);
  // "#==" and "#<>" begin like the two prefixes, but the whole first word has to match.
  for (const char* other : {"# a comment", "#== heading", "Elapse 0 0 0", "", "#<>"}) {
    EXPECT_EQ(parse(other, r), ResultsKind::NotResults) << other;
  }
  for (const char* bad : {
           "#= V",                           // no version
           "#= V 1 2",                       // too much
           "#= E 0 0 0 |",                   // three handles
           "#= E 0 0 0 0 | 1=2",             // no sound list
           "#= E 0 0 0 0 | | |",             // a third list
           "#= E 0 0 0 0 | 3=1 2=1 |",       // falling indices
           "#= E 0 0 0 0 | 3=1 3=2 |",       // an index twice
           "#= E 0 0 0 0 | 255=1 |",         // beyond the panel
           "#= E 0 0 0 0 | | 31=1",          // beyond the sound
           "#= E 0 0 0 0 | x=1 |",           // not a number
           "#= E 0 0 0 0 | 1=0x10 |",        // decimal only
           "#= E 0 0 0 0 | 1=2147483648 |",  // beyond int32
           "#= E 0 0 0 0  | |",              // two blanks
           "#< 1=1",                         // no sound list
           "#= X",
       }) {
    // Fresh for each line, so that a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_EQ(parseResultsLine(bad, r, error), ResultsKind::Malformed) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace cabguard::host
