/*
 * Works out, frame by frame, why the protection braked, and puts that cause into words. onFrame
 * first updates the standstill clock and takes over the mode left by the previous frame, then asks
 * classify about a frame for which intervenes holds. classify reads the lamps, speed, reverser and
 * notch. Since the clock, the mode and the last cause carry over between calls, one CauseReader
 * has to see the frames of one drive in order.
 */
#include "causes.h"

#include <cmath>
#include <cstdio>

#include "common/protocol.h"

namespace cabguard::sim {
namespace {

// The two code lamps: code 0 or 2, and code 3.
constexpr int kPanelCodeLampStop = kPanelCodeLamps;
constexpr int kPanelCodeLampThree = kPanelCodeLamps + 1;

// The plug-in's own standstill: below 0.9 km/h for more than 3 s.
constexpr double kStandstillSpeed = 0.9;
constexpr double kStandstillTime = 3.0;
// Running back faster than this with the reverser forward is a roll-back.
constexpr double kRollBackSpeed = -5.0;

struct CodeLimit {
  std::int32_t code;
  std::int32_t kmh;
};
// Read in both directions: shownCode goes from speed to code, codeSpeed from code to speed. The
// speeds must stay distinct, or shownCode would answer with the first match.
constexpr CodeLimit kCodeLimits[] = {{4, 15}, {5, 25},  {6, 45},   {7, 55},  {8, 65},
                                     {9, 75}, {10, 90}, {11, 100}, {12, 110}};

// The code behind the signal-code display and its lamps; -1 when none shows.
std::int32_t shownCode(const std::int32_t* panel) {
  // The speed display goes before the lamps, so a lamp counts only when the display matches no
  // limit. A display of 65 gives code 8 whatever the lamps show.
  for (const CodeLimit& c : kCodeLimits) {
    if (panel[kPanelCodeSpeed] == c.kmh) return c.code;
  }
  if (panel[kPanelCodeLampThree] != 0) return 3;
  // Codes 0 and 2 share this lamp, so a result of 0 stands for either.
  if (panel[kPanelCodeLampStop] != 0) return 0;
  return -1;
}

std::int32_t codeSpeed(std::int32_t code) {
  for (const CodeLimit& c : kCodeLimits) {
    if (c.code == code) return c.kmh;
  }
  // Codes without a table entry get 0, so code 3 is worded "code 3 (0 km/h) exceeded".
  return 0;
}

std::string format(const char* fmt, auto... args) {
  // snprintf cuts the text at 127 characters plus the terminator. The arguments pass as C varargs,
  // so they must match the format's specifiers.
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// The equipment a cause belongs to: pattern, signal code, section.
int equipment(CauseKind kind) {
  // The numbers need only differ between groups, since onFrame compares them for equality.
  switch (kind) {
    case CauseKind::PatternCurve:
    case CauseKind::PatternNotReady:
    case CauseKind::PatternEmergency:
      return 0;
    case CauseKind::CodeLimit:
    case CauseKind::LowSpeedLimit:
    case CauseKind::RestrictedLimit:
    case CauseKind::CodeEmergency:
    case CauseKind::RollBack:
      return 1;
    case CauseKind::SectionNotch:
    case CauseKind::SectionHold:
    case CauseKind::SectionEmergencyCurve:
    case CauseKind::SectionFault:
      return 3;
    case CauseKind::Other:
      break;
  }
  return -1;
}

}  // namespace

bool isEmergency(CauseKind kind) {
  switch (kind) {
    case CauseKind::PatternEmergency:
    case CauseKind::CodeEmergency:
    case CauseKind::RollBack:
    case CauseKind::SectionEmergencyCurve:
    case CauseKind::SectionFault:
      return true;
    // A new emergency kind has to be listed above, or onFrame will not latch it.
    default:
      return false;
  }
}

std::string causeText(const Cause& cause) {
  switch (cause.kind) {
    case CauseKind::PatternCurve:
      return "pattern brake curve";
    case CauseKind::PatternNotReady:
      return "pattern not ready";
    case CauseKind::PatternEmergency:
      return "emergency: signal passed too close";
    case CauseKind::CodeLimit:
      // shownCode's -1 has to be caught before codeSpeed, which knows no such code.
      if (cause.detail < 0) return "no signal code (0 km/h) exceeded";
      return format("code %d (%d km/h) exceeded", cause.detail, codeSpeed(cause.detail));
    case CauseKind::LowSpeedLimit:
      return "low-speed selection (25 km/h) exceeded";
    case CauseKind::RestrictedLimit:
      return "restricted speed (25 km/h) exceeded";
    case CauseKind::CodeEmergency:
      return cause.detail == 0 ? "emergency: stop code" : "emergency: no signal code";
    case CauseKind::RollBack:
      return "emergency: rolled back";
    case CauseKind::SectionNotch:
      return "section notch";
    case CauseKind::SectionHold:
      return "section standstill hold";
    case CauseKind::SectionEmergencyCurve:
      return "emergency: section emergency curve";
    case CauseKind::SectionFault:
      if (cause.detail == 0) return "emergency: section fault, rolled back";
      if (cause.detail == 1) return "emergency: section fault, reverse running not allowed";
      return "emergency: section fault, no section data or not armed";
    case CauseKind::Other:
      break;
  }
  return format("brake imposed in mode %d", cause.detail);
}

Cause CauseReader::classify(const FrameRow& row, std::int32_t mode) const {
  // A shorter panel would put the lamp reads below past its end, so only the mode is reported.
  if (row.panel.size() < kPanelSize) return {CauseKind::Other, mode};
  const std::int32_t* panel = row.panel.data();
  const double v = static_cast<double>(row.speed);
  const bool rolledBack = row.reverser == 1 && v < kRollBackSpeed;
  // Notches up to brakeNotches_ are service braking: with 8 of them, 8 is full service and 9 is
  // emergency.
  const bool emergency = row.brake > brakeNotches_;
  switch (mode) {
    case 0:
      // Pattern mode's only emergency comes from a stop point too close.
      if (emergency) return {CauseKind::PatternEmergency, 0};
      if (panel[kPanelPatternNotReady] != 0) return {CauseKind::PatternNotReady, 0};
      return {CauseKind::PatternCurve, 0};
    case 1:
    case 2:
      if (emergency) {
        if (rolledBack) return {CauseKind::RollBack, 0};
        return {CauseKind::CodeEmergency, panel[kPanelCodeLampStop] != 0 ? 1 : 0};
      }
      if (mode == 2) return {CauseKind::RestrictedLimit, 0};
      if (panel[kPanelLowSpeed] != 0) return {CauseKind::LowSpeedLimit, 0};
      return {CauseKind::CodeLimit, shownCode(panel)};
    case 3:
      if (emergency) {
        if (panel[kPanelSectionAlarm] == 0) return {CauseKind::SectionEmergencyCurve, 0};
        if (rolledBack) return {CauseKind::SectionFault, 0};
        return {CauseKind::SectionFault, row.reverser == -1 ? 1 : 2};
      }
      // Notch 4 can also come from a curve, so it counts as a hold only after the standstill time.
      // onFrame has already updated standing3s_ for this frame.
      if (row.brake == 4 && standing3s_) return {CauseKind::SectionHold, 0};
      return {CauseKind::SectionNotch, 0};
    default:
      return {CauseKind::Other, mode};
  }
}

std::optional<Cause> CauseReader::onFrame(const FrameRow& row) {
  if (std::fabs(static_cast<double>(row.speed)) < kStandstillSpeed) {
    // A negative value means not standing, so frame times must not be negative. Standing since
    // 10.0 s, the train is not yet held as standing at 13.0 s but is at 13.5 s.
    if (standingSince_ < 0.0) standingSince_ = row.time;
    standing3s_ = row.time - standingSince_ > kStandstillTime;
  } else {
    standingSince_ = -1.0;
    standing3s_ = false;
  }
  // The brake decision works under the mode the previous frame committed.
  const std::int32_t mode = decisionMode_;
  // Stored for frames without intervention too, so the next decision gets the right mode.
  decisionMode_ = row.mode;
  std::optional<Cause> cause;
  if (intervenes(row)) {
    cause = classify(row, mode);
    // An emergency stays latched with the cause that raised it.
    if (last_ && isEmergency(last_->kind) && isEmergency(cause->kind) &&
        equipment(last_->kind) == equipment(cause->kind)) {
      // A train that rolled back and slows to -2 km/h would now classify as CodeEmergency; the
      // latch keeps RollBack.
      cause = last_;
    }
  }
  // A frame without a cause stores nothing here, which ends the latch.
  last_ = cause;
  return cause;
}

}  // namespace cabguard::sim
