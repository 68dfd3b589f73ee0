// What a frame may leave in the host's panel and sound arrays: every element
// the plug-in writes, the values it can take, the modes in which it may leave
// its dark value, and the few relations that tie elements together. It is
// written from what the cab shows, not from the plug-in's code, so that the
// tests and fuzz targets that hold the outputs against it catch a fault in
// the code instead of repeating it.
//
// The mode is the one the frame shows in panel element 254. The display
// scales are ZEMKA.ini's [Disp] integers as the run read them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace cabguard::oracle {

inline constexpr std::int32_t kSilenced = -10000;

struct DisplayScales {
  std::int32_t secNum = 20;     // steps of a full 200 m bar
  std::int32_t stpSecNum = 50;  // steps of the stop-distance bar per 1000 m
  std::int32_t crssNum = 50;    // steps of a crossing marker per 1000 m
};

enum class Values : std::uint8_t {
  Lamp,            // 0 or 1
  Mode,            // 0 pattern, 1 signal code, 2 restricted speed, 3 section
  Zero,            // 0
  NoDigit,         // 10
  Blank,           // -10, a speed display that shows nothing
  SectionDisplay,  // 0 off, 1 on, 2 on with reverse running allowed
  TargetBar,       // 0 .. ZM_Sec_num
  SectionBar,      // 0 .. 2 x ZM_Sec_num: above ZM_Sec_num a block covered to its end
  StopBar,         // 0 dark, else 1 .. the bar's steps within 1000 m
  Marker,          // 0 .. ZM_Crss_num
  Thousands,       // at most 1 (the distance stops at 1000 m); negative past the target
  Digit,           // -9 .. 9, negative past the target
  CodeSpeed,       // -10 or one of the signal-code limits
  SectionSpeed,    // any: the notch-7 curve, a target speed, or -10 / -20 blank
  Sound,           // 1 start, 2 no new command, -10000 silence
  NoStart,         // 2 or -10000: the sound is not started outside its mode
  Silenced,        // -10000
  Loop,            // 0 plays, -10000 silence
};

inline constexpr std::uint8_t kModes0 = 1U << 0;
inline constexpr std::uint8_t kModes1 = 1U << 1;
inline constexpr std::uint8_t kModes2 = 1U << 2;
inline constexpr std::uint8_t kModes3 = 1U << 3;
inline constexpr std::uint8_t kModes12 = kModes1 | kModes2;
inline constexpr std::uint8_t kAllModes = 0x0F;

struct Element {
  int index;
  Values inModes;  // the values while one of modes is active
  std::uint8_t modes;
  Values otherwise;  // the values in every other mode
};

inline constexpr std::array<Element, 46> kPanel{{
    {2, Values::Lamp, kModes0, Values::Zero},        // pattern on
    {3, Values::Lamp, kModes0, Values::Zero},        // pattern approach
    {4, Values::Lamp, kModes0, Values::Zero},        // override
    {5, Values::Lamp, kModes0, Values::Zero},        // pattern brake
    {6, Values::Lamp, kModes0, Values::Zero},        // track data
    {7, Values::Lamp, kModes0, Values::Zero},        // pattern not ready
    {8, Values::Lamp, kModes0, Values::Zero},        // pattern emergency
    {14, Values::TargetBar, kModes3, Values::Zero},  // 0-200 m
    {15, Values::TargetBar, kModes3, Values::Zero},  // 200-400 m
    {16, Values::TargetBar, kModes3, Values::Zero},  // 400-600 m
    {17, Values::TargetBar, kModes3, Values::Zero},  // 600-800 m
    {18, Values::TargetBar, kModes3, Values::Zero},  // 800-1000 m
    {28, Values::StopBar, kModes3, Values::Zero},
    {29, Values::SectionDisplay, kModes3, Values::Zero},
    {30, Values::Zero, kAllModes, Values::Zero},
    {31, Values::Marker, kModes3, Values::Zero},
    {32, Values::Marker, kModes3, Values::Zero},
    {33, Values::Marker, kModes3, Values::Zero},
    {34, Values::Marker, kModes3, Values::Zero},
    {36, Values::Lamp, kAllModes, Values::Zero},      // signal-code or restricted mode
    {37, Values::Lamp, kAllModes, Values::Zero},      // section mode
    {52, Values::Lamp, kModes12, Values::Zero},       // signal-code equipment
    {53, Values::Lamp, kModes12, Values::Zero},       // signal-code mode
    {54, Values::Lamp, kModes2, Values::Zero},        // restricted-speed mode
    {56, Values::Lamp, kModes1, Values::Zero},        // low speed
    {57, Values::Lamp, kModes12, Values::Zero},       // code service brake
    {58, Values::Lamp, kModes12, Values::Zero},       // code emergency brake
    {59, Values::Lamp, kModes12, Values::Zero},       // modes cut out
    {60, Values::SectionBar, kModes3, Values::Zero},  // 0-200 m
    {61, Values::SectionBar, kModes3, Values::Zero},
    {62, Values::SectionBar, kModes3, Values::Zero},
    {63, Values::SectionBar, kModes3, Values::Zero},
    {64, Values::SectionBar, kModes3, Values::Zero},  // 800-1000 m
    {65, Values::Thousands, kModes3, Values::NoDigit},
    {66, Values::Digit, kModes3, Values::NoDigit},  // hundreds
    {67, Values::Digit, kModes3, Values::NoDigit},  // tens
    {68, Values::Digit, kModes3, Values::NoDigit},  // units
    {69, Values::Digit, kModes3, Values::NoDigit},  // tenths
    {70, Values::Lamp, kModes1, Values::Zero},      // code 0 or 2
    {71, Values::Lamp, kModes1, Values::Zero},      // code 3
    {72, Values::CodeSpeed, kModes1, Values::Blank},
    {74, Values::SectionSpeed, kModes3, Values::Blank},
    {76, Values::Lamp, kModes3, Values::Zero},    // section fault
    {77, Values::Lamp, kAllModes, Values::Zero},  // section speed display at 0
    {78, Values::Lamp, kModes3, Values::Zero},    // section warning
    {254, Values::Mode, kAllModes, Values::Mode},
}};

