// The one object that holds all train-protection state.
//
// Members are listed in declaration order with the values that construction
// gives them; reset() (at every Initialize, after the settings are read) gives
// the values documented in controller.cpp. The two channels 0 and 1 receive
// the same inputs, are evaluated one after the other and keep their own flags
// and modes; per-channel members are indexed by channel.
//
// Flag senses: a per-channel flag ending in Ok is a permission (false means a
// brake is demanded), one ending in Demand is a request (true means demanded);
// the combined flags of the brake decision end in Permit and Request.
//
// Index of this file
//   [SECTION] Channel types, timers, sound requests, modes, pattern records
//   [SECTION] Controller: construction, reset, lamp groups
//   [SECTION] Controller: the per-frame cycle and its steps
//   [SECTION] Controller: the modes' own updates
//   [SECTION] Controller: between frames (keys, signals, beacons)
//   [SECTION] Controller state, in declaration order, in the groups below
//
// The state groups and the files whose code writes them. Besides these,
// controller.cpp writes every group but the three of the settings: its reset,
// and the lamp groups that the cut-outs and the commit (modes.cpp) call.
//   Mode 0: frame flags, combined flags, channel flags
//       controller/inputs.cpp, controller/modes.cpp, patterns/pattern_mode.cpp,
//       track/pattern_data.cpp
//   Modes 1 and 2: flags
//       controller/code_checks.cpp, controller/inputs.cpp, track/signal.cpp
//   Mode 3: channel demands
//       patterns/section_mode.cpp
//   Handle conditions, and the pattern brake watch
//       controller/inputs.cpp, patterns/pattern_mode.cpp
//   Timers, code limits, lead speed, standstill
//       controller/code_checks.cpp, controller/indicators.cpp, controller/modes.cpp,
//       patterns/pattern_mode.cpp, patterns/section_mode.cpp, track/section_beacons.cpp
//   Mode 3: arming, authority, segments, entries, sections
//       controller/modes.cpp, controller/section_entries.h, controller/track_lists.cpp,
//       patterns/section_mode.cpp, track/section_beacons.cpp, track/section_data.cpp,
//       track/signal.cpp
//   Sound requests of the frame
//       controller/cycle.cpp, controller/indicators.cpp, controller/inputs.cpp,
//       controller/modes.cpp, patterns/pattern_mode.cpp, patterns/section_mode.cpp
//   Mode 0: pattern slots
//       controller/modes.cpp, patterns/pattern_mode.cpp, track/pattern_data.cpp
//   Mode 0: lamps
//       controller/indicators.cpp, patterns/pattern_mode.cpp
//   Modes 1 and 2: lamps and displays
//       controller/indicators.cpp, controller/inputs.cpp, controller/modes.cpp
//   Mode 3: lamps, bell states, displays
//       controller/indicators.cpp, controller/inputs.cpp, controller/track_lists.cpp,
//       patterns/section_mode.cpp
//   Distance displays
//       controller/distance_displays.cpp
//   Driver keys
//       controller/keys.cpp
//   Settings of ZEMKA.ini [SetSpec]
//       settings/settings.cpp
//   Modes, the permits of modes 0 to 2, signal codes
//       controller/code_checks.cpp, controller/indicators.cpp, controller/inputs.cpp,
//       controller/modes.cpp, track/signal.cpp
//   Settings of TOVRIK.ini
//       settings/settings.cpp
//   Mode 3: combined flags
//       controller/inputs.cpp
//   Sound outputs
//       controller/cycle.cpp, controller/modes.cpp
//   Beacon toggles and the signal's segment code
//       controller/modes.cpp, track/section_beacons.cpp, track/signal.cpp
//   Settings of ZEMKA.ini [Disp]
//       settings/settings.cpp
//   Host inputs behind the references
//       plugin/boundary.cpp
//   Values of the cycle and list upkeep, pattern mode's curve factors
//       controller/distance_displays.cpp, controller/inputs.cpp, controller/track_lists.cpp,
//       patterns/pattern_mode.cpp
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/host_records.h"
#include "common/numeric.h"
#include "common/protocol.h"
#include "controller/curve_factors.h"
#include "controller/section_list.h"
#include "controller/segment_lengths.h"
#include "controller/shown_displays.h"

