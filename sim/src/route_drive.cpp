/*
 * Drives a scenario once through the loaded plug-in while a shadow copy of the plug-in's core
 * receives the same calls, and turns what the shadow knew into warnings. The mirrored calls keep
 * the shadow in step; a beacon call leaves its outcome in a member, and the route call after it
 * adds where that beacon lay and writes the warnings. The frame call then reads the shadow and the
 * recorded row to judge mode entries, emergency braking and stands. Much of the state is carried
 * from one frame to the next, so the order of updates within a frame matters. The entry function
 * at the end makes the plug-in folder, runs the drive and collects the results.
 */
#include "route_drive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "causes.h"
#include "common/protocol.h"
#include "driver.h"
#include "plugin/boundary.h"
#include "settings_source.h"
#include "simulation.h"
#include "track/beacons.h"
#include "utf8_path.h"

namespace cabguard::sim {
namespace {

// The arguments go through C variadic passing, so text must come as a char pointer, not a
// std::string. A result over 599 characters is cut off at the buffer's end.
std::string format(const char* fmt, auto... args) {
  char buf[600];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

const char* modeName(std::int32_t mode) {
  switch (mode) {
    case kPatternMode:
      return "pattern mode";
    case kCodeMode:
      return "signal-code mode";
    case kRestrictedMode:
      return "restricted-speed mode";
    case kSectionMode:
      return "section mode";
    default:
      return "an unknown mode";
  }
}

// Why the plug-in did not act on a beacon, in an author's words; empty for
// a beacon it took, or one whose word alone says it (validate notes those).
std::string ignoredBecause(BeaconFate fate, const BeaconData& b, const BeaconState& state) {
  // The state was read before the shadow took the beacon, so the speed, mode and reverser told
  // here are the ones the beacon met.
  switch (fate) {
    case BeaconFate::ReverserNotForward:
      return state.reverser == 0
                 ? std::string(
                       "the reverser was at 0 and the train did not run forward, and "
                       "pattern beacons act only with it forward (1), or at 0 while "
                       "the train runs forward")
                 : format(
                       "the reverser was at %d, and pattern beacons act only with it forward "
                       "(1), or at 0 while the train runs forward",
                       state.reverser);
    case BeaconFate::NotPatternMode:
      return format("the plug-in was in %s, and pattern beacons act only in pattern mode",
                    modeName(state.activeMode));
    case BeaconFate::AspectNotZero:
      return format("the aspect was %d, and a 5006 acts only on aspect 0 (or below)", b.aspect);
    case BeaconFate::CommitStanding:
      return "the train stood still, and a commit at a standstill adds no restriction";
    case BeaconFate::NoSectionData:
      return "neither channel held section data (no 5002 since it was last cleared), so the "
             "restriction is not added";
    case BeaconFate::ModesCutOut:
      return "the modes were cut out (key 15), so the segment end is not taken";
    case BeaconFate::MovingUnarmed: {
      const char* what = b.type == kBeaconAuthority        ? "the authority is not taken"
                         : b.type == kBeaconSegmentRestart ? "the segments are not restarted"
                                                           : "its segment is not added";
      return format(
          "the train was moving (%.1f km/h) with section arming off, so %s; place a "
          "5001 before it, or the beacon where the train stands",
          static_cast<double>(state.speed), what);
    }
    // An empty text makes onRouteCall leave out the warning; a fate added later without a case
    // here stays silent too.
    default:
      return {};
  }
}

// What the last beacon did, kept from the call until the emulator says
// where the beacon lay.
struct BeaconOutcome {
  // Tells a waiting outcome from an emptied one: onRouteCall does nothing while this is false.
  bool set = false;
  BeaconFate fate = BeaconFate::Taken;
  BeaconState state;
  bool disarmed = false;           // a 5001 that turned arming off
  bool beforeBoundary = false;     // a 5102 taken with no 5002 since section data was cleared
  double current = 0.0;            // the current segment it was measured from
  std::vector<std::string> moved;  // pattern targets moved by more than a frame's run
};

// Plays two parts in one drive: as a call mirror it feeds the shadow core, as a frame observer it
// draws findings from it. It keeps a reference to the scenario, which must outlive it.
class DriveWatch final : public FrameObserver, public CallMirror {
 public:
  DriveWatch(const Scenario& s, const std::filesystem::path& folder)
      : s_(s), shadow_(std::make_unique<Boundary>()), causes_(s.vehicle.brakeNotches) {
    // Joining an empty name ends the folder path with a separator, so the core gets a directory
    // and not what looks like a file name.
    const std::string dir = host::utf8Of(folder / "");
    shadow_->setLibraryDirectory(dir.c_str());
  }

  void setVehicleSpec(const VehicleSpec& vehicle) override { shadow_->setVehicleSpec(vehicle); }
  void initialize(std::int32_t) override { shadow_->initialize(pluginSettingsSource()); }
  // The shadow computes the same frame into its own panel and sound arrays, and its brake and
  // power notches are compared with those the library returned.
  void elapse(const VehicleState& state, const Handles& returned) override {
    const Handles h = shadow_->elapse(state, panel_.data(), sound_.data());
    // Only the first difference is kept, since a negative value means none so far: a mismatch at
    // 12500 ms stores 12.5, and later ones do not replace it.
    if (disagreedAt_ < 0.0 && (h.brake != returned.brake || h.power != returned.power)) {
      disagreedAt_ = static_cast<double>(state.timeMs) / 1000.0;
    }
    // The shift tallies cover the beacons between two elapse calls, so they start again here.
    moved_.fill(0.0);
    movedWarned_.fill(false);
    patternBeacons_ = 0;
  }
  void setPower(std::int32_t notch) override { shadow_->setPower(notch); }
  void setBrake(std::int32_t notch) override { shadow_->setBrake(notch); }
  void setReverser(std::int32_t position) override { shadow_->setReverser(position); }
  void keyDown(std::int32_t key) override { shadow_->keyDown(key); }
  void keyUp(std::int32_t key) override { shadow_->keyUp(key); }
  void setSignal(std::int32_t aspect) override {
    shadow_->setSignal(aspect);
    aspect_ = aspect;
  }
  // What the beacon met has to be read before the shadow takes it, because that call changes the
  // controller; whether it turned arming off can only be read afterwards.
  void setBeaconData(const BeaconData& b) override {
    Controller& c = shadow_->controller;
    BeaconOutcome o;
    o.set = true;
    o.state = beaconState(c, shadow_->currentSpeed);
    o.fate = beaconFate(o.state, b);
    // Has to be tested before the shadow takes the beacon, while the validity flag still tells of
    // earlier section data alone.
    o.beforeBoundary =
        b.type == kBeaconSegmentAppend && o.fate == BeaconFate::Taken && !c.sectionDataValid[0];
    o.current = c.segmentLengths[0].front();
    // A copy, not a reference: patternShifts compares it with the distances after the call.
    const auto before = c.slotDistance[0];
    shadow_->setBeaconData(b);
    o.disarmed = b.type == kBeaconSectionArmToggle && !c.sectionArmEnable;
    if (o.fate == BeaconFate::Taken) patternShifts(b, before, o);
    outcome_ = std::move(o);
  }

  void onRouteCall(const RouteCall& call) override {
    // Signal calls come this way too and are passed over, as is a beacon call for which no outcome
    // waits.
    if (!call.isBeacon || !outcome_.set) return;
    const BeaconOutcome o = std::move(outcome_);
    // Moving the struct out leaves its flags as they were, so without this reset the same outcome
    // could be told again.
    outcome_ = {};
    const Beacon* beacon = findBeacon(call);
    // A beacon that is not found in the scenario's list still gets its warning, placed on the list
    // as a whole.
    const std::string where = beacon ? beacon->pointer : std::string("/route/beacons");
    const std::string head =
        format("the type %d beacon at %.1f m", call.beacon.type, call.position);
    const std::string why = ignoredBecause(o.fate, call.beacon, o.state);
    if (!why.empty()) warn(where, head + " was ignored by the plug-in: " + why);
    if (o.disarmed) {
      warn(where, head +
                      " turns section arming off again: section data after it is taken only "
                      "while the train stands");
    }
    if (o.beforeBoundary) {
      warn(where,
           head + format(" came before any 5002: its segment is measured from a current segment "
                         "of %.1f m, and a 5002 after it moves the end of this segment and every "
                         "one after it; place the 5002 before the 5102s",
                         o.current));
    }
    for (const std::string& m : o.moved)
      warn(where, head + m);
  }

  void onFrame(const FrameRow& row) override {
    const std::optional<Cause> cause = causes_.onFrame(row);
    const Controller& c = shadow_->controller;
    // What the route placed but the plug-in never got; a route that places
    // none at all is told so by the route checks already.
    if (row.mode == kSectionMode && lastMode_ != kSectionMode) {
      // The negated comparison counts a NaN as no authority as well. The warning needs a 5100 at
      // or behind the train, so that it tells of a beacon passed without effect.
      if (!(c.authorityDistance[0] > 0.0) && placedBefore(kBeaconAuthority, row.position)) {
        warn(entryPointer(row), format("section mode was entered at %.1f m with no authority: no "
                                       "5100 beacon was taken, so the end of authority is at the "
                                       "train",
                                       row.position));
      }
      // The last two digits carry the clear segments here: a code of 0 or 200 counts as none,
      // while 103 leaves 3 and passes.
      if (c.signalSegmentCode % 100 == 0 && routeClearsSegments()) {
        warn(entryPointer(row),
             format("section mode was entered at %.1f m with no clear segment: the signal ahead "
                    "shows aspect %d, and only an aspect above 100 clears segments",
                    row.position, aspect_));
      }
    }
    // Updated after the entry test, so that the test fires only in the frame in which the mode
    // changes.
    lastMode_ = row.mode;
    position_ = row.position;

    // Emergency is one above the highest service notch, 9 for a vehicle with 8 notches. The
    // driver's own emergency braking is not counted, because the row's brake must exceed the
    // driver's.
    const std::int32_t emergency = s_.vehicle.brakeNotches + 1;
    const bool inEmergency = row.brake >= emergency && row.driverBrake < row.brake;
    // Reported on the first frame of each emergency, as emergency_ still holds the frame before. A
    // scenario that expects interventions gets no such warning.
    if (inEmergency && !emergency_ && !s_.expect.interventionsAtLeast) {
      warn("/route", format("the plug-in braked in emergency at %.1f m (%.1f km/h): %s; the "
                            "scenario asks for no intervention",
                            row.position, static_cast<double>(row.speed),
                            cause ? causeText(*cause).c_str() : "no cause shown"));
    }
    emergency_ = inEmergency;

    // The driver holds a train the protection has braked to a stand, so the
    // brake that stopped it is the one of the frame before.
    const bool standing = std::fabs(row.speed) < 0.01F;
    const bool intervening = row.brake > row.driverBrake;
    // Fires once for each stand, since moving_ is cleared below. Both this frame and the last are
    // asked for an intervention, because by now the driver's brake may have caught up with the
    // plug-in's. A train that has not yet moved is not reported.
    if (standing && moving_ && (intervening || intervened_) && !emergencyStop_ &&
        !stopAskedFor(row.position)) {
      warn("/route", format("the plug-in's brake stopped the train at %.1f m (%s), where the "
                            "scenario expects no stand",
                            row.position, lastCause_.c_str()));
    }
    // The hold only keeps a crawling train standing; the brake that stopped
    // it came before.
    if (cause && cause->kind != CauseKind::SectionHold) lastCause_ = causeText(*cause);
    if (inEmergency) emergencyStop_ = true;  // one finding for the emergency and its stand
    // Must follow the stand test above, which needs the value of the previous frame.
    intervened_ = intervening;
    // The gap between 0.01 and 1 km/h keeps a train that creeps about zero from counting as one
    // stand after another.
    if (std::fabs(row.speed) > 1.0F) moving_ = true;
    if (standing) {
      moving_ = false;
      emergencyStop_ = false;
    }
  }

  // Empties the watch's list, so it is meant for one call after the run.
  std::vector<Problem> take() { return std::move(warnings_); }
  double disagreedAt() const { return disagreedAt_; }
  double position() const { return position_; }
  PluginSettings settings() const { return settingsOf(shadow_->controller, shadow_->spd5k); }

 private:
  void warn(std::string where, std::string what) {
    warnings_.push_back({std::move(where), std::move(what)});
  }

  // Each pattern beacon runs the curves again, advancing every target by the
  // last frame's run; past one frame's run in one frame, a target has moved.
  void patternShifts(const BeaconData& b, const std::array<double, kSlots>& before,
                     BeaconOutcome& o) {
    const PatternRecords records = decodePatternBeacon(b);
    // A beacon that decodes to no record is not counted towards the frame's pattern beacons.
    if (records.count == 0) return;
    // One beacon with two records is the plug-in's design; more beacons in
    // the frame are the route's.
    ++patternBeacons_;
    // Slots this beacon writes itself are left out below, since their distance changes through a
    // new target and not through an advance. Kinds 0 and 7 mark a second slot besides their own.
    std::array<bool, kSlots> written{};
    for (int i = 0; i < records.count; ++i) {
      const std::int32_t kind = records.records[static_cast<std::size_t>(i)].kind;
      if (kind == 10) return;  // every target withdrawn
      if (kind == 7) written[7] = true;
      if (kind == 0) written[6] = true;
      written[static_cast<std::size_t>(kind == 7 ? kLineSpeedSlot : kind)] = true;
    }
    const Controller& c = shadow_->controller;
    const double run = c.frameDistance;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kSlots); ++k) {
      // Only a target that lay ahead before the beacon and is slower than the pattern line speed
      // is worth following.
      if (written[k] || !(before[k] > 0.0) || !(c.slotTargetSpeed[0][k] < c.patternSpeed)) continue;
      moved_[k] += before[k] - c.slotDistance[0][k];
      // With a run of 0.50 m, the first beacon moves a target by 0.50 m and stays silent; the
      // second brings the sum to 1.00 m and warns; a third finds the slot already warned of. The
      // tiny factor absorbs rounding in the sum.
      if (movedWarned_[k] || patternBeacons_ < 2 || !(run > 0.0) ||
          !(moved_[k] > run * (1.0 + 1e-9)))
        continue;
      movedWarned_[k] = true;
      o.moved.push_back(format(
          " moves the pattern target of slot %zu (%.0f km/h, %.1f m ahead) by %.2f m within one "
          "frame, more than the frame's run of %.2f m: each pattern beacon advances every target "
          "by the last frame's run, so spread these beacons over more frames",
          k, c.slotTargetSpeed[0][k], c.slotDistance[0][k], moved_[k], run));
    }
  }

