// The seven curves of section mode for one target entry: the emergency
// curve, the curves of brake notches 7, 6, 5, 4 and 1 and the warning curve,
// each with its own reaction time.
#pragma once

#include "common/curve.h"
#include "controller/controller.h"

namespace cabguard {

// km/h.
struct SectionCurves {
  double eb = 0.0;
  double b7 = 0.0;
  double b6 = 0.0;
  double b5 = 0.0;
  double b4 = 0.0;
  double b1 = 0.0;
  double warning = 0.0;
};

// Curves towards target speed t (km/h) whose start lies d metres ahead with
// margin m, at speed v (km/h); the figures are the controller's brake
// settings, each deceleration less a margin of 1 km/h/s.
inline SectionCurves sectionCurves(const Controller& controller, double t, double d, double m,
                                   double v) {
  if (d - m - 5.0 < 0.0) {
    // Within the margin: the target itself, with a band of 5 km/h.
    return {t + 5.0, t, t, t, t, t, t - 5.0};
  }
  const double e7 = (controller.decelerationB7 - 1.0) * 7.2;
  const double eEb = (controller.decelerationEB - 1.0) * 7.2;
  const double run = v / 3.6;
  auto service = [&](double reaction) {
    return brakingCurve(t, e7, clipDistance(d - run * reaction - m - 5.0));
  };
  SectionCurves curves;
  // The emergency curve brakes harder, to 5 km/h above the target and
  // without the 5 m allowance.
  curves.eb = brakingCurve(t + 5.0, eEb, clipDistance(d - run * controller.rTimeEB - m));
  curves.b7 = service(controller.rTimeB7);
  curves.b6 = service(controller.rTimeB6);
  curves.b5 = service(controller.rTimeB5);
  curves.b4 = service(controller.rTimeB4);
  curves.b1 = service(controller.rTimeB4 + 1.0);
  curves.warning = service(controller.rTimeB7 + 4.6);
  return curves;
}

}  // namespace cabguard
