// Order-of-operation cases of the mode step and the code checks that the
// behaviour tables elsewhere do not reach: a speed that is not a number, a
// side effect of a transition that a later transition overrides, and one
// channel's pass seeing what the other's has just written.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rig.h"

namespace cabguard::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t kEmergency = 9;  // 8 service notches + 1

// One cycle and brake decision on a speed as the Controller reads it. The
// host's Elapse never passes a speed that is not a number on (it stands in
// the last finite one), but the checks must not be fooled should one reach
// them.
Handles coreFrame(Rig& rig, float speed, std::int32_t frameTimeMs = 100) {
  rig.boundary().vehicleState.speed = speed;
  rig.boundary().frameTimeMs = frameTimeMs;
  rig.c().runCycle();
  rig.c().writeOutputs(rig.panel.data(), rig.sound.data(), false);
  return rig.c().decideBrake(8, kEmergency, false);
}

// A speed that is not a number compares false everywhere: it is no
// over-speed (so no notch 7 in modes 1 and 2), and no crawl (so it neither
// accepts backward running nor releases an emergency demand).
TEST(ReviewCodeChecks, SpeedThatIsNotANumberIsNeitherOverSpeedNorCrawl) {
  {  // Mode 1, code 8: a demand raised at 70 km/h is withdrawn.
    Rig rig;
    rig.frame(0.0F);
    rig.signal(kAspectCode8);
    rig.frame(0.0F);
    ASSERT_EQ(rig.panel[kPanelActiveMode], 1);
    rig.frame(70.0F);
    EXPECT_EQ(rig.frame(70.0F).brake, 7);
    coreFrame(rig, kNaN);
    EXPECT_EQ(coreFrame(rig, kNaN).brake, 0);
    EXPECT_TRUE(rig.c().codeServiceOk[0] && rig.c().codeServiceOk[1]);
  }
  {  // Mode 2: likewise.
    Rig rig;
    rig.c().channelMode = {2, 2};
    rig.c().activeMode = 2;
    rig.frame(30.0F);
    EXPECT_EQ(rig.frame(30.0F).brake, 7);
    coreFrame(rig, kNaN);
    EXPECT_EQ(coreFrame(rig, kNaN).brake, 0);
  }
  {  // Mode 1 without a code: the emergency demand stays at the emergency
     // notch until the speed is a real crawl; backward running is not
     // accepted either.
    Rig rig;
    rig.frame(0.0F);
    rig.key(kKeySelectCode);
    rig.frame(0.0F);
    rig.keyUp(kKeySelectCode);
    ASSERT_EQ(rig.panel[kPanelActiveMode], 1);
    rig.driver(kEmergency, 0, -1);
    coreFrame(rig, kNaN);
    coreFrame(rig, kNaN);
    EXPECT_FALSE(rig.c().codeEmergencyOk[0] || rig.c().codeEmergencyOk[1]);
    EXPECT_FALSE(rig.c().reverseAllowed[0] || rig.c().reverseAllowed[1]);
    EXPECT_EQ(rig.panel[kPanelCodeEmergency], 1);
    rig.frame(0.0F);
    EXPECT_TRUE(rig.c().codeEmergencyOk[0] && rig.c().codeEmergencyOk[1]);
  }
}

// Code 1 sends mode 1 back to mode 0 and parks the first slot far away; the
// section key, tested after it, wins the mode, but the slot is parked all the
// same.
TEST(ReviewModes, ParkedSlotStaysWhenALaterTestSendsTheChannelToSectionMode) {
  Rig rig;
  rig.c().channelMode = {1, 1};
  rig.c().activeMode = 1;
  rig.c().slotDistance[0][0] = 120.0;
  rig.c().slotDistance[1][0] = 120.0;
  rig.signal(kAspectCode1);
  rig.key(kKeySelectSection);
  rig.frame(0.0F);
  EXPECT_EQ(rig.c().channelMode[0], 3);
  EXPECT_EQ(rig.c().channelMode[1], 3);
  EXPECT_EQ(rig.c().slotDistance[0][0], 4096.0);
  EXPECT_EQ(rig.c().slotDistance[1][0], 4096.0);
}

// The channels run one after the other: channel 0 leaving section mode
// switches the arm timer off before channel 1's pass, so channel 1's arming
// adds nothing in that frame; the other way round channel 1 still adds.
TEST(ReviewModes, SecondChannelSeesTheFirstChannelsSectionExit) {
  struct Row {
    std::int32_t leaving;  // channel that is in mode 3, unarmed, and leaves
    std::int32_t expectedArmTime;
  };
  const Row rows[] = {{0, 1000}, {1, 1100}};
  for (const Row& r : rows) {
    Rig rig;
    rig.key(kKeyPatternCutOut);  // pattern cut out: keeps the pattern update out of the way
    rig.run(0.0F, 3100);         // more than 3 s at a standstill
    ASSERT_TRUE(rig.c().standstill3s);
    const std::int32_t armedChannel = 1 - r.leaving;
    rig.c().channelMode[r.leaving] = 3;
    rig.c().channelMode[armedChannel] = 0;
    rig.c().activeMode = rig.c().channelMode[0];
    rig.c().sectionArmed[r.leaving] = false;
    rig.c().sectionArmed[armedChannel] = true;
    rig.c().sectionTimerEnable = true;
    rig.c().timer(kSectionArmTime) = 1000;
    rig.key(kKeySelectPattern);
    rig.frame(0.0F);
    EXPECT_EQ(rig.c().channelMode[r.leaving], 0) << "leaving " << r.leaving;
    EXPECT_FALSE(rig.c().sectionTimerEnable) << "leaving " << r.leaving;
    EXPECT_EQ(rig.c().timer(kSectionArmTime), r.expectedArmTime) << "leaving " << r.leaving;
  }
}

}  // namespace
}  // namespace cabguard::test
