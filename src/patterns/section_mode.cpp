// Section-mode braking curves: the end of authority, the line maximum and the
// restriction entries, supervised by seven curves from the brake figures.
#include <cassert>
#include <cmath>

#include "common/curve.h"
#include "common/numeric.h"
#include "controller/cleared_segments.h"
#include "controller/controller.h"
#include "controller/section_entries.h"
#include "patterns/section_curves.h"

namespace cabguard {

namespace {

// An entry's target speed, its share t * t / e7, its distance and margin.
struct ChosenEntry {
  double target;
  double share;
  double distance;
  double margin;
};

}  // namespace

void Controller::updateSection(int ch) {
  const double metresPerSecond = metresPerSecondOf(speed());
  const double frameMs = static_cast<double>(frameTime());
  updateSection(ch, metresPerSecond, runInFrame(metresPerSecond, frameMs),
                runInFrame(metresPerSecondOf(leadSpeed), frameMs));
}

// d: the distance of the last frame, metres; leadRun: the authority limit's.
void Controller::updateSection(int ch, double metresPerSecond, double d, double leadRun) {
  auto& target = entryTargetSpeed[ch];
  auto& dist = entryDistance[ch];
  auto& length = entryLength[ch];
  auto& margin = entryMargin[ch];
  // The lists always hold entry 0; rebuild it rather than index nothing.
  if (target.empty()) appendSectionEntry(*this, ch, 0.0, 0.0, 0.0, 20.0);

  const double v = static_cast<double>(speed());
  // The notch-7 figure less a margin of 1 km/h/s.
  const double e7 = (decelerationB7 - 1.0) * 7.2;

  // 1. The authority limit moves away at leadSpeed.
  const double authority = leadRun + (authorityDistance[ch] - d);
  authorityDistance[ch] = authority;

  // 2. End of authority: the nearer of the authority limit and the end of the
  // segments that the signal clears.
  const std::int32_t sum = clearedSegmentSum(segmentLengths[ch], signalSegmentCode);
  const double end = authority < sum ? authority : static_cast<double>(sum);
  target[0] = 0.0;
  dist[0] = end;
  length[0] = 0.0;
  margin[0] = 20.0;
  const double endShare = targetShare(0.0, e7);
  const double endCurve =
      brakingCurveFromShare(endShare, e7, clipDistance(end - metresPerSecond * rTimeB7 - 20.0));

  // 3. Line maximum, whose curve is maxSpd itself (held here, as `end` is,
  // so that the stores into the lists need not be taken to change it).
  const double line = maxSpd;
  if (target.size() > 1) {
    target[1] = line;
    dist[1] = -1.0;
    length[1] = -1.0;
    margin[1] = 0.0;
  } else {
    appendSectionEntry(*this, ch, line, -1.0, -1.0, 0.0);
  }

  // 4. and 5. The most restrictive entry; ties keep the earlier one, except
  // that the line maximum wins a tie with the end of authority. A restriction
  // whose braking distance lies beyond `beyond` cannot undercut the lowest
  // curve so far, so its curve is not needed. The chosen entry's figures are
  // kept as it is chosen, so that its curves below need not wait for the
  // lists nor form its share again.
  std::size_t m = line <= endCurve ? 1 : 0;
  double lowest = m == 1 ? line : endCurve;
  double beyond = distanceAboveCurve(lowest, e7);
  ChosenEntry chosen = m == 1 ? ChosenEntry{line, targetShare(line, e7), -1.0, 0.0}
                              : ChosenEntry{0.0, endShare, end, 20.0};
  const double reach = metresPerSecond * rTimeB4;
  double* ahead = dist.data();
  const double* margins = margin.data();
  std::size_t n = dist.size();
  std::size_t i = 2;
  while (i < n) {
    // Restrictions that cannot undercut the lowest curve only move on.
    double z = 0.0;
    for (; i < n; ++i) {
      const double start = ahead[i] - d;
      ahead[i] = start;
      z = start - reach - margins[i] - 5.0;
      if (!(z > beyond)) break;
      // The bound's promise: this curve would not be chosen.
      assert(!(lowest > brakingCurve(target[i], e7, clipDistance(z))));
    }
    if (i == n) break;
    double curve = target[i];
    double share = 0.0;
    if (z < 0.0) {
      // Within reach of the start, or past it: the restriction is run off.
      if (ahead[i] < 0.0) length[i] -= d;
      if (length[i] < 0.0) {
        eraseSectionEntry(*this, ch, i);
        ahead = dist.data();
        margins = margin.data();
        n = dist.size();
        continue;
      }
    } else {
      share = targetShare(target[i], e7);
      curve = brakingCurveFromShare(share, e7, clipDistance(z));
    }
    if (lowest > curve) {
      m = i;
      lowest = curve;
      beyond = distanceAboveCurve(lowest, e7);
      chosen = ChosenEntry{target[i], z < 0.0 ? targetShare(target[i], e7) : share, ahead[i],
                           margins[i]};
    }
    ++i;
  }

  // 6. Curves of the chosen entry, each with its own reaction time; the
  // notch-7 and warning curves always count (the display and the bell), the
  // others only where they can decide a flag.
  const EntryCurves curves(*this, chosen.target, chosen.share, chosen.distance, chosen.margin,
                           metresPerSecond, e7);
  const double b7 = curves.notch7();
  const double warning = curves.warning();

  // 8. Direction of running, section data and arming.
  const bool key = lowSpeedKey;
  // Rolling back is caught in neutral as in forward.
  const std::int32_t reverser = reverserPosition();
  if (reverser != -1 && v < -5.0) stopHeld = true;
  const bool fault = (reverser == -1 && !reverseRunAllowed) || stopHeld ||
                     !(sectionDataValid[ch] && sectionArmed[ch]);
  std::int32_t& bell = soundRequest[kSectionBell];
  if (fault) {
    if (sectionAlarm == 0) bell = kSoundStart;
    sectionAlarm = 1;
    if (!key) sectionEmergencyOk[ch] = false;
  } else {
    if (sectionAlarm == 1) bell = kSoundStart;
    sectionAlarm = 0;
  }

  if (key) {
    // 9. and 10. Under the low-speed key only notches 7 and 1; a NaN curve
    // demands notch 1, since the test asks whether it is not above v.
    sectionB7Ok[ch] = !(v > 25.0);
    sectionB6Demand[ch] = false;
    sectionB5Demand[ch] = false;
    sectionB4Demand[ch] = false;
    sectionB1Demand[ch] = !(curves.notch1() > v);
  } else {
    // 9. Emergency curve; the demand is latched until step 14 releases it,
    // so the curve decides nothing while it stands or when step 14 will
    // release it anyway.
    if (sectionEmergencyOk[ch] && !brakeAtEmergency && v > curves.emergency())
      sectionEmergencyOk[ch] = false;
    // 10. Service steps.
    sectionB7Ok[ch] = !(v > b7);
    // Running below the warning curve is the usual case.
    if (curves.belowNotches6To4(v, warning)) [[likely]] {
      sectionB6Demand[ch] = false;
      sectionB5Demand[ch] = false;
      sectionB4Demand[ch] = false;
    } else {
      sectionB6Demand[ch] = v > curves.notch6();
      sectionB5Demand[ch] = v > curves.notch5();
      sectionB4Demand[ch] = v > curves.notch4();
    }
    sectionB1Demand[ch] = false;
  }

  // 11. Warning.
  if (v >= warning) {
    if (sectionWarningLamp == 0) bell = kSoundStart;
    sectionWarningLamp = 1;
  } else {
    if (sectionWarningLamp == 1) bell = kSoundStart;
    sectionWarningLamp = 0;
  }

  // 12. Standstill hold, released by power.
  if (standstill3s) sectionB4Demand[ch] = true;
  if (powerApplied) sectionB4Demand[ch] = false;

  // 7. What the display shows for the end of authority (step 13 is the first
  // to read it).
  target[0] = endTargetSpeed[ch] > 0 ? static_cast<double>(endTargetSpeed[ch]) : 0.0;

  // 13. Speed display.
  if (std::fabs(static_cast<double>(sectionSpeedDisplay) - b7) > 5.0) bell = kSoundStart;
  sectionSpeedDisplay = truncToInt32(b7);
  if (v > b7 && !key) sectionSpeedDisplay = truncToInt32(target[m]);
  if (sectionAlarm != 0) sectionSpeedDisplay = kSectionDisplayBlank;

  // 14. The driver's emergency notch acknowledges the emergency demand.
  if (brakeAtEmergency) sectionEmergencyOk[ch] = true;
}

}  // namespace cabguard
