// Helpers shared by the section-mode tests: the frame inputs that the
// Controller reads without running a cycle, entries and section setup, and
// the seven curves of an entry.
#pragma once

#include <cstdint>

#include "patterns/section_curves.h"
#include "rig.h"

namespace cabguard::test {

// All seven curves of one entry (km/h), as the update would compute them.
struct SectionCurves {
  double eb = 0.0;
  double b7 = 0.0;
  double b6 = 0.0;
  double b5 = 0.0;
  double b4 = 0.0;
  double b1 = 0.0;
  double warning = 0.0;
};

inline SectionCurves sectionCurves(const Controller& c, double t, double d, double m, double v) {
  const double e7 = (c.decelerationB7 - 1.0) * 7.2;
  const EntryCurves k(c, t, targetShare(t, e7), d, m, v / 3.6, e7);
  return {k.emergency(), k.notch7(), k.notch6(), k.notch5(), k.notch4(), k.notch1(), k.warning()};
}

// The speed and frame time of "the last Elapse" as the section update reads
// them.
inline void sectionFrame(Rig& rig, float speed, std::int32_t frameTimeMs) {
  rig.boundary().vehicleState.speed = speed;
  rig.boundary().frameTimeMs = frameTimeMs;
}

// Channel c with section data and arming, an authority and a cleared segment
// far enough away that only the entries a test adds decide.
inline void armSection(Controller& c, double farAway = 5000.0) {
  c.sectionDataValid = {true, true};
  c.sectionArmed = {true, true};
  c.signalSegmentCode = 101;
  for (int k = 0; k < kChannels; ++k) {
    c.segmentLengths[k] = {farAway};
    c.authorityDistance[k] = farAway;
  }
}

inline void addEntry(Controller& c, int k, double target, double distance, double length,
                     double margin = 20.0) {
  c.entryTargetSpeed[k].push_back(target);
  c.entryDistance[k].push_back(distance);
  c.entryLength[k].push_back(length);
  c.entryMargin[k].push_back(margin);
}

// Through the host: arm-enable and section data by beacons, a signal clearing
// one segment of clearM metres, the authority at authorityM, then key 7 from
// pattern mode. After the two frames both channels run armed in section mode.
inline void enterSectionMode(Rig& rig, float speed, float clearM = 1000.0F,
                             std::int32_t authorityM = 5000) {
  rig.beacon(kBeaconSectionArmToggle, 0, 0.0F, 0);
  rig.beacon(kBeaconSegmentRestart, 0, clearM, 1);
  rig.beacon(kBeaconSegmentBoundary, 0, clearM, 0);
  rig.beacon(kBeaconAuthority, 0, 0.0F, authorityM);
  rig.signal(kAspectSegmentBase + 1);
  rig.key(kKeySelectSection);
  rig.frame(speed, 0);
  rig.keyUp(kKeySelectSection);
  rig.frame(speed, 0);
}

// A 5007 restriction built in steps and committed (the last frame must have
// been run at a speed other than 0).
inline void restriction(Rig& rig, std::int32_t speed, std::int32_t distance, std::int32_t length) {
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, speed * 10 + 1);
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, distance * 10 + 2);
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, length * 10 + 3);
  rig.beacon(kBeaconRestrictionStep, 0, 0.0F, 0);
}

}  // namespace cabguard::test