namespace cabguard {

// [SECTION] Channel types, timers, sound requests, modes, pattern records

using ChannelPair = std::array<bool, 2>;
using ChannelInts = std::array<std::int32_t, 2>;
using ChannelDoubles = std::array<double, 2>;
using ChannelLists = std::array<std::vector<double>, 2>;
using SlotTable = std::array<std::array<double, 8>, 2>;

inline constexpr int kChannels = 2;
inline constexpr int kSlots = 8;
// Pattern slot that never expires: line speed.
inline constexpr int kLineSpeedSlot = 5;
// Service notches of a vehicle the host has not named, or named without any.
inline constexpr std::int32_t kFallbackServiceNotches = 8;

// Named elements of timersMs.
enum TimerIndex : int {
  kPatternStartDelay = 0,
  kOverrideTime = 2,
  kSectionArmTime = 3,
  kStandstillTime = 4,
  kTimerCount = 5,
};

// Named elements of soundRequest / soundOutput. Elements 1 to 20 reach no
// host sound.
enum SoundIndex : int {
  kSectionEntrySound = 0,
  kCodeEntrySound = 21,
  kPatternEntrySound = 22,
  kRestrictedEntrySound = 23,
  kCodeBell = 24,
  kSectionBell = 25,
  kPatternBell = 26,
  kDisagreementSound = 27,
  kSoundRequestCount = 28,
};

// The push-buttons, each with the time it has been held (keyHeldMs).
enum HeldButton : int {
  kHeldOverride = 0,
  kHeldPatternRelease = 1,
  kHeldSelectSection = 2,
  kHeldSelectCode = 3,
  kHeldSelectPattern = 4,
  kHeldSelectRestricted = 5,
  kHeldButtonCount = 6,
};
// A push-button held longer than this without a KeyUp (a window that lost
// the focus while the driver held a key) is taken as released.
inline constexpr std::int32_t kLongestHoldMs = 60000;

// Operating modes of a channel.
enum Mode : std::int32_t {
  kPatternMode = 0,
  kCodeMode = 1,
  kRestrictedMode = 2,
  kSectionMode = 3,
};

// A pattern record as the beacon dispatch hands it to the pattern track data.
struct PatternRecord {
  std::int32_t kind = 0;
  std::int32_t limit = 0;     // km/h
  std::int32_t distance = 0;  // m, to the target point
  std::int32_t length = 0;    // m, of the restriction beyond it
  std::int32_t gradient = 0;  // as the beacon gives it
};

class Controller {
 public:
  // [SECTION] Controller: construction, reset, lamp groups
  Controller();
  // The references point into this object's own fallbacks until bind(), so a
  // copy would point into another object: no copies.
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Binds the three references into the boundary globals (library load).
  void bind(std::int32_t& frameTime, VehicleState& state, Handles& driverHandles);

  // Puts every member into its state after Initialize; reads maxSpd and
  // patternSpeed, so the settings must have been read first.
  void reset();

  // Every slot of both channels back to its cleared value, and the release
  // speeds to patternSpeed (at Initialize and while the start delay runs).
  void clearPatternTables();
  // The same, but for the slots of each channel that a beacon wrote while the
  // pattern equipment was not ready (slotsKeptUntilReady).
  void clearPatternTablesButKept();
  // Lamp groups, each cleared in one place for the reset, the cut-outs and
  // the commit:
  // the seven mode-0 lamps off (mode-0 cut-out, or another mode active);
  void darkenPatternLamps();
  // the brake lamps of modes 1 and 2 off;
  void darkenCodeBrakeLamps();
  // the 25 km/h lamp, the code lamps and the code speed display dark;
  void blankCodeDisplay();
  // the mode-3 lamps, bell states and displays, with the speed display and
  // the mode-3 display value each caller gives;
  void darkenSectionDisplays(std::int32_t speedDisplay, std::int32_t modeDisplay);
  // the distance bars and crossing markers off, every distance digit digit.
  void clearDistanceDisplays(std::int32_t digit);