  // The search goes on from the last match, so two beacons of one type at one position map to
  // successive entries. It relies on the calls following the list's order and on positions passed
  // through unchanged, as they are compared exactly. A miss leaves the cursor where it was.
  const Beacon* findBeacon(const RouteCall& call) {
    const auto& beacons = s_.route.beacons;
    for (std::size_t i = cursor_; i < beacons.size(); ++i) {
      if (beacons[i].position == call.position && beacons[i].type == call.beacon.type) {
        cursor_ = i + 1;
        return &beacons[i];
      }
    }
    return nullptr;
  }

  // The driver's last section-key event so far, else the arm timer's beacons.
  std::string entryPointer(const FrameRow& row) const {
    std::string where = "/route/beacons";
    for (const DriverEvent& e : s_.driver.events) {
      const bool key = (e.press && *e.press == kKeySelectSection) ||
                       (e.keyDown && *e.keyDown == kKeySelectSection);
      const bool due =
          (e.time && *e.time <= row.time) || (e.position && *e.position <= row.position);
      // Later matches overwrite earlier ones, so the last due event in list order wins. An event
      // with neither time nor position is not due.
      if (key && due) where = e.pointer;
    }
    return where;
  }

  bool placedBefore(std::int32_t type, double position) const {
    for (const Beacon& b : s_.route.beacons) {
      if (b.type == type && b.position <= position) return true;
    }
    return false;
  }

