// The numbers that cross between the host and the plug-in: the key indices of
// KeyDown and KeyUp, the beacon types of SetBeaconData, the signal aspects of
// SetSignal, and the panel and sound elements that Elapse writes, with the
// values a sound element takes. The core, the tools, the tests and the
// benchmarks all say these numbers through the names below.
#pragma once

#include <array>
#include <cstdint>

namespace cabguard {

// ---- Plug-in keys ---------------------------------------------------------
// Push-buttons hold from KeyDown to KeyUp; the three switches toggle on each
// press and do nothing on release.
inline constexpr std::int32_t kKeyOverrideRelease = 2;  // releases the override button (KeyUp)
inline constexpr std::int32_t kKeyPatternRelease = 3;   // pattern release button
inline constexpr std::int32_t kKeySelectSection = 7;
inline constexpr std::int32_t kKeySelectCode = 8;
inline constexpr std::int32_t kKeySelectPattern = 9;
inline constexpr std::int32_t kKeySelectRestricted = 10;
inline constexpr std::int32_t kKeyLowSpeed = 12;      // switch: the 25 km/h selection
inline constexpr std::int32_t kKeyModesCutOut = 13;   // switch: modes 1, 2 and 3 cut out
inline constexpr std::int32_t kKeyOverride = 14;      // override button
inline constexpr std::int32_t kKeyPatternCutOut = 15; // switch: pattern equipment cut out

// ---- Beacon types ---------------------------------------------------------
// Pattern beacons (read only with the reverser forward in pattern mode). The
// digit in a name is the pattern slot that the beacon's record writes.
inline constexpr std::int32_t kBeaconStopSignal = 3;
// Like kBeaconStopSignal, but a stop signal closer than 100 m is an overrun.
inline constexpr std::int32_t kBeaconStopSignalNear = 4;
inline constexpr std::int32_t kBeaconStopSignalNearB = 5;
inline constexpr std::int32_t kBeaconRestriction1 = 6;
inline constexpr std::int32_t kBeaconRestriction3 = 8;
inline constexpr std::int32_t kBeaconRestriction2 = 9;
inline constexpr std::int32_t kBeaconRestriction4 = 10;
inline constexpr std::int32_t kBeaconLineSpeed = 12;
inline constexpr std::int32_t kBeaconRelease1 = 16;
inline constexpr std::int32_t kBeaconRelease3 = 18;
inline constexpr std::int32_t kBeaconRelease2 = 19;
inline constexpr std::int32_t kBeaconRelease4 = 20;
inline constexpr std::int32_t kBeaconTrainLength = 21;
inline constexpr std::int32_t kBeaconPatternClear = 25;
// Restrictions with distance, length, limit and gradient packed in the word.
inline constexpr std::int32_t kBeaconPacked1 = 3106;
inline constexpr std::int32_t kBeaconPacked3 = 3108;
inline constexpr std::int32_t kBeaconPacked2 = 3109;
inline constexpr std::int32_t kBeaconPacked4 = 3110;

// Section beacons (read whatever the reverser and the mode).
inline constexpr std::int32_t kBeaconSectionArmToggle = 5001;
inline constexpr std::int32_t kBeaconSegmentBoundary = 5002;
inline constexpr std::int32_t kBeaconSectionTimerToggle = 5003;
inline constexpr std::int32_t kBeaconReverseRunToggle = 5004;
inline constexpr std::int32_t kBeaconEndTargetSpeed = 5006;
// Builds a restriction entry in steps: the word's last digit says which.
inline constexpr std::int32_t kBeaconRestrictionStep = 5007;
inline constexpr std::int32_t kBeaconCrossing = 5008;
inline constexpr std::int32_t kBeaconAuthority = 5100;
inline constexpr std::int32_t kBeaconSegmentRestart = 5101;
inline constexpr std::int32_t kBeaconSegmentAppend = 5102;
inline constexpr std::int32_t kBeaconLeadSpeed = 5110;

// Sub-codes of kBeaconRestrictionStep, in the word's last decimal digit.
inline constexpr std::int32_t kStepCommit = 0;
inline constexpr std::int32_t kStepSpeed = 1;
inline constexpr std::int32_t kStepDistance = 2;
inline constexpr std::int32_t kStepLength = 3;

// ---- Signal aspects -------------------------------------------------------
// The aspects that carry a signal code, named by the code; no aspect gives
// code 2, and code 12 has two aspects.
inline constexpr std::int32_t kAspectNone = 0;
inline constexpr std::int32_t kAspectCode1 = 9;
inline constexpr std::int32_t kAspectCode3 = 10;
inline constexpr std::int32_t kAspectCode4 = 13;
inline constexpr std::int32_t kAspectCode5 = 15;
inline constexpr std::int32_t kAspectCode6 = 19;
inline constexpr std::int32_t kAspectCode7 = 21;
inline constexpr std::int32_t kAspectCode8 = 23;
inline constexpr std::int32_t kAspectCode9 = 25;
inline constexpr std::int32_t kAspectCode10 = 28;
inline constexpr std::int32_t kAspectCode11 = 30;
inline constexpr std::int32_t kAspectCode12 = 32;
inline constexpr std::int32_t kAspectCode12B = 34;
// An aspect above this one tells section mode how many segments ahead are
// clear: the aspect minus 100.
inline constexpr std::int32_t kAspectSegmentBase = 100;

// ---- Panel elements -------------------------------------------------------
inline constexpr int kPanelPatternOn = 2;
inline constexpr int kPanelPatternApproach = 3;
inline constexpr int kPanelOverride = 4;
inline constexpr int kPanelPatternBrake = 5;
inline constexpr int kPanelTrackData = 6;
inline constexpr int kPanelPatternNotReady = 7;
inline constexpr int kPanelPatternEmergency = 8;
// Target-distance bars: the nearest 200 m on the first element, the farthest
// on the fifth.
inline constexpr int kPanelTargetBars = 14;
inline constexpr int kPanelStopDistanceBar = 28;
inline constexpr int kPanelSectionModeDisplay = 29;
// Written 0 in every frame: the protection owns the element and shows nothing
// on it.
inline constexpr int kPanelDark = 30;
inline constexpr int kPanelCrossingMarkers = 31;  // four elements
inline constexpr int kPanelCodeModes = 36;        // mode 1 or 2 active
inline constexpr int kPanelSectionModeOn = 37;    // mode 3 active
inline constexpr int kPanelCodeModeLamp = 52;
inline constexpr int kPanelCodeModeActive = 53;
inline constexpr int kPanelRestrictedModeActive = 54;
inline constexpr int kPanelLowSpeed = 56;
inline constexpr int kPanelCodeService = 57;
inline constexpr int kPanelCodeEmergency = 58;
inline constexpr int kPanelModesCutOut = 59;
inline constexpr int kPanelSectionBars = 60;    // five elements
inline constexpr int kPanelDistanceDigits = 65;  // thousands to tenths, five elements
inline constexpr int kPanelCodeLamps = 70;       // two elements
inline constexpr int kPanelCodeSpeed = 72;
inline constexpr int kPanelSectionSpeed = 74;
inline constexpr int kPanelSectionAlarm = 76;
inline constexpr int kPanelSectionSpeedZero = 77;
inline constexpr int kPanelSectionWarning = 78;
inline constexpr int kPanelActiveMode = 254;

// Panel values that show nothing: the two speed displays' blanks, and a
// distance digit that is dark.
inline constexpr std::int32_t kCodeDisplayBlank = -10;
inline constexpr std::int32_t kSectionDisplayBlank = -20;
inline constexpr std::int32_t kDigitBlank = 10;

// ---- Sound elements and their commands ------------------------------------
inline constexpr int kSoundCodeBell = 4;
inline constexpr int kSoundPatternBell = 5;
inline constexpr int kSoundSectionBell = 6;
inline constexpr int kSoundSectionEntry = 25;
inline constexpr int kSoundPatternEntry = 26;
inline constexpr int kSoundRestrictedEntry = 27;
inline constexpr int kSoundCodeEntry = 28;
inline constexpr int kSoundDisagreement = 29;
inline constexpr int kSoundEmergencyAlarm = 30;

inline constexpr std::int32_t kSoundStart = 1;
inline constexpr std::int32_t kSoundNoCommand = 2;
inline constexpr std::int32_t kSoundSilence = -10000;
inline constexpr std::int32_t kSoundLoopOn = 0;

// The panel and sound elements that Elapse writes in every frame; every other
// element of the host's arrays is left as the host put it.
inline constexpr std::array<int, 46> kPanelElementsWritten{
    2,  3,  4,  5,  6,  7,  8,  14, 15, 16, 17, 18, 28, 29, 30, 31, 32, 33, 34, 36, 37, 52, 53,
    54, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 74, 76, 77, 78, 254};
inline constexpr std::array<int, 9> kSoundElementsWritten{4, 5, 6, 25, 26, 27, 28, 29, 30};

}  // namespace cabguard