  // The vehicle's service notches as the protection counts them. A host that
  // names no vehicle, or one without a service notch, would leave every
  // demand at notch 0; the common 8 notches stand in instead.
  std::int32_t serviceNotches() const {
    return vehicleSpec.brakeNotches >= 1 ? vehicleSpec.brakeNotches : kFallbackServiceNotches;
  }
  // The vehicle's emergency notch: one past its service notches. A host notch
  // count of INT32_MAX would overflow; the emergency notch then stays at the
  // largest value. Inline: every frame asks for it.
  std::int32_t emergencyNotch() const { return addSaturated(serviceNotches(), 1); }

  // [SECTION] Controller: the per-frame cycle and its steps (one Elapse)
  void runCycle();
  // Brake and power notches for this frame from the driver's positions and
  // the ten permits and requests combined at the start of the cycle; a frame
  // whose host speed was lost (not usable) brakes at emergency; power is 0
  // whenever any of them demands a brake.
  Handles decideBrake(std::int32_t brakeNotchCount, std::int32_t emergencyNotch,
                      bool speedLost) const;
  // Writes the listed panel and sound elements, nothing else; a null array
  // is skipped.
  void writeOutputs(std::int32_t* panel, std::int32_t* sound, bool spd5k) const;
  void writePanel(std::int32_t* panel, bool spd5k) const;
  void writeSound(std::int32_t* sound) const;

  // Steps of runCycle, in their order.
  void readInputs();            // frame distance, key copies, handle conditions
  void combineChannels();       // permits of modes 0, 1 and 2
  void updatePatternLamps();    // mode-0 lamps and the override timer
  void updateModeLamps();       // mode lamps of modes 1 to 3
  void countDownTimers();       // start delay and override time
  void updateCodeDisplay();     // signal-code lamps and speed display
  void updateCodeBrakeLamps();  // brake lamps of modes 1 and 2
  void updateStandstill();      // stopHeld release and the standstill timer
  void combineSectionFlags();   // mode-3 permits and requests, mode-3 bell
  // Segment and section lists move with the train; returns the order of the
  // sections when the advance found them still in order.
  std::optional<SectionOrder> advanceTrackLists();
  // Sections in order (no sorting when the advance saw them in order),
  // passed crossing markers dropped, the mode-3 display value: every frame.
  void keepTrackListsInOrder(std::optional<SectionOrder> seen = std::nullopt);
  void dropPassedCrossings();
  // The distance displays from the lists as they are and the given authority
  // distance of channel 0; the cycle calls it only when section mode is
  // committed, since the commit clears them in every other mode.
  void showDistanceDisplays(double authority);
  // Both of the above, with the current authority distance.
  void updateDistanceDisplays();
  void stepChannel(int ch);  // arming, the mode's own update, transitions
  void commitMode();         // activeMode, mode displays and sounds
  void handOverSounds();

  // [SECTION] Controller: the modes' own updates
  // Pattern and section mode run their lists on by the distance of the last
  // frame, formed from speed() and frameTime(), and take the reaction
  // distances from the speed in metres per second: by themselves when called
  // alone (a beacon's call, a test), or given the cycle's frameSpeed and
  // frameDistance, which readInputs formed from the same values in the same
  // way earlier in the same frame. Section mode takes the run of the
  // authority limit in the last frame the same way, as frameLeadRun.
  void updatePattern(int ch);
  void updatePattern(int ch, double metresPerSecond, double d);
  void checkSignalCode(int ch);
  void checkRestrictedSpeed(int ch);
  void updateSection(int ch);
  void updateSection(int ch, double metresPerSecond, double d, double leadRun);
  // A speed in km/h as metres per second, and the run at such a speed in a
  // frame of frameMs: the one way the cycle and the modes form both.
  static double metresPerSecondOf(double kmh) { return kmh / 3.6; }
  static double runInFrame(double metresPerSecond, double frameMs) {
    return metresPerSecond * frameMs / 1000.0;
  }

  // [SECTION] Controller: between frames (keys, signals, beacons)
  void keyDown(std::int32_t key);
  void keyUp(std::int32_t key);
  // Counts the frame's time on every push-button held and lets go of one
  // held longer than kLongestHoldMs, as if its KeyUp had come; first in
  // every frame.
  void releaseLongHeldKeys();
  void applySignalAspect(std::int32_t aspect);
  void applyPatternRecord(const PatternRecord& record);
  void setSegmentBoundary(double x);
  void takeSectionData(std::int32_t value, std::int32_t mode, std::int32_t word);
  void addRestrictionEntry(std::int64_t packed);

