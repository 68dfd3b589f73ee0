// Whether a beacon acts, as the tools are told: for every reason, the
// dispatch itself changes nothing when the answer is no, and something when
// it is yes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "rig.h"
#include "track/beacons.h"

namespace cabguard::test {
namespace {

// Everything a beacon can write, as text.
std::string written(Boundary& b) {
  Controller& c = b.controller;
  std::ostringstream s;
  // Both channels' slots are printed, so a pattern record shows up here as a changed slot
  // distance.
  for (const auto& slots : c.slotDistance)
    for (double d : slots)
      s << d << ",";
  // Paired fields are read from channel 0 alone, because the section operations write both
  // channels. Doubles print with six significant digits, so a row's change must be large enough to
  // show. The pending fields run together without separators, which is enough as one step beacon
  // alters a single field.
  s << c.trackDataReceived[0] << c.sectionArmEnable << c.sectionTimerEnable << c.reverseRunAllowed
    << " " << c.endTargetSpeed[0] << " " << c.crossingDistances.size() << " "
    << c.authorityDistance[0] << " " << c.segmentLengths[0].size() << " "
    << c.segmentLengths[0].front() << " " << c.sections.size() << " " << c.entryDistance[0].size()
    << " " << c.leadSpeed << " " << b.pending.speed << b.pending.distance << b.pending.length;
  return s.str();
}

// The conditions a beacon's fate can depend on, forced onto a rig before the beacon is sent.
struct State {
  std::int32_t reverser = 1;
  std::int32_t mode = kPatternMode;
  bool modesOn = true;
  bool armed = false;
  float speed = 0.0F;
  bool sectionData = true;
};

// Each row is checked twice: beaconFate must give the expected reason, and the text from written()
// must change exactly when that reason means the beacon acts. A reason that drifts from the
// dispatch therefore fails even if the table agrees with it.
TEST(BeaconFate, SaysWhatTheDispatchDoes) {
  // The beacon's values stand in the order type, aspect, distance, data.
  struct Case {
    const char* what;
    State state;
    BeaconData beacon;
    BeaconFate fate;
  };
  // The base state: forward, pattern mode, 40 km/h, unarmed, with section data. The others copy it
  // and change one field, or two for neutralStanding, so a differing fate can be traced to that
  // field.
  const State moving{1, kPatternMode, true, false, 40.0F, true};
  State neutral = moving;
  neutral.reverser = 0;
  State reverse = moving;
  reverse.reverser = -1;
  // Neutral needs both speeds, because the restriction is taken at 40 km/h and refused at 0.
  State neutralStanding = neutral;
  neutralStanding.speed = 0.0F;
  State unknownPosition = moving;
  unknownPosition.reverser = 7;
  State code = moving;
  code.mode = kCodeMode;
  State cutOut = moving;
  cutOut.modesOn = false;
  State armed = moving;
  armed.armed = true;
  // Standing works in opposite directions: it lets an unarmed train take authority, but it stops a
  // restriction commit.
  State standing = moving;
  standing.speed = 0.0F;
  // With sectionDataValid false on both channels, addRestrictionEntry skips both and no entry list
  // grows.
  State noData = moving;
  noData.sectionData = false;
  // An acting row needs data that differs from what a fresh rig holds, or the comparison sees no
  // change. For example, 601 stores speed 60 over the 120 that Initialize leaves pending.
  const Case cases[] = {
      {"restriction", moving, {6, 0, 0.0F, 600045}, BeaconFate::Taken},
      {"restriction, reverser backward",
       reverse,
       {6, 0, 0.0F, 600045},
       BeaconFate::ReverserNotForward},
      {"restriction, neutral while running forward",
       neutral,
       {6, 0, 0.0F, 600045},
       BeaconFate::Taken},
      {"restriction, neutral at a standstill",
       neutralStanding,
       {6, 0, 0.0F, 600045},
       BeaconFate::ReverserNotForward},
      {"restriction, reverser at 7", unknownPosition, {6, 0, 0.0F, 600045}, BeaconFate::Taken},
      {"release, signal-code mode", code, {16, 0, 0.0F, 0}, BeaconFate::NotPatternMode},
      {"type 7", moving, {7, 0, 0.0F, 600045}, BeaconFate::UnknownType},
      {"type 5005", moving, {5005, 0, 0.0F, 1}, BeaconFate::UnknownType},
      {"arming, reverser backward", reverse, {5001, 0, 0.0F, 0}, BeaconFate::Taken},
      {"segment end", moving, {5002, 0, 500.0F, 0}, BeaconFate::Taken},
      {"segment end, modes cut out", cutOut, {5002, 0, 500.0F, 0}, BeaconFate::ModesCutOut},
      {"end speed on aspect 0", moving, {5006, 0, 0.0F, 45}, BeaconFate::Taken},
      {"end speed on aspect 2", moving, {5006, 2, 0.0F, 45}, BeaconFate::AspectNotZero},
      {"end speed on aspect -1, a stop", moving, {5006, -1, 0.0F, 45}, BeaconFate::Taken},
      {"restriction speed", moving, {5007, 0, 0.0F, 601}, BeaconFate::Stored},
      {"sub-code 5", moving, {5007, 0, 0.0F, 5}, BeaconFate::UnknownSubCode},
      {"commit", moving, {5007, 0, 0.0F, 0}, BeaconFate::Taken},
      {"commit standing", standing, {5007, 0, 0.0F, 0}, BeaconFate::CommitStanding},
      {"commit without section data", noData, {5007, 0, 0.0F, 0}, BeaconFate::NoSectionData},
      {"authority, moving unarmed", moving, {5100, 0, 0.0F, 3000}, BeaconFate::MovingUnarmed},
      {"authority, armed", armed, {5100, 0, 0.0F, 3000}, BeaconFate::Taken},
      {"authority, standing", standing, {5100, 0, 0.0F, 3000}, BeaconFate::Taken},
      {"first segment, moving unarmed", moving, {5101, 0, 800.0F, 0}, BeaconFate::MovingUnarmed},
      {"next segment, moving unarmed", moving, {5102, 0, 800.0F, 0}, BeaconFate::MovingUnarmed},
      {"next segment, armed", armed, {5102, 0, 800.0F, 0}, BeaconFate::Taken},
  };
  for (const Case& c : cases) {
    // A new rig for each row keeps toggles, lists and pending values from carrying over into the
    // next.
    Rig rig;
    // The frame sets the current speed; the remaining fields are forced after it, so that they are
    // the last writes before the question is asked.
    rig.frame(c.state.speed);
    Boundary& b = rig.boundary();
    b.driverHandles.reverser = c.state.reverser;
    b.controller.activeMode = c.state.mode;
    b.controller.modesOn = c.state.modesOn;
    b.controller.sectionArmEnable = c.state.armed;
    b.controller.sectionDataValid = {c.state.sectionData, c.state.sectionData};
    // Asked before the dispatch, which can change the very state the answer rests on: type 5001
    // flips sectionArmEnable.
    EXPECT_EQ(beaconFate(beaconState(b.controller, b.currentSpeed), c.beacon), c.fate) << c.what;
    // Taken after the state is forced, since the text includes sectionArmEnable and would
    // otherwise count the setup as a change.
    const std::string before = written(b);
    b.setBeaconData(c.beacon);
    // Stored counts as acting because the step changes pending, which written() prints, although
    // the controller itself stays the same.
    const bool acted = c.fate == BeaconFate::Taken || c.fate == BeaconFate::Stored;
    EXPECT_EQ(written(b) != before, acted) << c.what;
  }
}

}  // namespace
}  // namespace cabguard::test
