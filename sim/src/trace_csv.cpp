/*
 * Writes the trace as CSV to a stream that the caller opens and closes. The constructor prints the
 * header at once and each onFrame call appends one row, so the order of fields there must match
 * both the header and the numbers in trace_column. An empty field still gets its comma, which
 * keeps later columns in place.
 */
#include "trace_csv.h"

#include <cinttypes>
#include <cstdlib>

#include "common/protocol.h"

namespace cabguard::sim {
namespace {

void putSound(std::FILE* out, std::int32_t value) {
  switch (value) {
    case kSoundNoCommand:
      break;
    case kSoundStart:
      std::fputs("start", out);
      break;
    case kSoundSilence:
      std::fputs("silence", out);
      break;
    case kSoundLoopOn:
      std::fputs("on", out);
      break;
    // A value without a word of its own is written as its number, so it stays visible in the
    // trace.
    default:
      std::fprintf(out, "%" PRId32, value);
  }
}

// The distance the five digits show (thousands .. tenths), in tenths of a
// metre; a digit showing nothing counts as none, all five blank as no value.
bool shownDistance(const std::array<std::int32_t, 5>& digits, std::int64_t& tenths) {
  // Digits 0, 1, 2, 3, 4 add up to 1234 tenths, which is 123.4 m.
  static constexpr std::int64_t kWeight[5] = {10000, 1000, 100, 10, 1};
  bool any = false;
  tenths = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] == kDigitBlank) continue;
    any = true;
    tenths += digits[i] * kWeight[i];
  }
  return any;
}

}  // namespace

TraceWriter::TraceWriter(std::FILE* out) : out_(out) {
  std::fputs(
      "time_s,position_m,speed_kmh,driver_brake,driver_power,brake,power,reverser,mode,imposed,"
      "approach_lamp,section_speed_kmh,target_distance_m,code_bell,pattern_bell,section_bell\n",
      out_);
}

void TraceWriter::onFrame(const FrameRow& r) {
  std::fprintf(out_, "%.4f,%.3f,%.3f,%d,%d,%d,%d,%d,%d,", r.time, r.position,
               static_cast<double>(r.speed), r.driverBrake, r.driverPower, r.brake, r.power,
               r.reverser, r.mode);
  // Repeats the brake notch, only in frames where intervenes holds.
  if (intervenes(r)) std::fprintf(out_, "%d", r.brake);
  std::fprintf(out_, ",%d,", r.approachLamp);
  // Either of two blank codes leaves the field empty; a speed of 0 is still written.
  if (r.sectionSpeed != kCodeDisplayBlank && r.sectionSpeed != kSectionDisplayBlank) {
    std::fprintf(out_, "%d", r.sectionSpeed);
  }
  std::fputc(',', out_);
  std::int64_t tenths = 0;
  if (shownDistance(r.digits, tenths)) {
    const std::int64_t whole = tenths / 10;
    // The remainder takes the sign of the dividend, so llabs keeps a second minus out: -1234 gives
    // -123 and 4.
    const std::int64_t tenth = std::llabs(tenths % 10);
    // For -5 tenths the whole part is 0 and loses the sign, so it is put back by hand to give
    // -0.5.
    std::fprintf(out_, "%s%" PRId64 ".%" PRId64, tenths < 0 && whole == 0 ? "-" : "", whole, tenth);
  }
  for (std::int32_t sound : {r.codeBell, r.patternBell, r.sectionBell}) {
    std::fputc(',', out_);
    putSound(out_, sound);
  }
  std::fputc('\n', out_);
}

}  // namespace cabguard::sim
