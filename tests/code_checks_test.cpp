// Signal-code and restricted-speed supervision, seen on the brake output.
#include <gtest/gtest.h>

#include <cstdint>

#include "rig.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kEmergency = 9;  // 8 service notches + 1

// Both channels in signal-code mode under `aspect`; an aspect without a code
// is entered with the selection key.
void enterCodeMode(Rig& rig, std::int32_t aspect) {
  rig.frame(0.0F);
  rig.signal(aspect);
  if (aspect == kAspectNone) rig.key(kKeySelectCode);
  rig.frame(0.0F);
  rig.keyUp(kKeySelectCode);
  ASSERT_EQ(rig.panel[kPanelActiveMode], 1);
}

// The check runs after the brake decision, so its demand shows one frame on.
Handles settle(Rig& rig, float speed) {
  rig.frame(speed);
  return rig.frame(speed);
}

struct OverSpeedRow {
  std::int32_t aspect;
  bool lowSpeed;
  float speed;
  bool notch7;
};

TEST(SignalCodeCheck, OverSpeedDemandsNotchSeven) {
  const OverSpeedRow rows[] = {
      {23, false, 64.9F, false},  // code 8, limit 65
      {23, false, 65.0F, true},   {23, false, -4.0F, false},
      {13, false, 14.99F, false},                              // code 4, limit 15
      {13, false, 15.0F, true},   {32, false, 109.9F, false},  // code 12, limit 110
      {32, false, 110.0F, true},  {32, true, 25.0F, false},    // 25 km/h selected
      {32, true, 25.01F, true},   {10, false, 0.0F, true},     // code 3: limit 0
      {10, false, -0.5F, false},  {10, true, 0.0F, false},
  };
  for (const OverSpeedRow& r : rows) {
    Rig rig;
    if (r.lowSpeed) rig.key(kKeyLowSpeed);
    enterCodeMode(rig, r.aspect);
    const Handles h = settle(rig, r.speed);
    EXPECT_EQ(h.brake, r.notch7 ? 7 : 0) << "aspect " << r.aspect << " v " << r.speed;
    EXPECT_EQ(rig.panel[kPanelCodeService], r.notch7 ? 1 : 0)
        << "aspect " << r.aspect << " v " << r.speed;
  }
}

TEST(SignalCodeCheck, LowSpeedSelectionKeepsTheCodeLimit) {
  Rig rig;
  rig.key(kKeyLowSpeed);
  enterCodeMode(rig, 32);
  settle(rig, 30.0F);
  EXPECT_EQ(rig.c().codeSpeedLimit[0], 110);
  EXPECT_EQ(rig.c().codeSpeedLimit[1], 110);
}

// The demand stands, so power is cut all the same.
TEST(SignalCodeCheck, NotchSevenKeepsAHigherDriverNotchAndCutsPower) {
  Rig rig;
  enterCodeMode(rig, 10);
  rig.driver(8, 3);
  const Handles h = settle(rig, 0.0F);
  EXPECT_EQ(h.brake, 8);
  EXPECT_EQ(h.power, 0);
}

struct EmergencyRow {
  const char* name;
  std::int32_t code;
  bool valid;
  bool lowSpeed;
  bool emergency;
};

TEST(SignalCodeCheck, StopCodesAndLostCodesDemandTheEmergencyBrake) {
  const EmergencyRow rows[] = {
      {"code 2", 2, true, false, true},   {"code 2 with 25 km/h selected", 2, true, true, false},
      {"no code", 0, false, false, true}, {"no code with 25 km/h selected", 0, false, true, false},
      {"code 8", 8, true, false, false},  {"code 3", 3, true, false, false},
  };
  for (const EmergencyRow& r : rows) {
    Rig rig;
    if (r.lowSpeed) rig.key(kKeyLowSpeed);
    enterCodeMode(rig, 23);
    rig.c().signalCode = {r.code, r.code};
    rig.c().signalCodeValid = {r.valid, r.valid};
    const Handles h = settle(rig, 0.0F);
    EXPECT_EQ(h.brake == kEmergency, r.emergency) << r.name;
    EXPECT_EQ(rig.panel[kPanelCodeEmergency], r.emergency ? 1 : 0) << r.name;
  }
}

// The emergency brake holds after the code clears, until the train stands
// below 3 km/h with the brake at the emergency notch.
TEST(SignalCodeCheck, EmergencyIsReleasedOnlyAtStandstillWithTheEmergencyNotch) {
  Rig rig;
  enterCodeMode(rig, 23);
  rig.c().signalCode = {2, 2};
  EXPECT_EQ(settle(rig, 30.0F).brake, kEmergency);
  rig.signal(kAspectCode8);  // code 8
  EXPECT_EQ(settle(rig, 30.0F).brake, kEmergency);
  rig.driver(8, 0);
  EXPECT_EQ(settle(rig, 2.0F).brake, kEmergency);  // full service is not enough
  rig.driver(kEmergency, 0);
  settle(rig, 3.0F);  // 3 km/h is not below 3
  rig.driver(0, 0);
  EXPECT_EQ(rig.frame(3.0F).brake, kEmergency);
  rig.driver(kEmergency, 0);
  settle(rig, -2.9F);
  rig.driver(0, 2);
  const Handles h = rig.frame(0.0F);
  EXPECT_EQ(h.brake, 0);
  EXPECT_EQ(h.power, 2);
}