  bool routeClearsSegments() const {
    for (const Signal& sig : s_.route.signals) {
      for (const AspectChange& a : sig.aspects) {
        // Uses the same last two digits as the entry test: 103 clears segments, 100 and 200 do
        // not. Without such an aspect anywhere on the route, that test keeps quiet.
        if (a.aspect > 100 && a.aspect % 100 != 0) return true;
      }
    }
    return false;
  }

  // A stand the scenario asks for, or one any driver would make: short of
  // a signal at stop, or where the driver's own profile stops.
  bool stopAskedFor(double position) const {
    const Expectations& e = s_.expect;
    // A stand range given by the scenario decides alone; the driver's profile, the signals and the
    // stop limits are then not asked.
    if (e.stands) return position >= e.stands->from && position <= e.stands->to;
    if (targetSpeed(s_.driver, position) <= 0.0) return true;
    const bool signalAhead =
        std::any_of(s_.route.signals.begin(), s_.route.signals.end(),
                    [&](const Signal& sig) { return sig.position > position; });
    if (signalAhead && aspect_ == 0) return true;  // aspect_ is that signal's
    for (const StopBefore& stop : e.stopBefore) {
      // For a stop before 500 m, a stand from 400 m to 500 m is accepted and one at 390 m is not.
      if (position <= stop.position && position >= stop.position - 100.0) return true;
    }
    return false;
  }

