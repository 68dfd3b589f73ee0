// A host speed that is not a finite number: the frame runs on the last finite
// speed since Initialize and brakes at emergency; nothing else of the run
// changes. Each case drives the same run twice, once with the bad speed and
// once with the stand-in, and compares them frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "rig.h"

namespace cabguard::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::int32_t kEmergency = 9;  // the rig's 8 notches + 1

struct Seen {
  Handles out;
  std::array<std::int32_t, 256> panel;
  std::array<std::int32_t, 32> sound;
  float currentSpeed;
  float stateSpeed;
  double frameDistance;
};

// Frames of one run, numbered from 0. In the faulty run the frames listed in
// bad get the bad speed; in the reference run they get the last finite
// speed the script gave since the last Initialize.
class Drive {
 public:
  Drive(const std::set<int>& bad, float badSpeed, bool faulty)
      : bad_(bad), badSpeed_(badSpeed), faulty_(faulty) {}

  void frame(float speed, std::int32_t dtMs = 100) {
    float given = speed;
    if (bad_.count(index_) != 0) {
      given = faulty_ ? badSpeed_ : lastGood_;
    } else {
      lastGood_ = speed;
    }
    rig.frame(given, dtMs);
    const Boundary& b = rig.boundary();
    seen.push_back(Seen{rig.out, rig.panel, rig.sound, b.currentSpeed, b.vehicleState.speed,
                        rig.c().frameDistance});
    ++index_;
  }
  void run(float speed, int frames, std::int32_t dtMs = 100) {
    for (int i = 0; i < frames; ++i)
      frame(speed, dtMs);
  }
  void initialize() {
    rig.initialize();
    lastGood_ = 0.0F;
  }

  Rig rig;
  std::vector<Seen> seen;

 private:
  std::set<int> bad_;
  float badSpeed_;
  bool faulty_;
  int index_ = 0;
  float lastGood_ = 0.0F;
};

// 80 km/h with power 5 towards a stop point announced 300 m ahead.
void patternStop(Drive& d) {
  d.rig.driver(0, 5);
  d.run(80.0F, 20);
  d.rig.beacon(kBeaconRestriction1, 0, 0.0F, 300 * 1000 + 0);
  d.run(80.0F, 40);
}

// Section mode at 60 km/h towards a 400 m authority, renewed by a beacon
// half-way, and run 500 m.
void sectionAuthority(Drive& d) {
  d.rig.driver(0, 5);
  // As enterSectionMode, with frames 0 and 1 (0 ms each) counted here.
  d.rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  d.rig.beacon(kBeaconSegmentRestart, 0, 3000.0F, 1);
  d.rig.beacon(kBeaconSegmentBoundary, 0, 3000.0F, 0);
  d.rig.beacon(kBeaconAuthority, 0, 0.0F, 400);
  d.rig.signal(kAspectSegmentBase + 1);
  d.rig.key(kKeySelectSection);
  d.frame(60.0F, 0);
  d.rig.keyUp(kKeySelectSection);
  d.frame(60.0F, 0);
  for (int i = 2; i < 302; ++i) {
    if (i == 122) d.rig.beacon(kBeaconAuthority, 0, 0.0F, 400);
    d.frame(60.0F);
  }
}

// A run, a restart, and the bad speed on the first frames of the new run.
void restart(Drive& d) {
  d.rig.driver(0, 5);
  d.run(80.0F, 10);
  d.initialize();
  d.run(30.0F, 40);
}

struct Case {
  const char* name;
  std::function<void(Drive&)> script;
  float badSpeed;
  std::set<int> bad;
};

TEST(LostSpeed, RunsOnTheLastFiniteSpeedAndBrakesAtEmergency) {
  const Case cases[] = {
      {"pattern, NaN before the beacon", patternStop, kNaN, {5}},
      {"pattern, inf on the frame before the beacon", patternStop, kInf, {19}},
      {"pattern, -inf on the frame after it", patternStop, -kInf, {20}},
      {"pattern, NaN for a stretch", patternStop, kNaN, {21, 22, 23, 24, 25, 26}},
      {"section, inf on a frame of 0 ms", sectionAuthority, kInf, {1}},
      {"section, NaN on the way", sectionAuthority, kNaN, {10}},
      {"section, -inf near the authority", sectionAuthority, -kInf, {150, 151}},
      {"restart, NaN before any finite speed", restart, kNaN, {10, 11}},
      // Finite, but no train's: treated as no number.
      {"pattern, -1e6 km/h on the frame after the beacon", patternStop, -1e6F, {20}},
      {"pattern, just beyond 1000 km/h for a stretch", patternStop, 1000.1F, {24, 25, 26}},
      {"pattern, the largest float", patternStop, 3.4e38F, {30}},
      {"section, -1000.1 km/h on the way", sectionAuthority, -1000.1F, {10}},
      {"before the restart", restart, kInf, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drive faulty(c.bad, c.badSpeed, true);
    Drive reference(c.bad, c.badSpeed, false);
    c.script(faulty);
    c.script(reference);
    ASSERT_EQ(faulty.seen.size(), reference.seen.size());
    for (std::size_t i = 0; i < faulty.seen.size(); ++i) {
      const Seen& f = faulty.seen[i];
      const Seen& r = reference.seen[i];
      SCOPED_TRACE(::testing::Message() << "frame " << i);
      EXPECT_EQ(f.panel, r.panel);
      EXPECT_EQ(f.sound, r.sound);
      EXPECT_EQ(f.currentSpeed, r.currentSpeed);
      EXPECT_EQ(f.stateSpeed, r.stateSpeed);
      EXPECT_EQ(f.frameDistance, r.frameDistance);
      EXPECT_EQ(f.out.reverser, r.out.reverser);
      EXPECT_EQ(f.out.fourth, 0);
      if (c.bad.count(static_cast<int>(i)) != 0) {
        EXPECT_EQ(f.out.brake, kEmergency);
        EXPECT_EQ(f.out.power, 0);
      } else {
        EXPECT_EQ(f.out.brake, r.out.brake);
        EXPECT_EQ(f.out.power, r.out.power);
      }
    }
  }
}

// 1000 km/h either way is still a speed the frame runs on.
TEST(LostSpeed, AThousandKilometresAnHourIsUsable) {
  for (const float speed : {1000.0F, -1000.0F}) {
    Rig rig;
    rig.frame(30.0F);
    rig.frame(speed);
    EXPECT_EQ(rig.boundary().currentSpeed, speed);
    EXPECT_EQ(rig.boundary().lastFiniteSpeed, speed);
  }
}

// The reference runs themselves protect the train: otherwise comparing with
// them would prove nothing.
TEST(LostSpeed, TheReferenceRunsBrake) {
  Drive pattern({}, 0.0F, false);
  patternStop(pattern);
  EXPECT_EQ(pattern.seen.back().out.brake, 8);
  Drive section({}, 0.0F, false);
  sectionAuthority(section);
  std::int32_t highest = 0;
  for (const Seen& s : section.seen)
    highest = std::max(highest, s.out.brake);
  EXPECT_GE(highest, 5);
}

}  // namespace
}  // namespace cabguard::test