inline constexpr std::array<Element, 9> kSound{{
    {4, Values::Sound, kModes12, Values::Silenced},  // signal-code bell
    {5, Values::Sound, kModes0, Values::Silenced},   // pattern bell
    {6, Values::Sound, kModes3, Values::Silenced},   // section bell
    {25, Values::Sound, kModes3, Values::Silenced},  // section mode entered
    {26, Values::Sound, kModes0, Values::NoStart},   // pattern mode entered
    {27, Values::Sound, kModes2, Values::NoStart},   // restricted-speed mode entered
    {28, Values::Sound, kModes1, Values::NoStart},   // signal-code mode entered
    {29, Values::Sound, kAllModes, Values::Sound},   // the channels disagree
    {30, Values::Loop, kModes0, Values::Silenced},   // pattern emergency alarm
}};

inline constexpr int kPanelLength = 255;  // the host's arrays hold at least this many
inline constexpr int kSoundLength = 31;

template <std::size_t N>
constexpr bool listed(const std::array<Element, N>& table, int index) {
  for (const Element& e : table)
    if (e.index == index) return true;
  return false;
}

namespace detail {

constexpr std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Between 0 and limit, whichever side of 0 the limit lies.
constexpr bool between0(std::int32_t v, std::int64_t limit) {
  return v >= clampToInt32(std::min<std::int64_t>(0, limit)) &&
         v <= clampToInt32(std::max<std::int64_t>(0, limit));
}

constexpr bool stopBar(std::int32_t v, std::int32_t stpSecNum) {
  if (v == 0) return true;
  if (v < 1) return false;
  // The bar's step is 1000 / ZM_StpSec_num whole metres; the distance shown
  // is below 1000 m. A scale without a whole step leaves the bar dark.
  if (stpSecNum >= 1 && stpSecNum <= 1000) return v <= 1000 / (1000 / stpSecNum);
  // A negative step: the bar counts the distance past the target.
  return stpSecNum >= -1000 && stpSecNum <= -1;
}

}  // namespace detail

