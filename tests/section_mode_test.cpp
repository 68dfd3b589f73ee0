// Section-mode supervision: the seven curves, the entry choice, passed
// restrictions, direction faults, the low-speed key, the standstill hold and
// the speed display, run on the section update of one channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/curve.h"
#include "patterns/section_curves.h"
#include "rig.h"
#include "section_fixture.h"

namespace cabguard::test {
namespace {

TEST(SectionCurves, FiguresOfARestrictionAheadWithDefaultSettings) {
  // 45 km/h restriction 500 m ahead, margin 20, at 80 km/h.
  Rig rig;
  const SectionCurves k = sectionCurves(rig.c(), 45.0, 500.0, 20.0, 80.0);
  const struct {
    const char* name;
    double got;
    double expected;
  } rows[] = {{"emergency", k.eb, 106.2},  {"notch 7", k.b7, 100.4}, {"notch 6", k.b6, 98.3},
              {"notch 5", k.b5, 97.3},     {"notch 4", k.b4, 94.9},  {"notch 1", k.b1, 92.7},
              {"warning", k.warning, 90.4}};
  for (const auto& r : rows)
    EXPECT_NEAR(r.got, r.expected, 0.05) << r.name;
}

TEST(SectionCurves, WithinTheMarginTheTargetItselfWithABand) {
  Rig rig;
  // D - M - 5 = -1.
  const SectionCurves k = sectionCurves(rig.c(), 30.0, 24.0, 20.0, 50.0);
  EXPECT_EQ(k.eb, 35.0);
  for (double v : {k.b7, k.b6, k.b5, k.b4, k.b1})
    EXPECT_EQ(v, 30.0);
  EXPECT_EQ(k.warning, 25.0);
}

// One armed channel with the far entries of armSection.
struct SectionUpdate : ::testing::Test {
  Rig rig;
  Controller& c = rig.c();
  void SetUp() override {
    armSection(c);
    c.sectionSpeedDisplay = 0;
    c.soundRequest[kSectionBell] = kSoundNoCommand;
  }
  void run(float speed, std::int32_t frameMs = 0, int k = 0) {
    sectionFrame(rig, speed, frameMs);
    c.updateSection(k);
  }
  bool bell() const { return c.soundRequest[kSectionBell] == kSoundStart; }
};

TEST_F(SectionUpdate, RestrictionIsChosenAndShownByItsNotch7Curve) {
  addEntry(c, 0, 45.0, 500.0, 100.0);
  run(80.0F);
  EXPECT_EQ(c.sectionSpeedDisplay, 100);  // notch-7 curve 100.4
  EXPECT_TRUE(c.sectionEmergencyOk[0]);
  EXPECT_TRUE(c.sectionB7Ok[0]);
  EXPECT_FALSE(c.sectionB6Demand[0] || c.sectionB5Demand[0] || c.sectionB4Demand[0]);
  EXPECT_EQ(c.sectionWarningLamp, 0);
  EXPECT_EQ(c.sectionAlarm, 0);
  // Entry 1 is the line maximum.
  EXPECT_EQ(c.entryTargetSpeed[0][1], c.maxSpd);
  EXPECT_EQ(c.entryDistance[0][1], -1.0);
}

TEST_F(SectionUpdate, EndOfAuthorityFromClearedSegmentsAndAuthority) {
  struct Case {
    std::int32_t code;
    std::vector<double> segments;
    double authority;
    double expected;
  };
  const Case cases[] = {
      {102, {120.7, 80.6, 500.0}, 5000.0, 200.0},   // 120, then 200.6 truncated
      {105, {100.0, 100.0, 100.0}, 5000.0, 300.0},  // bounded by the lengths held
      {200, {100.0}, 5000.0, 0.0},                  // no segment cleared
      {103, {100.0, 100.0, 100.0}, 250.0, 250.0},   // the authority is nearer
      {103, {100.0, 100.0, 100.0}, 300.0, 300.0},
  };
  for (const Case& k : cases) {
    c.signalSegmentCode = k.code;
    c.segmentLengths[0] = k.segments;
    c.authorityDistance[0] = k.authority;
    run(0.0F);
    EXPECT_EQ(c.entryDistance[0][0], k.expected) << k.code << " " << k.authority;
    EXPECT_EQ(c.entryMargin[0][0], 20.0);
  }
}

TEST_F(SectionUpdate, AuthorityMovesAwayAtLeadSpeedAndShrinksByTheRun) {
  c.authorityDistance[0] = 1000.0;
  c.leadSpeed = 36;
  run(72.0F, 1000);  // 10 m ahead, 20 m run
  EXPECT_DOUBLE_EQ(c.authorityDistance[0], 990.0);
  EXPECT_EQ(c.authorityDistance[1], 5000.0);
}

TEST_F(SectionUpdate, NothingClearedBrakesFromTheFirstKilometrePerHour) {
  c.signalSegmentCode = 100;
  struct Case {
    float speed;
    bool emergency, b7, b4, warning;
  };
  const Case cases[] = {{0.0F, false, false, false, true},
                        {3.0F, false, true, true, true},
                        {6.0F, true, true, true, true}};
  for (const Case& k : cases) {
    Rig fresh;
    armSection(fresh.c());
    fresh.c().signalSegmentCode = 100;
    sectionFrame(fresh, k.speed, 0);
    fresh.c().updateSection(0);
    EXPECT_EQ(!fresh.c().sectionEmergencyOk[0], k.emergency) << k.speed;
    EXPECT_EQ(!fresh.c().sectionB7Ok[0], k.b7) << k.speed;
    EXPECT_EQ(fresh.c().sectionB4Demand[0], k.b4) << k.speed;
    EXPECT_EQ(fresh.c().sectionWarningLamp == 1, k.warning) << k.speed;
  }
}

TEST_F(SectionUpdate, EqualCurvesKeepTheEarlierEntry) {
  // Both restrictions are within reach of their start, so both curves are
  // their target 40; their own notch-7 curves differ (43.3 and 40).
  const struct {
    double first, second;
    std::int32_t display;
  } cases[] = {{60.0, 40.0, 43}, {40.0, 60.0, 40}};
  for (const auto& k : cases) {
    Rig fresh;
    armSection(fresh.c());
    addEntry(fresh.c(), 0, 40.0, k.first, 500.0);
    addEntry(fresh.c(), 0, 40.0, k.second, 500.0);
    sectionFrame(fresh, 36.0F, 0);
    fresh.c().updateSection(0);
    EXPECT_EQ(fresh.c().sectionSpeedDisplay, k.display) << k.first;
  }
}

TEST_F(SectionUpdate, TheLowestCurveWinsWhereverItsEntryStands) {
  // At a standstill, so each curve is that of the entry's distance; entry 0
  // lies 5000 m ahead and the line maximum is 100 km/h.
  struct Entry {
    double target, distance, length;
  };
  const struct {
    const char* name;
    std::vector<Entry> entries;
    std::size_t winner;  // index among the entries given
  } cases[] = {
      {"nearest of three", {{60, 2000, 100}, {40, 300, 100}, {50, 1500, 100}}, 1},
      // 82.1 against 81.5 km/h: the farther one wins by less than 1 %.
      {"farther but lower", {{40, 300, 100}, {0, 380, 100}}, 1},
      {"nearer but higher", {{0, 380, 100}, {40, 300, 100}}, 0},
      {"within reach of its start", {{60, 3000, 100}, {20, 10, 100}, {10, 2500, 100}}, 1},
      {"behind many far ones",
       {{70, 9000, 100}, {70, 8000, 100}, {70, 7000, 100}, {70, 6000, 100}, {45, 450, 100}},
       4},
  };
  for (const auto& k : cases) {
    Rig fresh;
    Controller& f = fresh.c();
    armSection(f);
    f.maxSpd = 100.0;
    for (const Entry& e : k.entries)
      addEntry(f, 0, e.target, e.distance, e.length);
    sectionFrame(fresh, 0.0F, 0);
    f.updateSection(0);
    const Entry& w = k.entries[k.winner];
    const SectionCurves expected = sectionCurves(f, w.target, w.distance, 20.0, 0.0);
    EXPECT_EQ(f.sectionSpeedDisplay, static_cast<std::int32_t>(expected.b7)) << k.name;
  }
}

TEST_F(SectionUpdate, LineMaximumWinsATieWithTheEndOfAuthority) {
  // Entry 0's curve equals maxSpd: entry 1 is chosen, and its curves are
  // maxSpd itself (within the margin), so the display shows maxSpd.
  c.segmentLengths[0] = {50.0};
  const double e7 = (c.decelerationB7 - 1.0) * 7.2;
  c.maxSpd = brakingCurve(0.0, e7, 50.0 - 20.0);  // 23.7 at a standstill
  run(0.0F);
  EXPECT_EQ(c.sectionSpeedDisplay, 23);
  // One metre less for entry 0 and it is chosen instead: its notch-7 curve
  // has the 5 m allowance, 21.2.
  c.segmentLengths[0] = {49.0};
  run(0.0F);
  EXPECT_EQ(c.sectionSpeedDisplay, 21);
}

TEST_F(SectionUpdate, PassedRestrictionsAreCountedDownAndRemoved) {
  // 36 km/h for 1 s: 10 m per update.
  addEntry(c, 0, 40.0, 10.0, 5.0);    // start reached after one update
  addEntry(c, 0, 30.0, 900.0, -1.0);  // already run off, far ahead
  addEntry(c, 0, 20.0, 30.0, -1.0);   // already run off, within reach
  addEntry(c, 0, 60.0, 800.0, 50.0);
  run(36.0F, 1000);
  // The last but one went at once, without taking part in the choice;
  // the first is at its start, not yet past it.
  ASSERT_EQ(c.entryTargetSpeed[0], (std::vector<double>{0.0, c.maxSpd, 40.0, 30.0, 60.0}));
  EXPECT_EQ(c.entryLength[0][2], 5.0);
  EXPECT_EQ(c.sectionSpeedDisplay, 40);

  run(36.0F, 1000);  // 10 m past the start of a 5 m restriction
  EXPECT_EQ(c.entryTargetSpeed[0], (std::vector<double>{0.0, c.maxSpd, 30.0, 60.0}));
  for (const auto* list : {&c.entryDistance[0], &c.entryLength[0], &c.entryMargin[0]})
    EXPECT_EQ(list->size(), 4U);
  EXPECT_EQ(c.entryDistance[0][3], 780.0);
}

TEST_F(SectionUpdate, LineMaximumIsAppendedWhenOnlyEntry0IsLeft) {
  for (auto* list :
       {&c.entryTargetSpeed[0], &c.entryDistance[0], &c.entryLength[0], &c.entryMargin[0]})
    list->resize(1);
  run(10.0F);
  ASSERT_EQ(c.entryTargetSpeed[0].size(), 2U);
  EXPECT_EQ(c.entryTargetSpeed[0][1], c.maxSpd);
  EXPECT_EQ(c.entryLength[0][1], -1.0);
  EXPECT_EQ(c.entryMargin[0][1], 0.0);
}

TEST_F(SectionUpdate, DirectionAndSectionFaults) {
  struct Case {
    const char* name;
    std::int32_t reverser;
    bool reverseAllowed;
    float speed;
    bool dataValid, armed, lowSpeed;
    bool fault, emergency, stopHeld;
  };
  const Case cases[] = {
      {"backward without permission", -1, false, -3.0F, true, true, false, true, true, false},
      {"backward with permission", -1, true, -3.0F, true, true, false, false, false, false},
      {"rolling back exactly 5", 1, false, -5.0F, true, true, false, false, false, false},
      {"rolling back", 1, false, -5.5F, true, true, false, true, true, true},
      {"no section data", 1, false, 10.0F, false, true, false, true, true, false},
      {"not armed", 1, false, 10.0F, true, false, false, true, true, false},
      {"fault under the low-speed key", -1, false, -3.0F, true, true, true, true, false, false},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Controller& f = fresh.c();
    armSection(f);
    f.sectionDataValid[0] = k.dataValid;
    f.sectionArmed[0] = k.armed;
    f.reverseRunAllowed = k.reverseAllowed;
    f.lowSpeedKey = k.lowSpeed;
    f.sectionSpeedDisplay = 0;
    f.soundRequest[kSectionBell] = kSoundNoCommand;
    fresh.driver(0, 0, k.reverser);
    sectionFrame(fresh, k.speed, 0);
    f.updateSection(0);
    EXPECT_EQ(f.sectionAlarm, k.fault ? 1 : 0) << k.name;
    EXPECT_EQ(!f.sectionEmergencyOk[0], k.emergency) << k.name;
    EXPECT_EQ(f.stopHeld, k.stopHeld) << k.name;
    if (k.fault) {
      EXPECT_EQ(f.sectionSpeedDisplay, kSectionDisplayBlank) << k.name;
      EXPECT_EQ(f.soundRequest[kSectionBell], kSoundStart) << k.name;
    }
  }
}

TEST_F(SectionUpdate, AlarmRingsOnBothEdgesAndTheEmergencyWaitsForTheDriver) {
  rig.driver(0, 0, -1);
  run(-3.0F);
  EXPECT_EQ(c.sectionAlarm, 1);
  EXPECT_TRUE(bell());

  // The fault is gone, the alarm goes out with the bell; the emergency
  // demand stays until the driver's brake is at the emergency notch.
  rig.driver(0, 0, 1);
  c.soundRequest[kSectionBell] = kSoundNoCommand;
  run(0.0F);
  EXPECT_EQ(c.sectionAlarm, 0);
  EXPECT_TRUE(bell());
  EXPECT_FALSE(c.sectionEmergencyOk[0]);
  c.brakeAtEmergency = true;
  run(0.0F);
  EXPECT_TRUE(c.sectionEmergencyOk[0]);
  // The acknowledgement comes after the curves: even an overspeed does not
  // leave the demand standing while the driver holds the emergency notch.
  c.signalSegmentCode = 100;
  run(40.0F);
  EXPECT_TRUE(c.sectionEmergencyOk[0]);
}

TEST_F(SectionUpdate, LowSpeedKeyLimitsToNotches7And1) {
  // A 20 km/h restriction within its margin: every curve is 20, the
  // emergency curve 25.
  struct Case {
    float speed;
    bool lowSpeed;
    bool emergency, b7, b6, b1;
  };
  const Case cases[] = {
      {19.0F, true, false, false, false, false}, {20.0F, true, false, false, false, true},
      {25.0F, true, false, false, false, true},  {25.5F, true, false, true, false, true},
      {30.0F, false, true, true, true, false},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Controller& f = fresh.c();
    armSection(f);
    addEntry(f, 0, 20.0, 10.0, 100.0);
    f.lowSpeedKey = k.lowSpeed;
    sectionFrame(fresh, k.speed, 0);
    f.updateSection(0);
    EXPECT_EQ(!f.sectionEmergencyOk[0], k.emergency) << k.speed;
    EXPECT_EQ(!f.sectionB7Ok[0], k.b7) << k.speed;
    EXPECT_EQ(f.sectionB6Demand[0], k.b6) << k.speed;
    EXPECT_EQ(f.sectionB5Demand[0], k.b6) << k.speed;
    EXPECT_EQ(f.sectionB4Demand[0], k.b6) << k.speed;
    EXPECT_EQ(f.sectionB1Demand[0], k.b1) << k.speed;
  }
}

TEST_F(SectionUpdate, CurvesThatAreNoNumberBrakeOnlyAtNotch1) {
  // A notch-7 deceleration of exactly the 1 km/h/s margin makes the factor
  // 0 and every service curve NaN: no comparison holds except the notch-1
  // test, and the display shows 0.
  c.decelerationB7 = 1.0;
  addEntry(c, 0, 45.0, 500.0, 100.0);
  run(10.0F);
  EXPECT_TRUE(c.sectionB7Ok[0]);
  EXPECT_FALSE(c.sectionB4Demand[0]);
  EXPECT_FALSE(c.sectionB1Demand[0]);
  EXPECT_EQ(c.sectionWarningLamp, 0);
  EXPECT_EQ(c.sectionSpeedDisplay, 0);
  c.lowSpeedKey = true;
  run(10.0F);
  EXPECT_TRUE(c.sectionB1Demand[0]);
}

TEST_F(SectionUpdate, StandstillHoldAtNotch4ReleasedByPower) {
  const struct {
    bool standstill, power, b4;
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
  for (const auto& k : cases) {
    c.standstill3s = k.standstill;
    c.powerApplied = k.power;
    run(0.0F);
    EXPECT_EQ(c.sectionB4Demand[0], k.b4) << k.standstill << k.power;
  }
}

TEST_F(SectionUpdate, SpeedDisplayAndItsBell) {
  addEntry(c, 0, 45.0, 500.0, 100.0);  // notch-7 curve 100.4 at 80 km/h
  const struct {
    std::int32_t before;
    bool bell;
  } cases[] = {{94, true}, {96, false}, {105, false}, {106, true}};
  for (const auto& k : cases) {
    c.entryDistance[0][2] = 500.0;
    c.sectionSpeedDisplay = k.before;
    c.soundRequest[kSectionBell] = kSoundNoCommand;
    run(80.0F);
    EXPECT_EQ(bell(), k.bell) << k.before;
    EXPECT_EQ(c.sectionSpeedDisplay, 100);
  }
}

TEST_F(SectionUpdate, AboveTheNotch7CurveTheDisplayShowsTheChosenTarget) {
  // End of authority 200 m ahead chosen; the display value of entry 0 is
  // the last 5006 value when positive, else 0.
  const struct {
    std::int32_t endTarget;
    std::int32_t display;
  } cases[] = {{45, 45}, {-1, 0}, {0, 0}};
  for (const auto& k : cases) {
    c.segmentLengths[0] = {200.0};
    c.endTargetSpeed[0] = k.endTarget;
    run(90.0F);
    EXPECT_EQ(c.sectionSpeedDisplay, k.display) << k.endTarget;
    EXPECT_EQ(c.entryTargetSpeed[0][0], k.display);
  }
}

}  // namespace
}  // namespace cabguard::test
