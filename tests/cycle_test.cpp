// The brake decision's chain and the output tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "rig.h"

namespace cabguard::test {
namespace {

// Runs one frame on a fresh rig, then compares each panel and sound element with the value it is
// expected to hold when nothing has written to it.
TEST(Outputs, OnlyListedElementsAreWritten) {
  Rig rig;
  rig.frame(0.0F);
  for (int i = 0; i < 256; ++i) {
    const bool listed = std::find(kPanelElementsWritten.begin(), kPanelElementsWritten.end(), i) !=
                        kPanelElementsWritten.end();
    // Comparing the two booleans checks both directions: a listed element must have changed and an
    // unlisted one must still hold kUntouched. A failure doesn't stop the loop, so one run reports
    // every wrong index.
    EXPECT_EQ(listed, rig.panel[i] != kUntouched) << "panel " << i;
  }
  for (int i = 0; i < 32; ++i) {
    const bool listed = std::find(kSoundElementsWritten.begin(), kSoundElementsWritten.end(), i) !=
                        kSoundElementsWritten.end();
    EXPECT_EQ(listed, rig.sound[i] != kUntouched) << "sound " << i;
  }
}

// The ten permits and requests as the combination leaves them; the defaults
// demand nothing.
struct BrakeFlags {
  // Permits and requests have opposite senses: a permit demands braking when false, a request when
  // true.
  bool codeEmergency = true;
  bool patternEmergency = true;
  bool sectionEmergency = true;
  bool patternService = true;
  bool codeService = true;
  bool sectionB7 = true;
  bool b6 = false;
  bool b5 = false;
  bool b4 = false;
  bool b1 = false;
};

// One case: the flags, the train's two notch figures and the driver's handles go in; brake and
// power are the expected result. In every row emergencyNotch is notchCount + 1.
struct BrakeRow {
  const char* name;
  BrakeFlags flags;
  std::int32_t notchCount, emergencyNotch;
  std::int32_t driverBrake, driverPower;
  std::int32_t brake, power;
};

// Feeds each row's flags and handles straight to decideBrake, so the order of its tests is checked
// without running a frame.
TEST(BrakeDecision, ChainOfTests) {
  // Starts from flags that demand nothing, so a row names just the flags it changes.
  auto with = [](auto set) {
    BrakeFlags f;
    set(f);
    return f;
  };
  const BrakeRow rows[] = {
      {"no demand", {}, 8, 9, 3, 2, 3, 2},
      {"code emergency at the emergency notch",
       with([](BrakeFlags& f) { f.codeEmergency = false; }), 8, 9, 9, 2, 9, 0},
      {"pattern emergency", with([](BrakeFlags& f) { f.patternEmergency = false; }), 8, 9, 0, 4, 9,
       0},
      {"section emergency", with([](BrakeFlags& f) { f.sectionEmergency = false; }), 4, 5, 0, 4, 5,
       0},
      {"emergency beats every other demand", with([](BrakeFlags& f) {
         // The lesser demands are set as well, so a result of 9 shows that they don't hold the
         // brake at a lower notch.
         f.sectionEmergency = false;
         f.patternService = false;
         f.b1 = true;
       }),
       8, 9, 0, 1, 9, 0},
      {"full service, fewer than 7 notches", with([](BrakeFlags& f) { f.patternService = false; }),
       4, 5, 3, 3, 4, 0},
      {"full service, more than 7 notches", with([](BrakeFlags& f) { f.patternService = false; }),
       12, 13, 3, 3, 12, 0},
      {"full service lowers a notch above the count",
       with([](BrakeFlags& f) { f.patternService = false; }), 8, 9, 8, 0, 8, 0},
      {"full service leaves the emergency notch, power cut",
       with([](BrakeFlags& f) { f.patternService = false; }), 8, 9, 9, 3, 9, 0},
      {"full service at the emergency notch falls through to notch 1", with([](BrakeFlags& f) {
         // The driver is already at 9, so neither full service at 8 nor notch 1 lowers the brake,
         // but the power still drops from 3 to 0.
         f.patternService = false;
         f.b1 = true;
       }),
       8, 9, 9, 3, 9, 0},
      {"code notch 7", with([](BrakeFlags& f) { f.codeService = false; }), 8, 9, 6, 2, 7, 0},
      {"code notch 7 below a higher driver notch, power cut",
       with([](BrakeFlags& f) { f.codeService = false; }), 8, 9, 8, 2, 8, 0},
      {"section notch 7 with few notches is the emergency notch",
       with([](BrakeFlags& f) { f.sectionB7 = false; }), 4, 5, 0, 2, 5, 0},
      {"notch 6 before notch 4", with([](BrakeFlags& f) {
         // The driver's 5 is above notch 4 but below notch 6, so the answer has to be 6.
         f.b6 = true;
         f.b4 = true;
       }),
       8, 9, 5, 1, 6, 0},
      {"driver at 6 passes notches 6 and 4, power cut", with([](BrakeFlags& f) {
         f.b6 = true;
         f.b4 = true;
       }),
       8, 9, 6, 1, 6, 0},
      {"notch 7 test fails, notch 5 holds", with([](BrakeFlags& f) {
         // The driver's 7 already meets the demand for 7, and the request for 5 must not pull it
         // down.
         f.codeService = false;
         f.b5 = true;
       }),
       8, 9, 7, 1, 7, 0},
      {"notch 5", with([](BrakeFlags& f) { f.b5 = true; }), 8, 9, 4, 1, 5, 0},
      {"notch 4", with([](BrakeFlags& f) { f.b4 = true; }), 8, 9, 3, 1, 4, 0},
      {"notch 1", with([](BrakeFlags& f) { f.b1 = true; }), 8, 9, 0, 5, 1, 0},
      {"notch 1 with the brake applied, power cut", with([](BrakeFlags& f) { f.b1 = true; }), 8, 9,
       1, 5, 1, 0},
      {"negative driver notch under notch 1", with([](BrakeFlags& f) { f.b1 = true; }), 8, 9, -3, 5,
       1, 0},
  };
  for (const BrakeRow& r : rows) {
    Controller c;
    std::int32_t dt = 0;
    VehicleState state{};
    // The fourth value is a nonzero 77 so that the check for 0 below can tell a cleared field from
    // one copied from the driver.
    Handles driver{r.driverBrake, r.driverPower, -1, 77};
    c.bind(dt, state, driver);
    // All ten flags are set for every row, so no result rests on the controller's own defaults.
    c.codeEmergencyPermit = r.flags.codeEmergency;
    c.patternEmergencyPermit = r.flags.patternEmergency;
    c.sectionEmergencyPermit = r.flags.sectionEmergency;
    c.patternServicePermit = r.flags.patternService;
    c.codeServicePermit = r.flags.codeService;
    c.sectionB7Permit = r.flags.sectionB7;
    c.sectionB6Request = r.flags.b6;
    c.sectionB5Request = r.flags.b5;
    c.sectionB4Request = r.flags.b4;
    c.sectionB1Request = r.flags.b1;
    const Handles out = c.decideBrake(r.notchCount, r.emergencyNotch, false);
    EXPECT_EQ(out.brake, r.brake) << r.name;
    // Only the row without a demand keeps the driver's power; every other row expects 0, even
    // where the brake stays as the driver set it.
    EXPECT_EQ(out.power, r.power) << r.name;
    EXPECT_EQ(out.reverser, -1) << r.name;
    EXPECT_EQ(out.fourth, 0) << r.name;
  }
}

}  // namespace
}  // namespace cabguard::test