  // The mode by which pattern beacons are taken: the committed one, except
  // before the first frame of a run, when the committed mode is still the
  // last run's and the channels are in pattern mode already.
  std::int32_t patternBeaconMode() const { return beforeFirstFrame ? channelMode[0] : activeMode; }

  // Accessors for the inputs behind the references.
  float speed() const { return vehicleStateRef->speed; }
  std::int32_t frameTime() const { return *frameTimeRef; }
  const Handles& driver() const { return *driverHandlesRef; }
  // The driver's reverser as the protection reads it: backward (-1),
  // neutral (0) or forward (1); any other value counts as forward.
  std::int32_t reverserPosition() const {
    const std::int32_t r = driver().reverser;
    return r == -1 || r == 0 ? r : 1;
  }
  std::int32_t& timer(TimerIndex i) { return timersMs[i]; }
  std::int32_t timer(TimerIndex i) const { return timersMs[i]; }

  // [SECTION] Controller state, in declaration order

  // Mode 0: frame flags, combined flags, channel flags.
  bool overrideRequest = false;
  bool patternOn = false;
  bool releaseServiceRequest = false;
  bool releaseEmergencyRequest = false;
  bool patternServiceOkAll = false;
  bool patternEmergencyOkAll = true;
  bool patternReadyAny = false;
  bool trackDataAny = false;
  ChannelPair patternServiceOk{false, false};
  ChannelPair patternEmergencyOk{false, false};
  ChannelPair patternReady{false, false};
  ChannelPair trackDataReceived{false, false};

  // Modes 1 and 2: flags.
  bool modesOn = false;
  ChannelPair codeEmergencyOk{false, false};
  ChannelPair codeServiceOk{false, false};
  ChannelPair signalCodeValid{false, false};
  bool codeEmergencyOkAll = false;
  bool codeServiceOkAll = false;
  bool lowSpeedSelected = false;

  // Mode 3: channel demands.
  ChannelPair sectionEmergencyOk{false, false};
  ChannelPair sectionB7Ok{false, false};
  ChannelPair sectionB1Demand{false, false};
  ChannelPair sectionB4Demand{false, false};
  ChannelPair sectionB5Demand{false, false};
  ChannelPair sectionB6Demand{false, false};

  // Handle conditions, and the pattern brake watch.
  ChannelPair patternBrakeWatch{false, false};
  bool brakeAtEmergency = false;
  bool brakeApplied = false;
  bool reverserBackward = false;
  bool powerApplied = false;

  // Timers, code limits, lead speed, standstill.
  std::array<std::int32_t, kTimerCount> timersMs{};
  ChannelInts codeSpeedLimit{0, 0};
  ChannelPair rollbackLatch{false, false};
  std::int32_t leadSpeed = 0;
  bool stopHeld = false;
  bool standstill3s = false;

  // Mode 3: arming, authority, segments, entries, sections.
  ChannelPair sectionArmed{false, false};
  ChannelPair sectionDataValid{false, false};
  ChannelInts endTargetSpeed{0, 0};
  ChannelDoubles authorityDistance{0.0, 0.0};
  std::array<SegmentLengths, 2> segmentLengths{SegmentLengths{0.0}, SegmentLengths{0.0}};
  ChannelLists entryTargetSpeed{std::vector<double>{0.0}, std::vector<double>{0.0}};
  ChannelLists entryDistance{std::vector<double>{0.0}, std::vector<double>{0.0}};
  ChannelLists entryLength{std::vector<double>{0.0}, std::vector<double>{0.0}};
  ChannelLists entryMargin{std::vector<double>{0.0}, std::vector<double>{0.0}};
  std::vector<double> crossingDistances;
  SectionList sections;

  // Sound requests of the frame.
  std::array<std::int32_t, kSoundRequestCount> soundRequest{};

