#include "trace_csv.h"

namespace cabguard::sim {

TraceWriter::TraceWriter(std::FILE* out) : out_(out) {
  std::fputs(
      "time_s,position_m,speed_kmh,driver_brake,driver_power,brake,power,reverser,mode,"
      "approach_lamp,section_speed,digit_thousands,digit_hundreds,digit_tens,digit_units,"
      "digit_tenths,code_bell,pattern_bell,section_bell\n",
      out_);
}

void TraceWriter::onFrame(const FrameRow& r) {
  std::fprintf(out_, "%.4f,%.3f,%.3f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", r.time,
               r.position, static_cast<double>(r.speed), r.driverBrake, r.driverPower, r.brake,
               r.power, r.reverser, r.mode, r.approachLamp, r.sectionSpeed, r.digits[0],
               r.digits[1], r.digits[2], r.digits[3], r.digits[4], r.codeBell, r.patternBell,
               r.sectionBell);
}

}  // namespace cabguard::sim