constexpr bool inSet(Values set, std::int32_t v, const DisplayScales& s) {
  switch (set) {
    case Values::Lamp:
      return v == 0 || v == 1;
    case Values::Mode:
      return v >= 0 && v <= 3;
    case Values::Zero:
      return v == 0;
    case Values::NoDigit:
      return v == 10;
    case Values::Blank:
      return v == -10;
    case Values::SectionDisplay:
      return v >= 0 && v <= 2;
    case Values::TargetBar:
      return detail::between0(v, s.secNum);
    case Values::SectionBar:
      return detail::between0(v, 2 * static_cast<std::int64_t>(s.secNum));
    case Values::StopBar:
      return detail::stopBar(v, s.stpSecNum);
    case Values::Marker:
      return detail::between0(v, s.crssNum);
    case Values::Thousands:
      return v >= std::numeric_limits<std::int32_t>::min() / 1000 && v <= 1;
    case Values::Digit:
      return v >= -9 && v <= 9;
    case Values::CodeSpeed:
      for (std::int32_t limit : {-10, 15, 25, 45, 55, 65, 75, 90, 100, 110})
        if (v == limit) return true;
      return false;
    case Values::SectionSpeed:
      return true;
    case Values::Sound:
      return v == 1 || v == 2 || v == kSilenced;
    case Values::NoStart:
      return v == 2 || v == kSilenced;
    case Values::Silenced:
      return v == kSilenced;
    case Values::Loop:
      return v == 0 || v == kSilenced;
  }
  return false;
}

struct Violation {
  bool found = false;
  bool sound = false;  // which array
  int index = 0;
  std::int32_t value = 0;
  const char* rule = "";
};

namespace detail {

constexpr Violation at(bool sound, int index, std::int32_t value, const char* rule) {
  return Violation{true, sound, index, value, rule};
}

template <std::size_t N>
constexpr Violation checkTable(const std::array<Element, N>& table, const std::int32_t* values,
                               bool sound, std::int32_t mode, const DisplayScales& s) {
  const auto bit = static_cast<std::uint8_t>(1U << mode);
  for (const Element& e : table) {
    const bool active = (e.modes & bit) != 0;
    const std::int32_t v = values[e.index];
    if (!inSet(active ? e.inModes : e.otherwise, v, s))
      return at(sound, e.index, v, active ? "outside its values" : "lit outside its modes");
  }
  return {};
}

// The five distance digits read as one distance: one sign, and at most
// 1000.0 m, where the distance stops.
constexpr Violation checkDigits(const std::int32_t* panel) {
  const std::int64_t whole =
      std::int64_t{1000} * panel[65] + 100 * panel[66] + 10 * panel[67] + panel[68];
  bool negative = false;
  bool positive = false;
  for (int i = 65; i <= 69; ++i) {
    negative = negative || panel[i] < 0;
    positive = positive || panel[i] > 0;
  }
  if (negative && positive) return at(false, 65, panel[65], "digits of both signs");
  if (whole > 1000 || (whole == 1000 && panel[69] != 0))
    return at(false, 65, panel[65], "digits beyond 1000 m");
  return {};
}

}  // namespace detail

// The first element of the frame's outputs that no frame of the plug-in can
// show, or none.
constexpr Violation checkOutputs(const std::int32_t* panel, const std::int32_t* sound,
                                 const DisplayScales& s) {
  using detail::at;
  const std::int32_t mode = panel[254];
  if (!inSet(Values::Mode, mode, s)) return at(false, 254, mode, "not a mode");
  if (const Violation v = detail::checkTable(kPanel, panel, false, mode, s); v.found) return v;
  if (const Violation v = detail::checkTable(kSound, sound, true, mode, s); v.found) return v;

  if (panel[36] != ((mode == 1 || mode == 2) ? 1 : 0))
    return at(false, 36, panel[36], "not the signal-code or restricted mode");
  if (panel[37] != (mode == 3 ? 1 : 0)) return at(false, 37, panel[37], "not the section mode");
  if (panel[77] != (panel[74] == 0 ? 1 : 0))
    return at(false, 77, panel[77], "not whether panel 74 is 0");
  // In the code modes either the mode lamp or the cut-out lamp is lit.
  if (mode == 1 && panel[53] + panel[59] != 1)
    return at(false, 53, panel[53], "neither or both of mode and cut-out");
  if (mode == 2 && panel[54] + panel[59] != 1)
    return at(false, 54, panel[54], "neither or both of mode and cut-out");
  // One code lamp at most, and none while a code speed is shown.
  if (panel[70] + panel[71] > 1) return at(false, 70, panel[70], "two code lamps");
  if (panel[72] != -10 && panel[70] + panel[71] != 0)
    return at(false, 70, panel[70], "a code lamp with a code speed");
  if (mode == 3) {
    if (const Violation v = detail::checkDigits(panel); v.found) return v;
    // A bar further ahead fills only after the nearer ones (14 is 0-200 m).
    if (s.secNum > 0)
      for (int i = 15; i <= 18; ++i)
        if (panel[i] > panel[i - 1]) return at(false, i, panel[i], "fuller than a nearer bar");
  }
  return {};
}

}  // namespace cabguard::oracle
