// Section mode through the host: the brake notch each curve imposes, the
// standstill hold, and a run to the end of the authority.
#include <gtest/gtest.h>

#include "rig.h"
#include "section_fixture.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kEmergency = 9;  // 8 brake notches

TEST(SectionDrive, EntersArmedSectionModeWithoutFault) {
  Rig rig;
  enterSectionMode(rig, 0.0F);
  rig.frame(0.0F, 0);
  EXPECT_EQ(rig.panel[kPanelActiveMode], 3);
  EXPECT_EQ(rig.panel[kPanelSectionAlarm], 0) << "no section alarm";
  EXPECT_EQ(rig.out.brake, 0);
}

TEST(SectionDrive, EachCurveImposesItsNotch) {
  // A 45 km/h restriction at distance D, 80 km/h. With the default figures
  // the speed lies above the curve of a notch once D falls below
  // (80^2 - 45^2) / 18.72 + 80 / 3.6 x reaction + 25: 405.4 m for the
  // warning, 383.2 for notch 1, 360.9 for notch 4, 336.5 for notch 5, 325.4
  // for notch 6, 303.2 for notch 7, and for the emergency curve
  // (80^2 - 50^2) / 20.16 + 80 / 3.6 x 2 + 20 = 257.9.
  struct Case {
    std::int32_t distance;
    bool lowSpeedKey;
    float speed;
    std::int32_t power;
    std::int32_t brake;
    std::int32_t warningLamp;
  };
  const Case cases[] = {
      {420, false, 80.0F, 0, 0, 0},
      {395, false, 80.0F, 0, 0, 1},
      {372, false, 80.0F, 0, 0, 1},
      {350, false, 80.0F, 0, 4, 1},
      {350, false, 80.0F, 1, 0, 1},  // power releases the notch-4 demand
      {330, false, 80.0F, 1, 5, 1},
      {314, false, 80.0F, 0, 6, 1},
      {280, false, 80.0F, 0, 7, 1},
      {240, false, 80.0F, 0, kEmergency, 1},
      // Under the low-speed key at 20 km/h towards 10 km/h: notch 1 below
      // 72.1 m (the notch-4 curve no longer brakes), the warning below 77.7 m,
      // notch 7 above 25 km/h.
      {80, true, 20.0F, 0, 0, 0},
      {75, true, 20.0F, 0, 0, 1},
      {70, true, 20.0F, 0, 1, 1},
      {30, true, 30.0F, 0, 7, 1},
  };
  for (const Case& k : cases) {
    Rig rig;
    rig.driver(0, k.power, 1);
    enterSectionMode(rig, k.speed);
    if (k.lowSpeedKey) rig.key(kKeyLowSpeed);
    restriction(rig, k.lowSpeedKey ? 10 : 45, k.distance, 100);
    rig.frame(k.speed, 0);  // the update raises the demands
    rig.frame(k.speed, 0);  // the brake decision applies them
    EXPECT_EQ(rig.out.brake, k.brake) << k.distance;
    EXPECT_EQ(rig.out.power, k.brake == 0 ? k.power : 0) << k.distance;
    EXPECT_EQ(rig.panel[kPanelSectionWarning], k.warningLamp) << k.distance;
  }
}

TEST(SectionDrive, StandstillHoldAtNotch4ReleasedByPower) {
  Rig rig;
  enterSectionMode(rig, 0.0F);
  rig.run(0.0F, 3000);
  EXPECT_EQ(rig.frame(0.0F).brake, 0) << "3000 ms is not yet more than 3 s";
  rig.frame(0.0F);
  EXPECT_EQ(rig.frame(0.0F).brake, 4);
  rig.driver(0, 2, 1);
  rig.frame(0.0F);
  const Handles out = rig.frame(0.0F);
  EXPECT_EQ(out.brake, 0);
  EXPECT_EQ(out.power, 2);
}

TEST(SectionDrive, MissingArmingIsAFaultWithAlarmAndEmergency) {
  Rig rig;
  rig.beacon(kBeaconSegmentBoundary, 0, 800.0F, 0);  // section data, but no arm enable
  rig.key(kKeySelectSection);
  rig.frame(30.0F);
  rig.keyUp(kKeySelectSection);
  rig.frame(30.0F);
  rig.frame(30.0F);
  EXPECT_EQ(rig.panel[kPanelSectionAlarm], 1);
  EXPECT_EQ(rig.panel[kPanelSectionSpeed], kSectionDisplayBlank);
  EXPECT_EQ(rig.out.brake, kEmergency);
}

TEST(SectionDrive, ApproachToTheEndOfAuthorityStopsShortOfIt) {
  // The driver coasts; the train only slows when the protection brakes, by
  // 3.6 km/h/s x notch / 7 (4.0 at the emergency notch).
  constexpr double kEnd = 600.0;
  Rig rig;
  enterSectionMode(rig, 80.0F, static_cast<float>(kEnd));
  double speed = 80.0;
  double position = 0.0;
  bool emergency = false;
  std::int32_t lowest = 8;  // the lowest notch imposed while moving
  for (int i = 0; i < 2000 && speed > 0.0; ++i) {
    const Handles out = rig.frame(static_cast<float>(speed), 100);
    position += speed / 3.6 * 0.1;
    if (out.brake == kEmergency) emergency = true;
    if (out.brake > 0 && out.brake < lowest) lowest = out.brake;
    const double decel = out.brake >= kEmergency ? 4.0 : 3.6 * out.brake / 7.0;
    speed -= decel * 0.1;
  }
  EXPECT_LE(speed, 0.0) << "the train came to a stop";
  EXPECT_LT(position, kEnd) << position;
  EXPECT_GT(position, kEnd - 100.0) << "not far short of the end: " << position;
  EXPECT_FALSE(emergency) << "the service notches were enough";
  EXPECT_LE(lowest, 6) << "the lower notches take part";
  // The target distance shows what is left, within the last 100 m.
  EXPECT_EQ(rig.panel[kPanelDistanceDigits], 0);
  EXPECT_EQ(rig.panel[kPanelDistanceDigits + 1], 0);
}

}  // namespace
}  // namespace cabguard::test
