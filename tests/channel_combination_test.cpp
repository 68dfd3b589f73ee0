// A brake demand of the active mode counts when either channel raises it,
// and only while that mode is active and its equipment is switched in.
#include <gtest/gtest.h>

#include "controller/controller.h"

namespace cabguard {
namespace {

constexpr std::int32_t kNotches = 8;
constexpr std::int32_t kEmergency = 9;

struct Row {
  const char* name;
  ChannelPair Controller::*flag;
  bool demand;  // the flag's value that raises the demand
  int mode;     // the mode whose demand it is (modes 1 and 2 share theirs)
  bool patternEquipment;
  std::int32_t notch;
};

const Row kRows[] = {
    {"patternServiceOk", &Controller::patternServiceOk, false, 0, true, kNotches},
    {"patternEmergencyOk", &Controller::patternEmergencyOk, false, 0, true, kEmergency},
    {"codeServiceOk", &Controller::codeServiceOk, false, 1, false, 7},
    {"codeEmergencyOk", &Controller::codeEmergencyOk, false, 2, false, kEmergency},
    {"sectionEmergencyOk", &Controller::sectionEmergencyOk, false, 3, false, kEmergency},
    {"sectionB7Ok", &Controller::sectionB7Ok, false, 3, false, 7},
    {"sectionB6Demand", &Controller::sectionB6Demand, true, 3, false, 6},
    {"sectionB5Demand", &Controller::sectionB5Demand, true, 3, false, 5},
    {"sectionB4Demand", &Controller::sectionB4Demand, true, 3, false, 4},
    {"sectionB1Demand", &Controller::sectionB1Demand, true, 3, false, 1},
};

// The brake notch with the one flag set on one channel, everything else
// showing no demand, the driver's brake released.
std::int32_t notchFor(const Row& row, int channel, int activeMode, bool equipmentOn) {
  Controller c;
  c.reset();
  c.sectionB1Demand = {false, false};  // the reset keeps the previous run's value
  (c.*row.flag)[channel] = row.demand;
  c.activeMode = activeMode;
  c.patternOn = row.patternEquipment ? equipmentOn : true;
  c.modesOn = row.patternEquipment ? true : equipmentOn;
  c.combineChannels();
  c.combineSectionFlags();
  return c.decideBrake(kNotches, kEmergency, false).brake;
}

TEST(ChannelCombination, EitherChannelsDemandBrakesInItsOwnModeOnly) {
  for (const Row& row : kRows) {
    for (int channel = 0; channel < kChannels; ++channel) {
      SCOPED_TRACE(::testing::Message() << row.name << " on channel " << channel);
      EXPECT_EQ(notchFor(row, channel, row.mode, true), row.notch);
      const int otherMode = row.mode == 0 ? 3 : 0;
      EXPECT_EQ(notchFor(row, channel, otherMode, true), 0);
      EXPECT_EQ(notchFor(row, channel, row.mode, false), 0) << "equipment cut out";
    }
  }
}

TEST(ChannelCombination, CodeDemandsCountInBothCodeModes) {
  const Row& service = kRows[2];
  for (int mode : {1, 2})
    for (int channel = 0; channel < kChannels; ++channel)
      EXPECT_EQ(notchFor(service, channel, mode, true), 7) << mode << " " << channel;
}

}  // namespace
}  // namespace cabguard
