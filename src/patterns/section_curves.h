// The seven curves of section mode for one target entry: the emergency
// curve, the curves of brake notches 7, 6, 5, 4 and 1 and the warning curve,
// each with its own reaction time.
#pragma once

#include "common/curve.h"
#include "controller/controller.h"

namespace cabguard {

// Curves towards target speed t (km/h), whose share t * t / e7 is given as
// formed when the entry was chosen, with the start d metres ahead and
// margin m, at a speed of metresPerSecond; the figures are the controller's brake
// settings, each deceleration less a margin of 1 km/h/s (e7 is that of
// notch 7 times 7.2). Each curve is computed only when asked for, so that an
// update leaves out those that cannot decide anything.
class EntryCurves {
 public:
  EntryCurves(const Controller& controller, double t, double share, double d, double m,
              double metresPerSecond, double e7)
      : controller_(controller),
        t_(t),
        share_(share),
        d_(d),
        m_(m),
        run_(metresPerSecond),
        e7_(e7),
        // Within the margin: the target itself, with a band of 5 km/h.
        withinMargin_(d - m - 5.0 < 0.0) {}

  // The emergency curve brakes harder, to 5 km/h above the target and
  // without the 5 m allowance.
  double emergency() const {
    if (withinMargin_) return t_ + 5.0;
    const double eEb = (controller_.decelerationEB - 1.0) * 7.2;
    return brakingCurve(t_ + 5.0, eEb, clipDistance(d_ - run_ * controller_.rTimeEB - m_));
  }
  // The service curve of a notch with this reaction time (s).
  double service(double reaction) const {
    if (withinMargin_) return t_;
    return brakingCurveFromShare(share_, e7_, clipDistance(d_ - run_ * reaction - m_ - 5.0));
  }
  double notch7() const { return service(controller_.rTimeB7); }
  double notch6() const { return service(controller_.rTimeB6); }
  double notch5() const { return service(controller_.rTimeB5); }
  double notch4() const { return service(controller_.rTimeB4); }
  double notch1() const { return service(controller_.rTimeB4 + 1.0); }
  double warning() const {
    if (withinMargin_) return t_ - 5.0;
    return service(warningReaction());
  }

  // Whether speed v, below the warning curve w = warning(), is below the
  // curves of notches 6, 5 and 4 too, without computing them. It is where
  // the reaction times rise from 0 s at notch 6 through notches 5 and 4 to
  // the warning's and the factor is positive: for a speed that is not
  // negative, every operation of a service curve, rounding and flushing
  // included, is then monotone, a longer reaction time never giving a longer
  // braking distance nor a longer distance a lower curve (a distance that is
  // no number counts as 0, the least of all); a negative speed is below any
  // curve, which is a square root. Within the margin these curves are t and
  // the warning curve t - 5, which is never above t.
  bool belowNotches6To4(double v, double w) const {
    const Controller& c = controller_;
    return v < w && e7_ > 0.0 && c.rTimeB6 >= 0.0 && c.rTimeB6 <= c.rTimeB5 &&
           c.rTimeB5 <= c.rTimeB4 && c.rTimeB4 <= warningReaction();
  }

 private:
  double warningReaction() const { return controller_.rTimeB7 + 4.6; }

  const Controller& controller_;
  double t_;
  double share_;
  double d_;
  double m_;
  double run_;
  double e7_;
  bool withinMargin_;
};

}  // namespace cabguard
