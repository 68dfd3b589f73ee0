// The notch the protection imposes on vehicles with few or many brake
// notches, and before the host has named the vehicle: never past the
// vehicle's emergency notch, never below the driver's own notch, power cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rig.h"
#include "section_fixture.h"

namespace cabguard::test {
namespace {

constexpr std::int32_t kNoVehicle = -1;

enum class Demand {
  kSection4,   // a section-mode restriction 350 m ahead at 80 km/h: notch 4
  kSection5,   // 330 m: notch 5
  kSection6,   // 314 m: notch 6
  kSection7,   // 280 m: notch 7
  kSectionEB,  // 240 m: emergency
  kPatternService,
  kSpeedLost,
};

struct Row {
  std::int32_t notches;  // kNoVehicle: SetVehicleSpec never called
  Demand demand;
  std::int32_t driverBrake, driverPower;
  std::int32_t brake, power;
};

Handles drive(const Row& row) {
  RigOptions options;
  options.vehicleSpec = row.notches != kNoVehicle;
  options.brakeNotches = row.notches;
  Rig rig(options);
  rig.driver(row.driverBrake, row.driverPower, 1);
  auto section = [&rig](std::int32_t distance) {
    enterSectionMode(rig, 80.0F);
    restriction(rig, 45, distance, 100);
    rig.frame(80.0F, 0);
    return rig.frame(80.0F, 0);
  };
  switch (row.demand) {
    case Demand::kSection4:
      return section(350);
    case Demand::kSection5:
      return section(330);
    case Demand::kSection6:
      return section(314);
    case Demand::kSection7:
      return section(280);
    case Demand::kSectionEB:
      return section(240);
    case Demand::kPatternService:
      rig.run(80.0F, 2000);
      rig.beacon(kBeaconRestriction1, 0, 0.0F, 300 * 1000 + 0);
      return rig.frame(80.0F);
    case Demand::kSpeedLost:
      rig.frame(0.0F);
      return rig.frame(std::numeric_limits<float>::quiet_NaN());
  }
  return {};
}

TEST(NotchRange, ImposedNotchLiesBetweenTheDriversAndTheEmergencyNotch) {
  using D = Demand;
  const Row rows[] = {
      // 8 notches, emergency 9: the fixed notches exist.
      {8, D::kSection7, 0, 2, 7, 0},
      {8, D::kSectionEB, 0, 2, 9, 0},
      {8, D::kSection5, 6, 2, 6, 0},  // the driver brakes harder already: power cut all the same
      {8, D::kPatternService, 3, 2, 8, 0},
      {8, D::kSpeedLost, 0, 2, 9, 0},
      {8, D::kSpeedLost, 12, 2, 12, 0},  // a driver's notch past the emergency notch stays
      // 6 notches, emergency 7.
      {6, D::kSection7, 0, 2, 7, 0},
      {6, D::kSectionEB, 0, 2, 7, 0},
      {6, D::kSection6, 0, 2, 6, 0},
      {6, D::kPatternService, 0, 2, 6, 0},
      {6, D::kSpeedLost, 3, 2, 7, 0},
      // 4 notches, emergency 5: notches 6 and 7 become the emergency notch.
      {4, D::kSection4, 0, 0, 4, 0},
      {4, D::kSection5, 0, 2, 5, 0},
      {4, D::kSection6, 0, 2, 5, 0},
      {4, D::kSection7, 3, 2, 5, 0},
      {4, D::kSectionEB, 0, 2, 5, 0},
      {4, D::kPatternService, 0, 2, 4, 0},
      {4, D::kPatternService, 6, 2, 6, 0},  // full service under the driver's notch
      {4, D::kSpeedLost, 0, 2, 5, 0},
      // One service notch, emergency 2.
      {1, D::kSection7, 0, 2, 2, 0},
      {1, D::kPatternService, 0, 2, 1, 0},
      // No service notch, or none named before the first frame: counted as
      // 8 notches and emergency 9, as if the host had named 8.
      {0, D::kSection7, 0, 2, 7, 0},
      {0, D::kSectionEB, 0, 2, 9, 0},
      {0, D::kPatternService, 0, 2, 8, 0},
      {-5, D::kPatternService, 0, 2, 8, 0},
      {-5, D::kSpeedLost, 0, 2, 9, 0},
      {kNoVehicle, D::kSection7, 0, 2, 7, 0},
      {kNoVehicle, D::kSection5, 0, 2, 5, 0},
      {kNoVehicle, D::kSectionEB, 3, 2, 9, 0},
      {kNoVehicle, D::kPatternService, 3, 2, 8, 0},
      {kNoVehicle, D::kSpeedLost, 0, 2, 9, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.notches << " notches, demand " << static_cast<int>(r.demand) << ", driver "
                 << r.driverBrake);
    const Handles out = drive(r);
    EXPECT_EQ(out.brake, r.brake);
    EXPECT_EQ(out.power, r.power);
    EXPECT_EQ(out.reverser, 1);
    EXPECT_EQ(out.fourth, 0);
  }
}

}  // namespace
}  // namespace cabguard::test
