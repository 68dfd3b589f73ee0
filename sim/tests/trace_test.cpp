// The trace's columns as an author reads them: blank displays and sounds
// without a command as empty fields, sounds by name, one target distance
// from the five digits, and the imposed notch only where the plug-in
// replaced the driver's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

#include "common/protocol.h"
#include "trace_csv.h"

namespace cabguard::sim {
namespace {

struct ClosedFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The header and the one row the writer gives for row.
std::pair<std::string, std::string> written(const FrameRow& row) {
  std::unique_ptr<std::FILE, ClosedFile> f(std::tmpfile());
  TraceWriter writer(f.get());
  writer.onFrame(row);
  std::rewind(f.get());
  char line[4096];
  std::string header = std::fgets(line, sizeof line, f.get()) ? line : "";
  std::string data = std::fgets(line, sizeof line, f.get()) ? line : "";
  return {header, data};
}

// The fields of the row from imposed on (after the nine fixed columns).
std::string tail(const std::string& line) {
  std::size_t at = 0;
  for (int i = 0; i < 9; ++i)
    at = line.find(',', at) + 1;
  return line.substr(at);
}

TEST(Trace, ColumnsCarryTheirUnits) {
  const std::string header = written(FrameRow{}).first;
  EXPECT_EQ(header,
            "time_s,position_m,speed_kmh,driver_brake,driver_power,brake,power,reverser,mode,"
            "imposed,approach_lamp,section_speed_kmh,target_distance_m,code_bell,pattern_bell,"
            "section_bell\n");
}

TEST(Trace, FieldsShowWhatTheCabShows) {
  struct Case {
    const char* what;
    std::int32_t brake, power;  // returned; the driver has brake 3, power 2
    std::int32_t sectionSpeed;  // panel 74
    std::array<std::int32_t, 5> digits;
    std::int32_t codeBell, patternBell, sectionBell;
    std::string fields;  // imposed .. section_bell
  };
  const Case cases[] = {
      {"outside section mode", 3, 2, -10, {10, 10, 10, 10, 10}, 2, 2, -10000, ",0,,,,,silence\n"},
      {"section display during a fault",
       3,
       2,
       -20,
       {0, 4, 5, 2, 3},
       2,
       1,
       2,
       ",0,,452.3,,start,\n"},
      {"display at 0 and the full distance",
       3,
       2,
       0,
       {1, 0, 0, 0, 0},
       1,
       2,
       2,
       ",0,0,1000.0,start,,\n"},
      {"leading digits blank", 3, 2, 45, {10, 10, 4, 5, 3}, 2, 2, 2, ",0,45,45.3,,,\n"},
      {"a distance behind the train", 3, 2, 30, {0, 0, 0, -4, -5}, 2, 2, 2, ",0,30,-4.5,,,\n"},
      {"less than a metre behind", 3, 2, 30, {0, 0, 0, 0, -5}, 2, 2, 7, ",0,30,-0.5,,,7\n"},
      {"notch 7 imposed", 7, 0, 25, {0, 0, 0, 0, 0}, 2, 2, 1, "7,0,25,0.0,,,start\n"},
      {"power cut only", 3, 0, 25, {0, 0, 0, 0, 0}, 2, 2, 2, "3,0,25,0.0,,,\n"},
  };
  for (const Case& c : cases) {
    FrameRow row;
    row.driverBrake = 3;
    row.driverPower = 2;
    row.brake = c.brake;
    row.power = c.power;
    row.sectionSpeed = c.sectionSpeed;
    row.digits = c.digits;
    row.codeBell = c.codeBell;
    row.patternBell = c.patternBell;
    row.sectionBell = c.sectionBell;
    EXPECT_EQ(tail(written(row).second), c.fields) << c.what;
  }
}

}  // namespace
}  // namespace cabguard::sim

namespace cabguard::sim {
namespace {

// The numbers of a row are the characters printf's %.4f, %.3f and %d give,
// for every kind of value: ties at the last decimal, negative zero, huge
// and tiny magnitudes, the extremes of the notches.
TEST(Trace, NumbersAreWhatPrintfWrites) {
  std::mt19937_64 rng(20270104);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  const double special[] = {0.0,   -0.0,   0.00005,  0.00015,      1.0005, 2.5e-4,
                            1e300, -1e300, 4.9e-324, 123456.78945, 0.0625, -0.0005};
  for (int k = 0; k < 2000; ++k) {
    FrameRow row;
    row.time = k < 12 ? special[k] : wide(rng);
    row.position = k < 12 ? special[11 - k] : wide(rng) / 7.0;
    row.speed = static_cast<float>(k < 12 ? special[k] : wide(rng) / 3000.0);
    row.driverBrake = k % 3 == 0 ? INT32_MIN : static_cast<std::int32_t>(rng());
    row.driverPower = k % 5 == 0 ? INT32_MAX : static_cast<std::int32_t>(rng());
    row.brake = static_cast<std::int32_t>(rng() % 20) - 10;
    row.power = static_cast<std::int32_t>(rng() % 6);
    row.reverser = -1;
    row.mode = static_cast<std::int32_t>(rng() % 4);
    row.sectionSpeed = kCodeDisplayBlank;
    row.digits = {10, 10, 10, 10, 10};
    row.codeBell = row.patternBell = row.sectionBell = kSoundNoCommand;
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%.4f,%.3f,%.3f,%d,%d,%d,%d,%d,%d,", row.time,
                  row.position, static_cast<double>(row.speed), row.driverBrake, row.driverPower,
                  row.brake, row.power, row.reverser, row.mode);
    const std::string line = written(row).second;
    ASSERT_EQ(line.substr(0, std::strlen(expected)), expected) << k;
  }
}

}  // namespace
}  // namespace cabguard::sim