  const Scenario& s_;
  std::unique_ptr<Boundary> shadow_;
  CauseReader causes_;
  // The shadow needs somewhere to write its outputs; nothing here reads them.
  std::array<std::int32_t, kPanelSize> panel_{};
  std::array<std::int32_t, kSoundSize> sound_{};
  BeaconOutcome outcome_;
  std::array<double, kSlots> moved_{};
  std::array<bool, kSlots> movedWarned_{};
  int patternBeacons_ = 0;  // taken since the last frame
  std::vector<Problem> warnings_;
  std::size_t cursor_ = 0;
  std::int32_t aspect_ = 0;
  std::int32_t lastMode_ = kPatternMode;
  bool emergency_ = false;
  bool moving_ = false;
  bool intervened_ = false;
  bool emergencyStop_ = false;
  // Stays as the text of the stand warning until a frame shows a cause.
  std::string lastCause_ = "no cause shown";
  double disagreedAt_ = -1.0;
  double position_ = 0.0;
};

}  // namespace

// When the plug-in folder cannot be made, only the error is filled in: no frames and no warnings,
// so a caller must look at the error before taking an empty list for a good result.
DriveFindings driveChecks(const Scenario& scenario, const PluginSetup& setup) {
  DriveFindings findings;
  std::string error;
  const std::unique_ptr<PluginFolder> folder = createPluginFolder(setup, error);
  if (folder == nullptr) {
    findings.error = error;
    return findings;
  }
  // Declared after the folder, as are the calls, so both are destroyed before it.
  DriveWatch watch(scenario, folder->path());
  // No call log is written. The watch is handed over twice, here as the mirror of the calls and
  // below as an observer of the frames.
  HostCalls calls(folder->exports(), nullptr, &watch);
  const std::vector<FrameObserver*> observers{&watch};
  findings.frames = runScenario(scenario, calls, observers).frames;
  findings.warnings = watch.take();
  findings.disagreedAt = watch.disagreedAt();
  findings.endPosition = watch.position();
  findings.settings = watch.settings();
  return findings;
}

}  // namespace cabguard::sim