TEST(SignalCodeCheck, RollBackWithReverserForwardLatchesTheEmergencyBrake) {
  Rig rig;
  enterCodeMode(rig, 23);
  EXPECT_EQ(settle(rig, -4.0F).brake, 0);
  EXPECT_FALSE(rig.c().rollbackLatch[0]);
  EXPECT_EQ(settle(rig, -5.5F).brake, kEmergency);
  EXPECT_TRUE(rig.c().rollbackLatch[0] && rig.c().rollbackLatch[1]);
  EXPECT_EQ(settle(rig, 0.0F).brake, kEmergency);  // latched
  rig.driver(kEmergency, 0);
  settle(rig, 0.0F);
  EXPECT_FALSE(rig.c().rollbackLatch[0] || rig.c().rollbackLatch[1]);
  rig.driver(0, 0);
  EXPECT_EQ(rig.frame(0.0F).brake, 0);
}

// Only the reverser in backward lets the train run back: in neutral, or at a
// position the host should not send (counted as forward), rolling back is
// caught as in forward.
TEST(SignalCodeCheck, RollBackIsLatchedInEveryReverserPositionButBackward) {
  for (const std::int32_t reverser : {0, 2, -2, 1000}) {
    SCOPED_TRACE(reverser);
    Rig rig;
    enterCodeMode(rig, 23);
    rig.driver(0, 0, reverser);
    EXPECT_EQ(settle(rig, -4.0F).brake, 0);
    EXPECT_EQ(settle(rig, -10.0F).brake, kEmergency);
    EXPECT_TRUE(rig.c().rollbackLatch[0] && rig.c().rollbackLatch[1]);
  }
  Rig backward;
  enterCodeMode(backward, 23);
  backward.driver(0, 0, -1);
  settle(backward, -10.0F);
  EXPECT_FALSE(backward.c().rollbackLatch[0] || backward.c().rollbackLatch[1]);
}

// Backward running accepted at a crawl suppresses the check's demands until
// the reverser leaves backward.
TEST(SignalCodeCheck, ReverseAllowedSuppressesDemandsUntilTheReverserLeavesBackward) {
  Rig rig;
  enterCodeMode(rig, kAspectNone);
  rig.driver(0, 0, -1);
  EXPECT_EQ(settle(rig, -2.0F).brake, 0);
  EXPECT_TRUE(rig.c().reverseAllowed[0] && rig.c().reverseAllowed[1]);
  EXPECT_EQ(settle(rig, -40.0F).brake, 0);
  rig.driver(0, 0, 0);
  EXPECT_EQ(settle(rig, -40.0F).brake, kEmergency);
  EXPECT_FALSE(rig.c().reverseAllowed[0]);
}

TEST(SignalCodeCheck, ReverserBackwardAboveThreeKmhIsNotAccepted) {
  Rig rig;
  enterCodeMode(rig, kAspectNone);
  rig.driver(0, 0, -1);
  EXPECT_EQ(settle(rig, -3.0F).brake, kEmergency);
  EXPECT_FALSE(rig.c().reverseAllowed[0]);
}

TEST(SignalCodeCheck, ReverseAllowedLeavesAnEarlierServiceDemandInForce) {
  Rig rig;
  enterCodeMode(rig, 10);  // code 3: notch 7 at a standstill
  EXPECT_EQ(settle(rig, 0.0F).brake, 7);
  rig.driver(0, 0, -1);
  EXPECT_EQ(settle(rig, 0.0F).brake, 7);

  Rig fresh;
  fresh.driver(0, 0, -1);
  enterCodeMode(fresh, 10);
  EXPECT_EQ(settle(fresh, 0.0F).brake, 0);
}

void enterRestrictedMode(Rig& rig) {
  rig.frame(0.0F);
  rig.driver(1, 0);
  rig.key(kKeySelectRestricted);
  rig.frame(0.0F);
  rig.keyUp(kKeySelectRestricted);
  ASSERT_EQ(rig.panel[kPanelActiveMode], 2);
}

TEST(RestrictedSpeedCheck, AboveTwentyFiveForwardDemandsNotchSeven) {
  const struct {
    float speed;
    bool notch7;
  } rows[] = {{30.0F, true}, {25.01F, true}, {25.0F, false}, {-30.0F, false}, {0.0F, false}};
  for (const auto& r : rows) {
    Rig rig;
    enterRestrictedMode(rig);
    EXPECT_EQ(settle(rig, r.speed).brake, r.notch7 ? 7 : 1) << "v " << r.speed;
  }
}

// An emergency raised in mode 1 stays in force in mode 2, which neither
// raises nor releases it.
TEST(RestrictedSpeedCheck, EmergencyFromSignalCodeModeStaysInForce) {
  Rig rig;
  enterCodeMode(rig, kAspectNone);
  EXPECT_EQ(settle(rig, 0.0F).brake, kEmergency);
  rig.driver(1, 0);
  rig.key(kKeySelectRestricted);
  rig.frame(0.0F);
  rig.keyUp(kKeySelectRestricted);
  ASSERT_EQ(rig.panel[kPanelActiveMode], 2);
  rig.driver(kEmergency, 0);
  settle(rig, 0.0F);
  rig.driver(1, 0);
  EXPECT_EQ(settle(rig, 0.0F).brake, kEmergency);
}

// With the modes cut out, mode 1 runs no check: no notch 7 on code 3.
TEST(SignalCodeCheck, ModesCutOutRunsNoCheck) {
  Rig rig;
  enterCodeMode(rig, 10);
  rig.key(kKeyModesCutOut);
  rig.c().codeServiceOk = {true, true};
  EXPECT_EQ(settle(rig, 0.0F).brake, 0);
  EXPECT_TRUE(rig.c().codeServiceOk[0]);
}

}  // namespace
}  // namespace cabguard::test
