#include "trace_csv.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/protocol.h"

namespace cabguard::sim {
namespace {

// A row is formed in a buffer with std::to_chars, which gives the same
// characters as printf's %d and %.Nf, and written with one call: printf for
// each value cost five times the drive itself.
class Row {
 public:
  void put(char c) { *p_++ = c; }
  void put(std::string_view text) {
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  void put(std::int64_t v) { p_ = std::to_chars(p_, end(), v).ptr; }
  void fixed(double v, int decimals) {
    p_ = std::to_chars(p_, end(), v, std::chars_format::fixed, decimals).ptr;
  }
  void write(std::FILE* out) const {
    std::fwrite(buf_.data(), 1, static_cast<std::size_t>(p_ - buf_.data()), out);
  }

 private:
  char* end() { return buf_.data() + buf_.size(); }
  // 16 fields; a double in fixed notation takes at most 309 digits before
  // the point, so the longest row fits.
  std::array<char, 4096> buf_{};
  char* p_ = buf_.data();
};

void putSound(Row& row, std::int32_t value) {
  switch (value) {
    case kSoundNoCommand:
      break;
    case kSoundStart:
      row.put("start");
      break;
    case kSoundSilence:
      row.put("silence");
      break;
    case kSoundLoopOn:
      row.put("on");
      break;
    default:
      row.put(std::int64_t{value});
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
  Row row;
  row.fixed(r.time, 4);
  row.put(',');
  row.fixed(r.position, 3);
  row.put(',');
  row.fixed(static_cast<double>(r.speed), 3);
  for (std::int32_t v : {r.driverBrake, r.driverPower, r.brake, r.power, r.reverser, r.mode}) {
    row.put(',');
    row.put(std::int64_t{v});
  }
  row.put(',');
  if (intervenes(r)) row.put(std::int64_t{r.brake});
  row.put(',');
  row.put(std::int64_t{r.approachLamp});
  row.put(',');
  if (r.sectionSpeed != kCodeDisplayBlank && r.sectionSpeed != kSectionDisplayBlank) {
    row.put(std::int64_t{r.sectionSpeed});
  }
  row.put(',');
  std::int64_t tenths = 0;
  if (shownDistance(r.digits, tenths)) {
    const std::int64_t whole = tenths / 10;
    const std::int64_t tenth = std::llabs(tenths % 10);
    if (tenths < 0 && whole == 0) row.put('-');
    row.put(whole);
    row.put('.');
    row.put(tenth);
  }
  for (std::int32_t sound : {r.codeBell, r.patternBell, r.sectionBell}) {
    row.put(',');
    putSound(row, sound);
  }
  row.put('\n');
  row.write(out_);
}

}  // namespace cabguard::sim
