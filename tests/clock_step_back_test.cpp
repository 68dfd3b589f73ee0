// A host clock that steps back passes no time: the frame counts as 0 ms for
// every timer and distance, and the next frames count from the new reading.
// Each case runs twice, once with the clock stepping back and once with it
// standing still for that frame, and the two must agree frame by frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "rig.h"
#include "section_fixture.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kServiceNotch = 8;

struct Seen {
  Handles out;
  std::array<std::int32_t, 256> panel;
  std::array<std::int32_t, 32> sound;
};

// Frames at speed; the frame numbered at gets dtAt instead of 100 ms.
class Clocked {
 public:
  Clocked(int at, std::int32_t dtAt) : at_(at), dtAt_(dtAt) {}
  void run(float speed, int frames) {
    for (int i = 0; i < frames; ++i) {
      rig.frame(speed, index_ == at_ ? dtAt_ : 100);
      seen.push_back(Seen{rig.out, rig.panel, rig.sound});
      ++index_;
    }
  }
  Rig rig;
  std::vector<Seen> seen;

 private:
  int at_;
  std::int32_t dtAt_;
  int index_ = 0;
};

// The override pressed and run out 1 s ago (frame 611); then a stop point
// 300 m ahead at 80 km/h is braked for from frame 632.
void expiredOverride(Clocked& c) {
  c.rig.driver(0, 5);
  c.rig.key(kKeyOverride);
  c.run(0.0F, 1);
  c.rig.keyUp(kKeyOverride);
  c.run(0.0F, 610);
  c.run(80.0F, 20);
  c.rig.beacon(kBeaconRestriction1, 0, 0.0F, 300 * 1000 + 0);
  c.run(80.0F, 100);
}

// Standing in section mode: the notch-4 hold comes once the train has stood
// for more than 3 s (frame 32 from here).
void standstillHold(Clocked& c) {
  enterSectionMode(c.rig, 0.0F);
  c.run(0.0F, 100);
}

struct Case {
  const char* name;
  std::function<void(Clocked&)> script;
  int at;
  std::int32_t back;
};

TEST(ClockStepBack, PassesNoTime) {
  const Case cases[] = {
      {"1 s back over an expired override", expiredOverride, 633, 1000},
      {"30 s back over an expired override", expiredOverride, 640, 30000},
      {"a minute back, just after the override ran out", expiredOverride, 612, 60000},
      {"a minute back while the override still runs", expiredOverride, 300, 60000},
      {"30 s back while standing", standstillHold, 20, 30000},
      {"1 ms back as the hold comes", standstillHold, 30, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Clocked back(k.at, -k.back);
    Clocked still(k.at, 0);
    k.script(back);
    k.script(still);
    ASSERT_EQ(back.seen.size(), still.seen.size());
    EXPECT_EQ(back.rig.c().timer(kOverrideTime), still.rig.c().timer(kOverrideTime));
    for (std::size_t i = 0; i < back.seen.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "frame " << i);
      EXPECT_EQ(back.seen[i].out.brake, still.seen[i].out.brake);
      EXPECT_EQ(back.seen[i].out.power, still.seen[i].out.power);
      EXPECT_EQ(back.seen[i].panel, still.seen[i].panel);
      EXPECT_EQ(back.seen[i].sound, still.seen[i].sound);
    }
    // The host's own clock is kept for the next frame's difference.
    EXPECT_EQ(back.rig.boundary().previousTimeMs, back.rig.timeMs);
    EXPECT_EQ(back.rig.timeMs, still.rig.timeMs - k.back);
  }
}

// At 80 km/h with power 5, a restriction to 45 km/h 250 m ahead from frame
// 20; it is braked for from frame 39.
void restrictionAhead(Clocked& c) {
  c.rig.driver(0, 5);
  c.run(80.0F, 20);
  c.rig.beacon(kBeaconRestriction1, 0, 0.0F, 250 * 1000 + 45);
  c.run(80.0F, 80);
}

// A restriction to 45 km/h 250 m ahead announced before the first frame,
// then 80 km/h with power 5.
void restrictionBeforeTheFirstFrame(Clocked& c) {
  c.rig.driver(0, 5);
  c.rig.beacon(kBeaconRestriction1, 0, 0.0F, 250 * 1000 + 45);
  c.run(80.0F, 100);
}

// A clock that jumps ahead passes at most a second: the run is the one whose
// clock advanced by 1000 ms in that frame. On frame 0 the jump is the host's
// first reading, as with a clock that reads the time of day.
TEST(ClockJump, PassesAtMostASecond) {
  const struct {
    const char* name;
    std::function<void(Clocked&)> script;
    int at;
    std::int32_t ahead;
  } cases[] = {
      {"an hour ahead after the restriction is announced", restrictionAhead, 25, 3600000},
      {"5 s ahead as the brake comes", restrictionAhead, 38, 5000},
      {"1001 ms ahead", restrictionAhead, 30, 1001},
      {"a step of most of the clock's range", restrictionAhead, 30, 2000000000},
      {"a time-of-day clock at the first frame, a restriction announced before it",
       restrictionBeforeTheFirstFrame, 0, 28800000},
      {"a time-of-day clock at the first frame, the override pressed", expiredOverride, 0,
       28800000},
      {"a time-of-day clock at the first frame, standing", standstillHold, 0, 61234567},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Clocked jump(k.at, k.ahead);
    Clocked second(k.at, 1000);
    k.script(jump);
    k.script(second);
    ASSERT_EQ(jump.seen.size(), second.seen.size());
    for (std::size_t i = 0; i < jump.seen.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "frame " << i);
      EXPECT_EQ(jump.seen[i].out.brake, second.seen[i].out.brake);
      EXPECT_EQ(jump.seen[i].out.power, second.seen[i].out.power);
      EXPECT_EQ(jump.seen[i].panel, second.seen[i].panel);
      EXPECT_EQ(jump.seen[i].sound, second.seen[i].sound);
    }
  }
  Clocked reference(-1, 0);
  restrictionAhead(reference);
  int first = -1;
  for (std::size_t i = 0; i < reference.seen.size() && first < 0; ++i)
    if (reference.seen[i].out.brake != 0) first = static_cast<int>(i);
  EXPECT_EQ(first, 39);
  EXPECT_EQ(reference.seen.back().out.brake, kServiceNotch);
  Clocked early(-1, 0);
  restrictionBeforeTheFirstFrame(early);
  EXPECT_EQ(early.seen.back().out.brake, kServiceNotch);
}

// What the comparison stands on: the runs brake where they should.
TEST(ClockStepBack, TheRunsBrake) {
  Clocked pattern(-1, 0);
  expiredOverride(pattern);
  EXPECT_EQ(pattern.seen[300].panel[kPanelOverride], 1) << "override lamp while it runs";
  EXPECT_EQ(pattern.seen[620].panel[kPanelOverride], 0);
  EXPECT_EQ(pattern.seen[632].out.brake, kServiceNotch);
  EXPECT_EQ(pattern.seen.back().out.brake, kServiceNotch);
  Clocked standing(-1, 0);
  standstillHold(standing);
  EXPECT_EQ(standing.seen[30].out.brake, 0);
  EXPECT_EQ(standing.seen[31].out.brake, 4);
}

}  // namespace
}  // namespace cabguard::test