  // Mode 0: pattern slots.
  SlotTable slotTargetSpeed{};
  SlotTable slotGradient{};
  SlotTable slotDistance{};
  SlotTable slotLength{};
  SlotTable slotBrakeCurve{};
  SlotTable slotWarningCurve{};
  ChannelDoubles patternReleaseSpeed{0.0, 0.0};
  // The channel's service brake was demanded as the train ran past a stop
  // point: no beacon withdraws it until the train has come to a stand.
  ChannelPair stopOverrunHeld{false, false};
  // Per channel, one bit per slot: the slots that beacons wrote since the
  // channel's last update with the equipment ready. The start delay keeps
  // them, running down with the train, instead of clearing them, so that a
  // target passed while the equipment starts is supervised once it is ready.
  std::array<std::uint8_t, 2> slotsKeptUntilReady{0, 0};
  // No frame has run since the last Initialize.
  bool beforeFirstFrame = true;

  // Mode 0: lamps.
  std::int32_t patternNotReadyLamp = 0;
  std::int32_t patternOnLamp = 0;
  std::int32_t patternEmergencyLamp = 0;
  std::int32_t patternBrakeLamp = 0;
  std::int32_t patternApproachLamp = 0;
  std::int32_t trackDataLamp = 0;
  std::int32_t overrideLamp = 0;

  // Modes 1 and 2: lamps and displays.
  std::int32_t codeModeLamp = 0;
  std::int32_t codeEmergencyLamp = 0;
  std::int32_t codeServiceLamp = 0;
  std::int32_t lowSpeedLamp = 0;
  std::int32_t codeModeActive = 0;
  std::int32_t restrictedModeActive = 0;
  std::array<std::int32_t, 11> codeLamps{};
  std::int32_t codeSpeedDisplay = 0;

  // Mode 3: lamps, bell states, displays.
  std::int32_t sectionBrakeLampState = 0;
  std::int32_t sectionModeState = 0;
  std::int32_t sectionEmergencyState = 0;
  std::int32_t sectionWarningLamp = 0;
  std::int32_t sectionSpeedDisplay = 0;
  std::int32_t sectionAlarm = 0;
  std::int32_t sectionModeDisplay = 0;

  // Distance displays.
  std::array<std::int32_t, 11> distanceBars{};
  std::array<std::int32_t, 5> crossingMarkers{};
  std::array<std::int32_t, 5> distanceDigits{};

  // Driver keys.
  bool patternCutOutKey = false;
  bool overrideKey = false;
  bool selectPatternKey = false;
  // Both held by the release button: A lets the pattern service brake go, B
  // the pattern emergency brake.
  bool releaseKeyA = false;
  bool releaseKeyB = false;
  bool modesCutOutKey = false;
  bool lowSpeedKey = false;
  bool selectCodeKey = false;
  bool selectRestrictedKey = false;
  bool selectSectionKey = false;
  // Milliseconds of frames since each push-button's KeyDown, while it is held.
  std::array<std::int32_t, kHeldButtonCount> keyHeldMs{};

  // Settings of ZEMKA.ini [SetSpec]. These are the values a Controller holds
  // before its first Initialize; they differ from the defaults that the
  // settings reading gives when a file lacks a key (settings.cpp), on purpose.
  double rTimeB4 = 4.0;
  double rTimeB5 = 3.0;
  double rTimeB6 = 2.0;
  double rTimeB7 = 1.0;
  double rTimeEB = 1.0;
  double decelerationB7 = 4.0;
  double decelerationEB = 5.0;
  double maxSpd = 120.0;

  // Modes, the permits of modes 0 to 2, signal codes.
  ChannelInts channelMode{0, 0};
  std::int32_t activeMode = 0;
  bool patternEmergencyPermit = false;
  bool patternServicePermit = false;
  bool codeEmergencyPermit = false;
  bool codeServicePermit = false;
  ChannelPair reverseAllowed{false, false};
  std::int32_t lowestCode = 0;
  ChannelInts signalCode{0, 0};

  // Settings of TOVRIK.ini, again with construction values that differ from
  // the defaults of the settings reading.
  double patternSpeed = 120.0;
  double patternDeceleration = 3.08;
  double patternRTime = 2.0;

