/*
 * Plays a scenario frame by frame against the plug-in. Each frame moves the train by the handles
 * the last Elapse returned, lets the driver act, hands over beacons and signal aspects, calls
 * Elapse and shows the outcome to the observers. The driver's notches and the returned ones are
 * kept apart: the first go to the plug-in, the second to the physics, and a difference in brake or
 * power tells the driver of the next frame that the protection intervenes. Loading, vehicle data
 * and initialization come before the first frame, disposal after the last.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/protocol.h"
#include "driver.h"
#include "physics.h"

namespace cabguard::sim {
namespace {

// Below this the train counts as standing for the end condition, km/h.
constexpr double kStanding = 0.01;

// The list must not be empty: its first aspect holds even before its own time. The last entry in
// list order whose time has come wins, so the entries need rising times. With changes at 0 s and
// 30 s, a call at 30 s already gives the second.
std::int32_t aspectAt(const Signal& signal, double time) {
  std::int32_t aspect = signal.aspects.front().aspect;
  for (const AspectChange& c : signal.aspects) {
    if (c.time <= time) aspect = c.aspect;
  }
  return aspect;
}

// The signal a beacon at position belongs to: the first one at or beyond it.
const Signal* signalFor(const Route& route, double position) {
  // The first match is the nearest only while the signals stand in rising position.
  for (const Signal& s : route.signals) {
    if (s.position >= position) return &s;
  }
  return nullptr;
}

// The host's millisecond clock at a time in seconds.
std::int32_t hostClock(double seconds) {
  // Rounded to the nearest, so a product a hair below a whole millisecond does not lose one. The
  // 32-bit result holds up to about 2147483 s.
  return static_cast<std::int32_t>(std::llround(seconds * 1000.0));
}

struct PendingRelease {
  std::int32_t key;
  double time;
  std::int64_t frame;  // released no earlier than the frame after this one
};

// Good for one run: fired events, sent notches and the train's state are not reset. The scenario,
// the calls and the observer list are held by reference and must outlive it.
class Loop {
 public:
  Loop(const Scenario& s, HostCalls& calls, const std::vector<FrameObserver*>& observers)
      : s_(s), calls_(calls), observers_(observers), model_(s.driver, s.vehicle) {
    fired_.assign(s.driver.events.size(), false);
    driver_ = {s.driver.initialBrake, s.driver.initialPower, s.driver.reverser};
    automatic_ = s.driver.automatic;
    train_.position = s.route.startPosition;
  }

  RunResult run(const std::function<void(double)>& progress) {
    RunResult result;
    calls_.load();
    result.pluginVersion = calls_.getPluginVersion();
    const VehicleSpec vehicle{s_.vehicle.brakeNotches,
                              static_cast<std::int32_t>(s_.vehicle.powerAccelerations.size()), 0, 0,
                              0};
    calls_.setVehicleSpec(vehicle);
    calls_.initialize(0);

    Notches returned = driver_;
    bool intervening = false;
    double standing = 0.0;
    bool moved = false;
    for (std::int64_t n = 0;; ++n) {
      // Computed from the frame number rather than summed, so rounding errors do not pile up over
      // a long run.
      const double t = static_cast<double>(n) * s_.framePeriod;
      const double previous = train_.position;
      // Frame 0 shows the train where it starts; its Elapse sets the notches that move frame 1.
      if (n > 0) train_ = step(s_.vehicle, train_, returned, s_.framePeriod);
      takeOver();

      driverActs(n, t, intervening);
      passRoute(n, t, previous);

      VehicleState state{};
      state.location = train_.position;
      state.speed = static_cast<float>(train_.speed);
      state.timeMs = hostClock(s_.startTime + t);
      const Handles out = calls_.elapse(state, panel_.data(), sound_.data());
      returned = {out.brake, out.power, out.reverser};

      FrameRow row;
      row.frame = n;
      row.time = t;
      row.position = train_.position;
      row.speed = state.speed;
      row.driverBrake = driver_.brake;
      row.driverPower = driver_.power;
      row.brake = out.brake;
      row.power = out.power;
      row.reverser = out.reverser;
      row.mode = panel_[kPanelActiveMode];
      row.approachLamp = panel_[kPanelPatternApproach];
      row.sectionSpeed = panel_[kPanelSectionSpeed];
      for (std::size_t i = 0; i < 5; ++i)
        row.digits[i] = panel_[kPanelDistanceDigits + i];
      row.codeBell = sound_[kSoundCodeBell];
      row.patternBell = sound_[kSoundPatternBell];
      row.sectionBell = sound_[kSoundSectionBell];
      row.panel = panel_;
      row.sound = sound_;
      for (FrameObserver* o : observers_)
        o->onFrame(row);
      // Kept for driverActs in the next frame, so the driver learns of an intervention one frame
      // after it.
      intervening = intervenes(row);

      if (std::fabs(train_.speed) < kStanding) {
        // A standing frame adds a whole period and a moving one starts again from zero: at 0.25 s
        // a frame, a stoppedFor of 2 s is met in the eighth standing frame in a row.
        standing += s_.framePeriod;
      } else {
        standing = 0.0;
        moved = true;
      }
      // A run handed to a driver who ignores the protection ends by
      // standing only after the hand-over.
      if (s_.driver.ignoring && !ignoring_) moved = false;
      if (progress && (n & 1023) == 0) progress(t / s_.end.time);
      // Checked after Elapse, so the frame that meets the limit counts: 10 s at 0.5 s a frame
      // makes 21 frames, 0 to 20.
      const bool timeUp = t >= s_.end.time;
      const bool reached = s_.end.position && train_.position >= *s_.end.position;
      const bool stopped = s_.end.stoppedFor && moved && standing >= *s_.end.stoppedFor;
      if (timeUp || reached || stopped) {
        result.frames = n + 1;
        break;
      }
    }
    calls_.dispose();
    if (progress) progress(1.0);
    return result;
  }

 private:
  void driverActs(std::int64_t n, double t, bool intervening) {
    // Keys pressed for a while come up first, then the scripted events fire.
    for (std::size_t i = 0; i < releases_.size();) {
      // The frame test keeps a key down for at least one Elapse: pressed in frame 7 with a hold of
      // 0 s, it comes up in frame 8.
      if (n > releases_[i].frame && t >= releases_[i].time) {
        calls_.keyUp(releases_[i].key);
        releases_.erase(releases_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    // From the hand-over on no scripted event fires, but the releases above still run, so a key
    // held at that moment comes up.
    if (ignoring_) {
      ignoringDriverActs(intervening);
      sendHandles(n);
      return;
    }
    for (std::size_t i = 0; i < s_.driver.events.size(); ++i) {
      const DriverEvent& e = s_.driver.events[i];
      if (fired_[i]) continue;
      const bool due = (e.time && t >= *e.time) || (e.position && train_.position >= *e.position);
      if (!due) continue;
      // Marked by index, so an event fires once even though its condition stays true afterwards.
      // Events due in the same frame act in list order, and the later one wins a handle both set.
      fired_[i] = true;
      if (e.keyDown) calls_.keyDown(*e.keyDown);
      if (e.keyUp) calls_.keyUp(*e.keyUp);
      if (e.press) {
        calls_.keyDown(*e.press);
        releases_.push_back({*e.press, t + e.hold, n});
      }
      if (e.reverser) driver_.reverser = *e.reverser;
      if (e.brake) {
        driver_.brake = *e.brake;
        automatic_ = false;
      }
      if (e.power) {
        driver_.power = *e.power;
        automatic_ = false;
      }
      if (e.automatic) {
        // Read after the notches, which switch the model off: an event that gives both a notch and
        // automatic ends with its own automatic value.
        automatic_ = *e.automatic;
        if (automatic_) model_.resume();
      }
    }
    if (automatic_) driver_ = model_.decide(train_, t, intervening, driver_);
    sendHandles(n);
  }

  // Where the driver who ignores the protection takes over, the train is put
  // at the speed given, in the reverser's direction.
  void takeOver() {
    if (!s_.driver.ignoring || ignoring_ || !(train_.position >= s_.driver.ignoring->from)) return;
    ignoring_ = true;
    justTakenOver_ = true;
    automatic_ = false;
    const double speed = s_.driver.ignoring->speed;
    // Set after this frame's step, so this frame's Elapse already sees the new speed. A reverser
    // of 0 counts as forward.
    train_.speed = driver_.reverser < 0 ? -speed : speed;
  }

  // Power to hold the speed until the protection first intervenes, then
  // nothing: the brake stays released and the power off.
  void ignoringDriverActs(bool intervening) {
    // The first frame's flag is the run-up's, before the hand-over.
    if (intervening && !justTakenOver_) ignoredIntervention_ = true;
    justTakenOver_ = false;
    const auto powerNotches = static_cast<std::int32_t>(s_.vehicle.powerAccelerations.size());
    const bool below = std::fabs(train_.speed) < s_.driver.ignoring->speed;
    driver_.brake = 0;
    // Full power below the wanted speed and none at or above it. Nothing clears
    // ignoredIntervention_, so after the first intervention the power stays off for the rest of
    // the run.
    driver_.power = !ignoredIntervention_ && below ? powerNotches : 0;
  }

  void sendHandles(std::int64_t n) {
    // The host reports a handle when it moves, and every handle once at the
    // start.
    if (n == 0 || driver_.reverser != sent_.reverser) calls_.setReverser(driver_.reverser);
    if (n == 0 || driver_.power != sent_.power) calls_.setPower(driver_.power);
    if (n == 0 || driver_.brake != sent_.brake) calls_.setBrake(driver_.brake);
    sent_ = driver_;
  }

  void passRoute(std::int64_t n, double t, double previous) {
    // Beacons are passed running forward, nearest first.
    if (n > 0 && train_.position > previous) {
      const auto& beacons = s_.route.beacons;
      const auto byPosition = [](double x, const Beacon& b) { return x < b.position; };
      // Takes the beacons beyond previous up to and including the new position, so none is handed
      // over twice in a forward run. From 100.0 to 100.5 m, one at 100.5 is passed and one at
      // 100.0 is not. The beacons must be sorted by position.
      auto it = std::upper_bound(beacons.begin(), beacons.end(), previous, byPosition);
      const auto end = std::upper_bound(it, beacons.end(), train_.position, byPosition);
      for (; it != end; ++it) {
        const Beacon& b = *it;
        const Signal* signal = signalFor(s_.route, b.position);
        BeaconData data{};
        data.type = b.type;
        // A value written in the beacon wins over the signal's; with neither, it is 0. A beacon at
        // 380 m before a signal at 500 m gets a distance of 120 m.
        data.aspect = b.aspect ? *b.aspect : (signal ? aspectAt(*signal, t) : 0);
        data.distance = b.distance
                            ? *b.distance
                            : (signal ? static_cast<float>(signal->position - b.position) : 0.0f);
        data.data = b.data;
        calls_.setBeaconData(data);
        notify({t, b.position, true, data, 0});
      }
    }
    // The aspect of the signal ahead, whenever the signal or its aspect
    // changes.
    const auto& signals = s_.route.signals;
    // A signal exactly at the train's position is already behind it, unlike in signalFor, where
    // one at the beacon's position still counts.
    const auto next =
        std::upper_bound(signals.begin(), signals.end(), train_.position,
                         [](double x, const Signal& signal) { return x < signal.position; });
    const Signal* ahead = next == signals.end() ? nullptr : &*next;
    if (ahead != nullptr) {
      const std::int32_t aspect = aspectAt(*ahead, t);
      // The signal itself is compared too, so passing from one signal to the next is reported even
      // when both show the same aspect.
      if (ahead != lastSignal_ || aspect != lastAspect_) {
        calls_.setSignal(aspect);
        notify({t, ahead->position, false, {}, aspect});
        lastSignal_ = ahead;
        lastAspect_ = aspect;
      }
    }
  }

  void notify(const RouteCall& call) {
    for (FrameObserver* o : observers_)
      o->onRouteCall(call);
  }

  const Scenario& s_;
  HostCalls& calls_;
  const std::vector<FrameObserver*>& observers_;
  DriverModel model_;
  TrainState train_;
  // The notches the driver holds; sent_ is what the plug-in was last told, and sendHandles reports
  // the difference.
  Notches driver_;
  Notches sent_;
  bool automatic_ = true;
  bool ignoring_ = false;  // the driver who ignores the protection has taken over
  bool ignoredIntervention_ = false;
  bool justTakenOver_ = false;
  std::vector<bool> fired_;
  std::vector<PendingRelease> releases_;
  const Signal* lastSignal_ = nullptr;
  std::int32_t lastAspect_ = std::numeric_limits<std::int32_t>::min();
  std::array<std::int32_t, kPanelSize> panel_{};
  std::array<std::int32_t, kSoundSize> sound_{};
};

}  // namespace

RunResult runScenario(const Scenario& scenario, HostCalls& calls,
                      const std::vector<FrameObserver*>& observers,
                      const std::function<void(double)>& progress) {
  Loop loop(scenario, calls, observers);
  return loop.run(progress);
}

}  // namespace cabguard::sim