  // Mode 3: combined flags.
  bool sectionEmergencyPermit = false;
  bool sectionB7Permit = false;
  bool sectionB1Request = false;
  bool sectionB4Request = false;
  bool sectionB5Request = false;
  bool sectionB6Request = false;

  // Sound outputs.
  std::array<std::int32_t, kSoundRequestCount> soundOutput{};
  std::int32_t emergencyAlarmLoop = kSoundSilence;

  // Beacon toggles and the signal's segment code.
  bool sectionTimerEnable = false;
  bool sectionArmEnable = false;
  bool reverseRunAllowed = false;
  std::int32_t signalSegmentCode = 0;

  // Settings of ZEMKA.ini [Disp].
  std::int32_t secNum = 20;
  std::int32_t stpSecNum = 50;
  std::int32_t crssNum = 50;

  // Host inputs behind the references.
  std::int32_t* frameTimeRef = nullptr;
  VehicleSpec vehicleSpec{8, 5, 1, 7, 10};
  VehicleState* vehicleStateRef = nullptr;
  Handles* driverHandlesRef = nullptr;

  // Values of the cycle and list upkeep, outside the fixed order.
  //
  // Distance run in the last frame, metres, signed, and the speed in metres
  // per second it comes from; values of the cycle, recomputed in its first
  // step.
  double frameDistance = 0.0;
  double frameSpeed = 0.0;
  // Run of the authority limit in the last frame, metres, from leadSpeed.
  double frameLeadRun = 0.0;

  // Scratch of the section sort, kept at its capacity so that a frame
  // allocates nothing once the lists have their size; and where the far
  // sections begin after this frame's sorting.
  std::vector<SectionPair> sectionScratch;
  SectionOrder sectionOrder;

  // Crossing markers never move and are only ever appended (or all cleared),
  // so the list upkeep looks at each once: the first crossingsChecked are
  // known not to be passed, and crossingsShown holds the indices of the first
  // four within 1000 m among them.
  std::size_t crossingsChecked = 0;
  std::array<std::size_t, 4> crossingsShown{};
  std::size_t crossingsShownCount = 0;

  // What the distance displays on show were built from; a frame with the
  // same inputs leaves them as they are.
  ShownDistanceDisplays shownDisplays;

  // Pattern mode's curve factors, per channel, as the last pattern update
  // formed them.
  std::array<PatternCurveFactors, 2> patternCurveFactors{};
  static_assert(std::tuple_size_v<decltype(PatternCurveFactors::slots)> == kSlots);

 private:
  // Bound to these until bind() is called, so an unbound Controller reads
  // zeros instead of dereferencing nothing.
  std::int32_t unboundFrameTime_ = 0;
  VehicleState unboundState_{};
  Handles unboundHandles_{};
};

// The lamp groups, inline: the commit clears several of them in every frame.
inline void Controller::darkenPatternLamps() {
  patternNotReadyLamp = 0;
  patternOnLamp = 0;
  patternEmergencyLamp = 0;
  patternBrakeLamp = 0;
  patternApproachLamp = 0;
  trackDataLamp = 0;
  overrideLamp = 0;
}

inline void Controller::darkenCodeBrakeLamps() {
  codeModeLamp = 0;
  codeEmergencyLamp = 0;
  codeServiceLamp = 0;
}

inline void Controller::blankCodeDisplay() {
  lowSpeedLamp = 0;
  codeLamps = {};
  codeSpeedDisplay = kCodeDisplayBlank;
}

inline void Controller::darkenSectionDisplays(std::int32_t speedDisplay, std::int32_t modeDisplay) {
  sectionSpeedDisplay = speedDisplay;
  sectionWarningLamp = 0;
  sectionAlarm = 0;
  sectionModeDisplay = modeDisplay;
  sectionBrakeLampState = 0;
  sectionModeState = 0;
  sectionEmergencyState = 0;
}

inline void Controller::clearDistanceDisplays(std::int32_t digit) {
  // Whole-array stores rather than fill(), which leaves a test of each
  // array's length that cannot fail: the commit clears them in every frame
  // outside section mode.
  distanceBars = {};
  crossingMarkers = {};
  // Five stores rather than a loop, for the same reason.
  distanceDigits = {digit, digit, digit, digit, digit};
  shownDisplays.forget();
}

}  // namespace cabguard
