"""State and per-frame cycle of the protection, written independently of the
plug-in's own code so that the two can be run side by side."""

import math

from numeric import (
    add32,
    clip,
    curve,
    f32,
    fdiv,
    idiv,
    imod,
    sub32,
    trunc32,
)

SILENT = -10000

# soundRequest elements
SECTION_ENTRY, CODE_ENTRY, PATTERN_ENTRY, RESTRICTED_ENTRY = 0, 21, 22, 23
CODE_BELL, SECTION_BELL, PATTERN_BELL, DISAGREEMENT = 24, 25, 26, 27

# timersMs elements
START_DELAY, OVERRIDE_TIME, ARM_TIME, STANDSTILL_TIME = 0, 2, 3, 4

STANDSTILL_LIMIT = f32(0.9)

CODE_DISPLAY = {
    0: (0, -10), 1: (None, -10), 2: (0, -10), 3: (1, -10), 4: (2, 15),
    5: (3, 25), 6: (4, 45), 7: (5, 55), 8: (6, 65), 9: (7, 75),
    10: (8, 90), 11: (9, 100), 12: (10, 110),
}
CODE_LIMIT = {4: 15, 5: 25, 6: 45, 7: 55, 8: 65, 9: 75, 10: 90, 11: 100, 12: 110}


# The push-buttons and the flags each holds while pressed.
PUSH_BUTTONS = {
    14: ("overrideKey",),
    3: ("releaseKeyA", "releaseKeyB"),
    7: ("selectSectionKey",),
    8: ("selectCodeKey",),
    9: ("selectPatternKey",),
    10: ("selectRestrictedKey",),
}


def usable_curve(t, e):
    """A curve factor that can form a braking curve to t: above 0, and the
    factor and the target's share t*t/e both finite."""
    return e > 0 and math.isfinite(e) and math.isfinite(fdiv(t * t, e))


def pair(v):
    return [v, v]


class Host:
    """The globals that the entry points keep beside the controller."""

    def __init__(self):
        self.speed = 0.0  # vehicle state speed, float32 value
        self.time = 0
        self.driver = [0, 0, 0]  # brake, power, reverser
        self.currentSpeed = 0.0
        # last usable host speed since Initialize; stands in for NaN, inf and
        # speeds beyond 1000 km/h
        self.lastFiniteSpeed = 0.0
        self.frameTimeMs = 0
        self.previousTimeMs = 0
        # no vehicle named yet: counted as 8 service notches
        self.brakeNotchCount = 8
        self.emergencyNotch = 9
        self.spd5k = False
        self.pending = [120, 0, 0]


class Controller:
    def __init__(self, host):
        self.h = host
        # construction values
        self.overrideRequest = False
        self.patternOn = False
        self.releaseServiceRequest = False
        self.releaseEmergencyRequest = False
        self.patternServiceOkAll = False
        self.patternEmergencyOkAll = True
        self.patternReadyAny = False
        self.trackDataAny = False
        self.patternServiceOk = pair(False)
        self.patternEmergencyOk = pair(False)
        self.patternReady = pair(False)
        self.trackDataReceived = pair(False)
        self.modesOn = False
        self.codeEmergencyOk = pair(False)
        self.codeServiceOk = pair(False)
        self.signalCodeValid = pair(False)
        self.codeEmergencyOkAll = False
        self.codeServiceOkAll = False
        self.lowSpeedSelected = False
        self.sectionEmergencyOk = pair(False)
        self.sectionB7Ok = pair(False)
        self.sectionB1Demand = pair(False)
        self.sectionB4Demand = pair(False)
        self.sectionB5Demand = pair(False)
        self.sectionB6Demand = pair(False)
        self.patternBrakeWatch = pair(False)
        self.brakeAtEmergency = False
        self.brakeApplied = False
        self.reverserBackward = False
        self.powerApplied = False
        self.timersMs = [0] * 5
        self.codeSpeedLimit = [0, 0]
        self.rollbackLatch = pair(False)
        self.leadSpeed = 0
        self.stopHeld = False
        self.standstill3s = False
        self.sectionArmed = pair(False)
        self.sectionDataValid = pair(False)
        self.endTargetSpeed = [0, 0]
        self.authorityDistance = [0.0, 0.0]
        self.segmentLengths = [[0.0], [0.0]]
        self.entryCurve = [[0.0], [0.0]]
        self.entryTargetSpeed = [[0.0], [0.0]]
        self.entryDistance = [[0.0], [0.0]]
        self.entryLength = [[0.0], [0.0]]
        self.entryMargin = [[0.0], [0.0]]
        self.crossingDistances = []
        self.sections = []
        self.soundRequest = [SILENT] * 28
        self.slotTargetSpeed = [[0.0] * 8 for _ in range(2)]
        self.slotGradient = [[0.0] * 8 for _ in range(2)]
        self.slotDistance = [[0.0] * 8 for _ in range(2)]
        self.slotLength = [[0.0] * 8 for _ in range(2)]
        self.slotBrakeCurve = [[0.0] * 8 for _ in range(2)]
        self.slotWarningCurve = [[0.0] * 8 for _ in range(2)]
        self.patternReleaseSpeed = [0.0, 0.0]
        # service brake demanded as the train ran past a stop point: held
        # against beacons until the train stands
        self.stopOverrunHeld = pair(False)
        # per channel, the slots beacons wrote since the last update with the
        # equipment ready: the start delay keeps them instead of clearing them
        self.slotsKept = [set(), set()]
        self.beforeFirstFrame = True
        self.keyHeldMs = {button: 0 for button in PUSH_BUTTONS.values()}
        self.patternNotReadyLamp = 0
        self.patternOnLamp = 0
        self.patternEmergencyLamp = 0
        self.patternBrakeLamp = 0
        self.patternApproachLamp = 0
        self.trackDataLamp = 0
        self.overrideLamp = 0
        self.codeModeLamp = 0
        self.codeEmergencyLamp = 0
        self.codeServiceLamp = 0
        self.lowSpeedLamp = 0
        self.codeModeActive = 0
        self.restrictedModeActive = 0
        self.codeLamps = [0] * 11
        self.codeSpeedDisplay = 0
        self.sectionBrakeLampState = 0
        self.sectionModeState = 0
        self.sectionEmergencyState = 0
        self.sectionWarningLamp = 0
        self.sectionSpeedDisplay = 0
        self.sectionAlarm = 0
        self.sectionModeDisplay = 0
        self.distanceBars = [0] * 11
        self.crossingMarkers = [0] * 5
        self.distanceDigits = [0] * 5
        self.sortedSections = []
        self.patternCutOutKey = False
        self.overrideKey = False
        self.selectPatternKey = False
        self.releaseKeyA = False
        self.releaseKeyB = False
        self.modesCutOutKey = False
        self.lowSpeedKey = False
        self.selectCodeKey = False
        self.selectRestrictedKey = False
        self.selectSectionKey = False
        self.rTimeB4, self.rTimeB5, self.rTimeB6 = 4.0, 3.0, 2.0
        self.rTimeB7, self.rTimeEB = 1.0, 1.0
        self.decelerationB7, self.decelerationEB = 4.0, 5.0
        self.maxSpd = 120.0
        self.channelMode = [0, 0]
        self.activeMode = 0
        self.patternEmergencyPermit = False
        self.patternServicePermit = False
        self.codeEmergencyPermit = False
        self.codeServicePermit = False
        self.reverseAllowed = pair(False)
        self.lowestCode = 0
        self.signalCode = [0, 0]
        self.patternSpeed = 120.0
        self.patternDeceleration = 3.08
        self.patternRTime = 2.0
        self.sectionEmergencyPermit = False
        self.sectionB7Permit = False
        self.sectionB1Request = False
        self.sectionB4Request = False
        self.sectionB5Request = False
        self.sectionB6Request = False
        self.soundOutput = [SILENT] * 28
        self.emergencyAlarmLoop = SILENT
        self.sectionTimerEnable = False
        self.sectionArmEnable = False
        self.reverseRunAllowed = False
        self.signalSegmentCode = 0
        self.secNum, self.stpSecNum, self.crssNum = 20, 50, 50
        self.vehicleSpec = [8, 5, 1, 7, 10]
        self.frameDistance = 0.0
        self.sectionCurves = ()  # the chosen entry's curves at the last update

    # ------------------------------------------------------------------
    def apply_settings(self, s):
        for name in (
            "maxSpd decelerationB7 decelerationEB rTimeB4 rTimeB5 rTimeB6 "
            "rTimeB7 rTimeEB secNum stpSecNum crssNum patternSpeed "
            "patternDeceleration patternRTime"
        ).split():
            setattr(self, name, getattr(s, name))

    def reset(self):
        self.overrideRequest = False
        self.patternOn = True
        self.releaseServiceRequest = False
        self.releaseEmergencyRequest = False
        self.patternServiceOkAll = True
        self.patternEmergencyOkAll = True
        self.patternReadyAny = False
        self.trackDataAny = False
        self.patternServiceOk = pair(True)
        self.patternEmergencyOk = pair(True)
        self.patternReady = pair(False)
        self.trackDataReceived = pair(False)
        self.modesOn = True
        self.codeEmergencyOk = pair(True)
        self.codeServiceOk = pair(True)
        self.signalCodeValid = pair(False)
        self.codeEmergencyOkAll = True
        self.codeServiceOkAll = True
        self.lowSpeedSelected = False
        self.sectionEmergencyOk = pair(True)
        self.sectionB7Ok = pair(True)
        self.sectionB4Demand = pair(False)
        self.sectionB5Demand = pair(False)
        self.sectionB6Demand = pair(False)
        self.patternBrakeWatch = pair(False)
        self.brakeAtEmergency = False
        self.brakeApplied = False
        self.reverserBackward = False
        self.powerApplied = False
        self.timersMs = [0] * 5
        self.codeSpeedLimit = [0, 0]
        self.rollbackLatch = pair(False)
        self.leadSpeed = 0
        self.stopHeld = False
        self.standstill3s = False
        self.sectionArmed = pair(False)
        self.sectionDataValid = pair(False)
        self.stopOverrunHeld = pair(False)
        self.slotsKept = [set(), set()]
        self.beforeFirstFrame = True
        self.segmentLengths = [[0.0], [0.0]]
        self.authorityDistance = [0.0, 0.0]
        m = self.maxSpd
        self.entryCurve = [[0.0, m], [0.0, m]]
        self.entryTargetSpeed = [[0.0, m], [0.0, m]]
        self.entryDistance = [[0.0, 0.0], [0.0, 0.0]]
        self.entryLength = [[0.0, 0.0], [0.0, 0.0]]
        self.entryMargin = [[20.0, 0.0], [20.0, 0.0]]
        self.crossingDistances = []
        self.sections = []
        self.soundRequest = [SILENT] * 28
        self.clear_pattern_tables()
        self.patternNotReadyLamp = 0
        self.patternOnLamp = 1
        self.patternEmergencyLamp = 0
        self.patternBrakeLamp = 0
        self.patternApproachLamp = 0
        self.trackDataLamp = 0
        self.overrideLamp = 0
        self.codeModeLamp = 0
        self.codeEmergencyLamp = 0
        self.codeServiceLamp = 0
        self.lowSpeedLamp = 0
        self.codeModeActive = 0
        self.restrictedModeActive = 0
        self.codeLamps = [0] * 11
        self.codeSpeedDisplay = -10
        self.sectionBrakeLampState = 0
        self.sectionModeState = 0
        self.sectionEmergencyState = 0
        self.sectionWarningLamp = 0
        self.sectionSpeedDisplay = -20
        self.sectionAlarm = 0
        self.sectionModeDisplay = 0
        self.distanceBars = [0] * 11
        self.crossingMarkers = [0] * 5
        self.distanceDigits = [0] * 5
        self.sortedSections = []
        for k in (
            "patternCutOutKey overrideKey selectPatternKey releaseKeyA releaseKeyB "
            "modesCutOutKey lowSpeedKey selectCodeKey selectRestrictedKey "
            "selectSectionKey"
        ).split():
            setattr(self, k, False)
        self.keyHeldMs = {button: 0 for button in PUSH_BUTTONS.values()}
        self.channelMode = [0, 0]
        self.patternEmergencyPermit = True
        self.patternServicePermit = True
        self.codeEmergencyPermit = True
        self.codeServicePermit = True
        self.reverseAllowed = pair(False)
        self.lowestCode = 0
        self.signalCode = [0, 0]
        self.sectionB4Request = False
        self.sectionB5Request = False
        self.sectionB6Request = False
        self.soundOutput = [SILENT] * 28
        self.emergencyAlarmLoop = SILENT
        self.sectionTimerEnable = False
        self.sectionArmEnable = False
        self.reverseRunAllowed = False
        self.signalSegmentCode = 0

    def clear_pattern_tables(self):
        p = self.patternSpeed
        self.slotTargetSpeed = [[p] * 8 for _ in range(2)]
        self.slotGradient = [[0.0] * 8 for _ in range(2)]
        self.slotDistance = [[0.0] * 8 for _ in range(2)]
        self.slotLength = [[0.0] * 8 for _ in range(2)]
        self.slotBrakeCurve = [[p + 10.0] * 8 for _ in range(2)]
        self.slotWarningCurve = [[p + 5.0] * 8 for _ in range(2)]
        self.patternReleaseSpeed = [p, p]

    def clear_pattern_tables_but_kept(self):
        p = self.patternSpeed
        for c in (0, 1):
            for s in range(8):
                if s in self.slotsKept[c]:
                    continue
                self.slotTargetSpeed[c][s] = p
                self.slotGradient[c][s] = 0.0
                self.slotDistance[c][s] = 0.0
                self.slotLength[c][s] = 0.0
                self.slotBrakeCurve[c][s] = p + 10.0
                self.slotWarningCurve[c][s] = p + 5.0
            self.patternReleaseSpeed[c] = p

    # ------------------------------------------------------------------
    def service_notches(self):
        # fewer than 1 service notch (or none named): counted as 8
        n = self.vehicleSpec[0]
        return n if n >= 1 else 8

    def reverser(self):
        # anything but -1 and 0 counts as forward
        r = self.h.driver[2]
        return r if r in (-1, 0) else 1

    def speed(self):
        return self.h.speed

    def run_distance(self):
        return self.speed() / 3.6 * float(self.h.frameTimeMs) / 1000.0

    def watch(self, name, value, bell):
        value = int(bool(value))
        if value != getattr(self, name):
            self.soundRequest[bell] = 1
        setattr(self, name, value)

    def release_long_held_keys(self):
        """A push-button held for more than 60 s of frames without a KeyUp
        is let go, as if the KeyUp had come; the switches are not held."""
        for button, ms in list(self.keyHeldMs.items()):
            if not any(getattr(self, flag) for flag in button):
                continue
            ms = add32(ms, self.h.frameTimeMs)
            self.keyHeldMs[button] = ms
            if ms > 60000:
                for flag in button:
                    setattr(self, flag, False)

    def run_cycle(self):
        self.beforeFirstFrame = False
        self.release_long_held_keys()
        h = self.h
        ft = h.frameTimeMs
        v = self.speed()
        brake, power, _ = h.driver
        reverser = self.reverser()
        # inputs
        self.frameDistance = self.run_distance()
        self.patternOn = not self.patternCutOutKey
        self.modesOn = not self.modesCutOutKey
        self.lowSpeedSelected = self.lowSpeedKey
        self.overrideRequest = self.overrideKey
        self.releaseServiceRequest = self.releaseKeyA
        self.releaseEmergencyRequest = self.releaseKeyB
        self.brakeAtEmergency = brake == add32(self.service_notches(), 1)
        self.brakeApplied = brake > 0
        self.reverserBackward = reverser == -1
        self.powerApplied = power > 0
        self.lowSpeedLamp = int(self.lowSpeedKey and self.activeMode in (1, 2))
        # combination
        self.patternServiceOkAll = self.patternServiceOk[0] and self.patternServiceOk[1]
        self.patternEmergencyOkAll = (
            self.patternEmergencyOk[0] and self.patternEmergencyOk[1]
        )
        self.trackDataAny = (
            self.trackDataReceived[0] or self.trackDataReceived[1]
        ) and self.patternOn
        self.patternReadyAny = self.patternReady[0] or self.patternReady[1]
        self.codeServiceOkAll = self.codeServiceOk[0] and self.codeServiceOk[1]
        self.codeEmergencyOkAll = self.codeEmergencyOk[0] and self.codeEmergencyOk[1]
        code_mode = self.activeMode in (1, 2)
        self.codeServicePermit = self.codeServiceOkAll or not self.modesOn or not code_mode
        self.codeEmergencyPermit = (
            self.codeEmergencyOkAll or not self.modesOn or not code_mode
        )
        self.patternEmergencyPermit = (
            self.patternEmergencyOkAll or not self.patternOn or self.activeMode != 0
        )
        self.patternServicePermit = (
            self.patternServiceOkAll or not self.patternOn or self.activeMode != 0
        )
        # mode-0 lamps and override timer
        self.patternNotReadyLamp = int(not self.patternReadyAny and self.patternOn)
        self.watch("patternOnLamp", self.patternOn, PATTERN_BELL)
        self.watch(
            "patternBrakeLamp",
            self.patternOn
            and self.patternBrakeWatch[0]
            and not (self.patternServiceOkAll and self.patternEmergencyOkAll),
            PATTERN_BELL,
        )
        self.watch(
            "patternEmergencyLamp",
            self.patternOn and self.patternBrakeWatch[1] and not self.patternEmergencyOkAll,
            PATTERN_BELL,
        )
        self.watch("trackDataLamp", self.trackDataAny, PATTERN_BELL)
        if self.overrideRequest:
            self.timersMs[OVERRIDE_TIME] = 60000
        self.overrideLamp = 1 if self.timersMs[OVERRIDE_TIME] > 0 else 0
        # mode lamps
        self.watch("codeModeLamp", self.modesOn and code_mode, CODE_BELL)
        self.watch("sectionModeState", self.modesOn and self.activeMode == 3, SECTION_BELL)
        # timers
        self.timersMs[START_DELAY] = sub32(self.timersMs[START_DELAY], ft)
        self.timersMs[OVERRIDE_TIME] = sub32(self.timersMs[OVERRIDE_TIME], ft)
        # signal-code display
        self.codeLamps = [0] * 11
        self.codeSpeedDisplay = -10
        previous = self.lowestCode
        self.lowestCode = min(self.signalCode[0], self.signalCode[1])
        if self.activeMode == 1 and self.modesOn:
            if self.lowestCode != previous:
                self.soundRequest[CODE_BELL] = 1
            lamp, display = CODE_DISPLAY.get(self.lowestCode, (None, -10))
            if lamp is not None:
                self.codeLamps[lamp] = 1
            self.codeSpeedDisplay = display
        # brake lamps of modes 1 and 2
        if code_mode and self.modesOn:
            self.watch("codeServiceLamp", not self.codeServicePermit, CODE_BELL)
            self.watch("codeEmergencyLamp", not self.codeEmergencyPermit, CODE_BELL)
        else:
            self.codeServiceLamp = 0
            self.codeEmergencyLamp = 0
        # standstill
        if self.brakeAtEmergency and self.standstill3s:
            self.stopHeld = False
        if abs(v) < STANDSTILL_LIMIT:
            self.timersMs[STANDSTILL_TIME] = add32(self.timersMs[STANDSTILL_TIME], ft)
        else:
            self.timersMs[STANDSTILL_TIME] = 0
        self.standstill3s = self.timersMs[STANDSTILL_TIME] > 3000
        # mode-3 flags and bell
        sec = self.modesOn and self.activeMode == 3
        self.sectionB1Request = (self.sectionB1Demand[0] or self.sectionB1Demand[1]) and sec
        self.sectionB4Request = (self.sectionB4Demand[0] or self.sectionB4Demand[1]) and sec
        self.sectionB5Request = (self.sectionB5Demand[0] or self.sectionB5Demand[1]) and sec
        self.sectionB6Request = (self.sectionB6Demand[0] or self.sectionB6Demand[1]) and sec
        self.sectionEmergencyPermit = (
            self.sectionEmergencyOk[0] and self.sectionEmergencyOk[1]
        ) or not sec
        self.sectionB7Permit = (self.sectionB7Ok[0] and self.sectionB7Ok[1]) or not sec
        self.watch(
            "sectionBrakeLampState",
            self.sectionB4Request
            or self.sectionB5Request
            or self.sectionB6Request
            or self.sectionB7Permit,
            SECTION_BELL,
        )
        self.watch("sectionEmergencyState", self.sectionEmergencyPermit, SECTION_BELL)
        # track lists and displays
        self.advance_lists()
        self.update_displays()
        # per channel
        for k in (0, 1):
            self.channel_step(k)
        self.commit()
        self.soundOutput = list(self.soundRequest)
        self.soundRequest = [2] * 28

    # ------------------------------------------------------------------
    def advance_lists(self):
        d = self.frameDistance
        if self.sectionDataValid[0]:
            self.advance_segments(0, d)
            kept = []
            for p in self.sections:
                p[0] -= d
                if p[0] < 0:
                    p[1] -= d
                if not (p[1] < 0):
                    kept.append(p)
            self.sections = kept
        if self.sectionDataValid[1]:
            self.advance_segments(1, d)

    def advance_segments(self, c, d):
        seg = self.segmentLengths[c]
        seg[0] -= d
        if seg[0] < 0:
            if len(seg) > 1:
                del seg[0]
            else:
                seg[0] = 0.0

    def update_displays(self):
        seg = self.segmentLengths[0]
        c = min(imod(self.signalSegmentCode, 100), len(seg))
        total = 0
        for i in range(c):
            total = trunc32(total + seg[i])
        a = self.authorityDistance[0]
        x = a if total > a else float(total)
        if x == a:
            x = a - 50
        if x >= 1000:
            x = 1000.0
        bars = [0] * 11
        step = fdiv(200, self.secNum)
        for i in range(5):
            q = fdiv(x - (800 - 200 * i), step)
            if q < 0:
                q = 0.0
            if q > self.secNum:
                q = float(self.secNum)
            bars[i] = trunc32(q)
        # sorting: nearer than 9000 m ascending (stable), the rest after
        near = [p for p in self.sections if p[0] < 9000]
        far = [p for p in self.sections if not (p[0] < 9000)]
        near.sort(key=lambda p: p[0])
        self.sections = near + far
        self.sortedSections = [list(p) for p in self.sections]
        merged = []
        for p in self.sortedSections:
            if not merged:
                merged.append(list(p))
                continue
            last = merged[-1]
            ext = (p[0] + p[1]) - (last[0] + last[1])
            if not (ext > 0):
                ext = 0.0
            s = last[0] if last[0] > 0 else 0.0
            if s + last[1] + 20 > p[0]:
                last[1] += ext
            else:
                merged.append(list(p))
        blocks = [[0, 0] for _ in range(5)]
        for p in merged:
            if p[0] > x:
                continue
            s = p[0] if p[0] > 0 else 0.0
            k = trunc32(s / 200)
            if k < 5:
                blocks[k][0] = imod(trunc32(s), 200)
            e = s + p[1]
            if not (x > e):
                e = x
            m = trunc32(e / 200)
            if 0 <= m < 5:
                blocks[m][1] = imod(trunc32(s + p[1]), 200)
            if m > k:
                blocks[k][1] = 200
            for j in range(k + 1, min(m, 5)):
                blocks[j] = [0, 200]
        for b in range(5):
            a_ = imod(blocks[b][0], 201)
            z = imod(blocks[b][1], 201)
            if blocks[b][0] <= 0:
                value = z / 200 * self.secNum
            else:
                value = a_ / 200 * self.secNum + self.secNum
            bars[5 + b] = trunc32(value)
        # markers
        count = 0
        kept = []
        for dist in self.crossingDistances:
            if dist < 0:
                continue
            kept.append(dist)
            if dist <= 1000 and count < 4:
                self.crossingMarkers[count] = trunc32(self.crssNum / 1000 * dist)
                count += 1
        self.crossingDistances = kept
        # stop-distance bar
        if x < 1000:
            if self.stpSecNum == 0 or idiv(1000, self.stpSecNum) == 0:
                bars[10] = 0
            else:
                sv = x / idiv(1000, self.stpSecNum)
                if not (sv > 1):
                    sv = 1.0
                bars[10] = trunc32(sv)
        else:
            bars[10] = 0
        self.distanceBars = bars
        if self.activeMode != 3:
            self.sectionModeDisplay = 0
        else:
            self.sectionModeDisplay = 2 if self.reverseRunAllowed else 1
        xi = trunc32(x)
        d0 = idiv(xi, 1000)
        d1 = idiv(xi, 100) - 10 * d0
        d2 = idiv(xi, 10) - 100 * d0 - 10 * d1
        d3 = imod(xi, 10)
        d4 = imod(trunc32(x * 10), 10)
        self.distanceDigits = [d0, d1, d2, d3, d4]

    # ------------------------------------------------------------------
    def pattern_exit(self, k):
        self.timersMs[START_DELAY] = 5000
        self.timersMs[OVERRIDE_TIME] = 0
        self.trackDataReceived[k] = False
        self.patternServiceOk[k] = True
        self.patternEmergencyOk[k] = True
        self.stopOverrunHeld[k] = False
        self.slotsKept[k] = set()

    def section_exit(self, k):
        for lst in (self.entryCurve, self.entryTargetSpeed, self.entryDistance,
                    self.entryLength, self.entryMargin):
            lst[k] = lst[k][:1] if lst[k] else [0.0]
        self.sectionTimerEnable = False
        self.sectionDataValid[k] = False

    def code_cut_out(self):
        self.codeModeLamp = 0
        self.codeEmergencyLamp = 0
        self.codeServiceLamp = 0
        self.lowSpeedLamp = 0
        self.codeLamps = [0] * 11
        self.codeSpeedDisplay = -10

    def clear_pattern_lamps(self):
        self.patternNotReadyLamp = 0
        self.patternOnLamp = 0
        self.patternEmergencyLamp = 0
        self.patternBrakeLamp = 0
        self.patternApproachLamp = 0
        self.trackDataLamp = 0
        self.overrideLamp = 0

    def channel_step(self, k):
        ft = self.h.frameTimeMs
        if (self.sectionDataValid[k] or self.channelMode[k] == 3) and \
                self.sectionArmEnable and self.modesOn:
            self.sectionArmed[k] = True
        if self.sectionArmed[k] and self.standstill3s and self.modesOn and \
                self.sectionTimerEnable:
            self.timersMs[ARM_TIME] = add32(self.timersMs[ARM_TIME], ft)
        mode = self.channelMode[k]
        if mode == 0:
            if self.patternOn:
                self.update_pattern(k)
            else:
                self.clear_pattern_lamps()
                self.pattern_exit(k)
        elif mode == 1:
            self.codeModeActive = 1
            if self.modesOn:
                self.check_signal_code(k)
            else:
                self.code_cut_out()
        elif mode == 2:
            self.restrictedModeActive = 1
            if self.modesOn:
                self.check_restricted_speed(k)
            else:
                self.code_cut_out()
        elif mode == 3:
            if self.modesOn:
                self.update_section(k)
            else:
                self.sectionSpeedDisplay = -20
                self.sectionWarningLamp = 0
                self.sectionAlarm = 0
                self.sectionModeDisplay = 1
                self.sectionBrakeLampState = 0
                self.sectionModeState = 0
                self.sectionEmergencyState = 0
                self.sectionDataValid[k] = False
                self.sectionArmed[k] = False
        code = self.signalCode[k]
        valid = self.signalCodeValid[k]
        brake = self.brakeApplied
        if mode == 0:
            if (code != 1 and valid) or self.selectCodeKey:
                self.channelMode[k] = 1
                self.pattern_exit(k)
            if not valid and brake and self.selectRestrictedKey:
                self.channelMode[k] = 2
                self.pattern_exit(k)
            if self.timersMs[ARM_TIME] > 10000 or self.selectSectionKey:
                self.channelMode[k] = 3
                self.pattern_exit(k)
        elif mode == 1:
            if code == 1 or (not valid and brake and self.selectPatternKey):
                self.channelMode[k] = 0
                self.slotDistance[k][0] = 4096.0
            if not valid and brake and self.selectRestrictedKey:
                self.channelMode[k] = 2
            if self.timersMs[ARM_TIME] > 10000 or self.selectSectionKey:
                self.channelMode[k] = 3
        elif mode == 2:
            if brake and self.selectPatternKey:
                self.channelMode[k] = 0
            if (code != 1 and valid) or self.selectCodeKey:
                self.channelMode[k] = 1
            if self.timersMs[ARM_TIME] > 10000 or self.selectSectionKey:
                self.channelMode[k] = 3
        elif mode == 3:
            if not self.sectionArmed[k] and self.selectPatternKey:
                self.channelMode[k] = 0
                self.section_exit(k)
            if not self.sectionArmed[k] and brake and self.selectCodeKey:
                self.channelMode[k] = 1
                self.section_exit(k)
            if not self.sectionArmed[k] and brake and self.selectRestrictedKey:
                self.channelMode[k] = 2
                self.section_exit(k)

    def commit(self):
        previous = self.activeMode
        self.activeMode = am = self.channelMode[0]
        if am != 0:
            self.clear_pattern_lamps()
            self.soundRequest[PATTERN_BELL] = SILENT
        if am in (0, 3):
            self.codeModeLamp = 0
            self.codeEmergencyLamp = 0
            self.codeServiceLamp = 0
            self.codeModeActive = 0
            self.restrictedModeActive = 0
            self.soundRequest[CODE_BELL] = SILENT
        if am != 1:
            self.lowSpeedLamp = 0
            self.codeLamps = [0] * 11
            self.codeSpeedDisplay = -10
        if am == 1:
            self.codeModeActive = 1
            self.restrictedModeActive = 0
        if am == 2:
            self.restrictedModeActive = 1
        if am != 3:
            self.sectionWarningLamp = 0
            self.sectionAlarm = 0
            self.sectionSpeedDisplay = -10
            self.sectionBrakeLampState = 0
            self.sectionModeState = 0
            self.sectionEmergencyState = 0
            self.sectionModeDisplay = 0
            self.distanceBars = [0] * 11
            self.crossingMarkers = [0] * 5
            self.distanceDigits = [10] * 5
            for i in range(21):
                self.soundRequest[i] = SILENT
            self.soundRequest[SECTION_BELL] = SILENT
        if self.channelMode[0] != self.channelMode[1]:
            self.soundRequest[DISAGREEMENT] = 1
        if not self.patternEmergencyOkAll and am == 0 and self.patternOn:
            self.emergencyAlarmLoop = 0
        else:
            self.emergencyAlarmLoop = SILENT
        if am != previous:
            if am == 0:
                self.soundRequest[PATTERN_ENTRY] = 1
                self.soundRequest[PATTERN_BELL] = 1
            elif am == 1:
                self.soundRequest[CODE_ENTRY] = 1
                self.soundRequest[CODE_BELL] = 1
            elif am == 2:
                self.soundRequest[RESTRICTED_ENTRY] = 1
                self.soundRequest[CODE_BELL] = 1
            elif am == 3:
                self.soundRequest[SECTION_ENTRY] = 1
                self.soundRequest[SECTION_BELL] = 1

    # ------------------------------------------------------------------
    def check_signal_code(self, k):
        v = self.speed()
        reverser = self.reverser()
        if self.reverserBackward:
            if abs(v) < 3:
                self.reverseAllowed[k] = True
        else:
            self.reverseAllowed[k] = False
        if reverser != -1 and v < -5:
            self.rollbackLatch[k] = True
        code = self.signalCode[k]
        self.codeSpeedLimit[k] = CODE_LIMIT.get(code, 0)
        if self.lowSpeedSelected:
            over = v > 25
        else:
            over = v >= f32(self.codeSpeedLimit[k])
        if over:
            if not self.reverseAllowed[k]:
                self.codeServiceOk[k] = False
        else:
            self.codeServiceOk[k] = True
        if not self.reverseAllowed[k] and (
            ((code in (1, 2) or not self.signalCodeValid[k]) and not self.lowSpeedSelected)
            or self.rollbackLatch[k]
        ):
            self.codeEmergencyOk[k] = False
        if abs(v) < 3 and self.brakeAtEmergency:
            self.codeEmergencyOk[k] = True
            self.rollbackLatch[k] = False

    def check_restricted_speed(self, k):
        self.codeServiceOk[k] = not (self.speed() > 25)

    # ------------------------------------------------------------------
    def update_pattern(self, c):
        v = self.speed()
        d = self.run_distance()
        if self.timersMs[START_DELAY] > 0:
            self.patternReady[c] = False
            self.patternBrakeWatch[c] = False
            self.patternServiceOk[c] = False
            self.stopOverrunHeld[c] = False
            self.timersMs[OVERRIDE_TIME] = 0
            self.clear_pattern_tables_but_kept()
            # targets announced during the delay run on with the train
            for s in sorted(self.slotsKept[c]):
                self.slotDistance[c][s] = self.slotDistance[c][s] - d
                if self.slotLength[c][s] < 0 and s != 5:
                    continue
                if self.slotDistance[c][s] < 0:
                    self.slotLength[c][s] = self.slotLength[c][s] - d
            return
        if not self.patternReady[c]:
            # an emergency demand of a stop beacon stands
            self.patternServiceOk[c] = True
        self.slotsKept[c] = set()
        self.patternReady[c] = True
        self.patternBrakeWatch[c] = True
        previous_lamp = self.patternApproachLamp
        self.patternApproachLamp = 0
        dist = self.slotDistance[c]
        length = self.slotLength[c]
        target = self.slotTargetSpeed[c]
        brake_curve = self.slotBrakeCurve[c]
        warn_curve = self.slotWarningCurve[c]
        passed_stop = False
        for s in range(8):
            dist[s] = dist[s] - d
            if length[s] < 0 and s != 5:
                continue
            if dist[s] < 0:
                length[s] = length[s] - d
                if s == 0:
                    passed_stop = target[s] <= 0
                brake_curve[s] = target[s]
                warn_curve[s] = target[s] - 5
            else:
                e = (self.patternDeceleration - self.slotGradient[c][s] / 30) * 7.2
                t = target[s] + 10
                if usable_curve(t, e):
                    r = v / 3.6 * self.patternRTime
                    b = clip(dist[s] - r)
                    brake_curve[s] = curve(t, e, b)
                    w = clip(dist[s] - r - 50)
                    warn_curve[s] = curve(t, e, w)
                else:
                    # no deceleration to brake with: held at the target's speed
                    brake_curve[s] = t
                    warn_curve[s] = t
            if v >= warn_curve[s]:
                if self.patternOn:
                    if previous_lamp == 0:
                        self.soundRequest[PATTERN_BELL] = 1
                    self.patternApproachLamp = 1
                else:
                    if previous_lamp == 1:
                        self.soundRequest[PATTERN_BELL] = 1
                    self.patternApproachLamp = 0
            if v >= brake_curve[s]:
                self.patternServiceOk[c] = False
                if self.patternReleaseSpeed[c] > brake_curve[s] - 10:
                    self.patternReleaseSpeed[c] = brake_curve[s] - 10
        if self.patternReleaseSpeed[c] > v:
            self.patternServiceOk[c] = True
            self.patternReleaseSpeed[c] = self.patternSpeed
        if self.releaseServiceRequest and self.brakeApplied and not self.brakeAtEmergency:
            self.patternServiceOk[c] = True
        if self.releaseEmergencyRequest and not self.brakeAtEmergency:
            self.patternEmergencyOk[c] = True
        if self.timersMs[OVERRIDE_TIME] > 0:
            self.patternServiceOk[c] = True
            self.patternEmergencyOk[c] = True
        self.stopOverrunHeld[c] = (
            not self.patternServiceOk[c] and v > 0
            and (passed_stop or self.stopOverrunHeld[c])
        )

    # ------------------------------------------------------------------
    def update_section(self, c):
        v = self.speed()
        d = self.run_distance()
        ft = float(self.h.frameTimeMs)
        reverser = self.reverser()
        self.authorityDistance[c] = self.leadSpeed / 3.6 * ft / 1000 + (
            self.authorityDistance[c] - d
        )
        e7 = (self.decelerationB7 - 1) * 7.2
        eeb = (self.decelerationEB - 1) * 7.2
        seg = self.segmentLengths[c]
        n = min(imod(self.signalSegmentCode, 100), len(seg))
        total = 0
        for i in range(n):
            total = trunc32(total + seg[i])
        tgt, dst, lng, mrg, crv = (
            self.entryTargetSpeed[c], self.entryDistance[c], self.entryLength[c],
            self.entryMargin[c], self.entryCurve[c],
        )
        a = self.authorityDistance[c]
        tgt[0] = 0.0
        dst[0] = a if a < total else float(total)
        lng[0] = 0.0
        mrg[0] = 20.0
        crv[0] = curve(0.0, e7, clip(dst[0] - v / 3.6 * self.rTimeB7 - 20))
        if len(tgt) > 1:
            tgt[1], dst[1], lng[1], mrg[1], crv[1] = self.maxSpd, -1.0, -1.0, 0.0, self.maxSpd
        else:
            tgt.append(self.maxSpd)
            dst.append(-1.0)
            lng.append(-1.0)
            mrg.append(0.0)
            crv.append(self.maxSpd)
        m = 1 if crv[1] <= crv[0] else 0
        lowest = crv[m]
        i = 2
        while i < len(tgt):
            dst[i] = dst[i] - d
            z = dst[i] - v / 3.6 * self.rTimeB4 - mrg[i] - 5
            crv[i] = curve(tgt[i], e7, clip(z))
            if z < 0:
                if dst[i] < 0:
                    lng[i] = lng[i] - d
                crv[i] = tgt[i]
                if lng[i] < 0:
                    for lst in (tgt, dst, lng, mrg, crv):
                        del lst[i]
                    continue
            if lowest > crv[i]:
                m = i
                lowest = crv[i]
            i += 1
        T, D, M = tgt[m], dst[m], mrg[m]
        if D - M - 5 < 0:
            eb = T + 5
            b7 = b6 = b5 = b4 = b1 = T
            warn = T - 5
        else:
            r = v / 3.6
            eb = curve(T + 5, eeb, clip(D - r * self.rTimeEB - M))
            b7 = curve(T, e7, clip(D - r * self.rTimeB7 - M - 5))
            b6 = curve(T, e7, clip(D - r * self.rTimeB6 - M - 5))
            b5 = curve(T, e7, clip(D - r * self.rTimeB5 - M - 5))
            b4 = curve(T, e7, clip(D - r * self.rTimeB4 - M - 5))
            b1 = curve(T, e7, clip(D - r * (self.rTimeB4 + 1) - M - 5))
            warn = curve(T, e7, clip(D - r * (self.rTimeB7 + 4.6) - M - 5))
        self.sectionCurves = (eb, b7, b6, b5, b4, b1, warn)
        et = self.endTargetSpeed[c]
        tgt[0] = float(et) if et > 0 else 0.0
        if reverser != -1 and v < -5:
            self.stopHeld = True
        fault = (
            (reverser == -1 and not self.reverseRunAllowed)
            or self.stopHeld
            or not (self.sectionDataValid[c] and self.sectionArmed[c])
        )
        low = self.lowSpeedKey
        if fault:
            if self.sectionAlarm == 0:
                self.soundRequest[SECTION_BELL] = 1
            self.sectionAlarm = 1
            if not low:
                self.sectionEmergencyOk[c] = False
        else:
            if self.sectionAlarm == 1:
                self.soundRequest[SECTION_BELL] = 1
            self.sectionAlarm = 0
        if v > eb and not low:
            self.sectionEmergencyOk[c] = False
        self.sectionB7Ok[c] = not ((low and v > 25) or (not low and v > b7))
        self.sectionB6Demand[c] = v > b6 and not low
        self.sectionB5Demand[c] = v > b5 and not low
        self.sectionB4Demand[c] = v > b4 and not low
        self.sectionB1Demand[c] = low and not (b1 > v)
        if v >= warn:
            if self.sectionWarningLamp == 0:
                self.soundRequest[SECTION_BELL] = 1
            self.sectionWarningLamp = 1
        else:
            if self.sectionWarningLamp == 1:
                self.soundRequest[SECTION_BELL] = 1
            self.sectionWarningLamp = 0
        if self.standstill3s:
            self.sectionB4Demand[c] = True
        if self.powerApplied:
            self.sectionB4Demand[c] = False
        if abs(self.sectionSpeedDisplay - b7) > 5:
            self.soundRequest[SECTION_BELL] = 1
        self.sectionSpeedDisplay = trunc32(b7)
        if v > b7 and not low:
            self.sectionSpeedDisplay = trunc32(tgt[m])
        if self.sectionAlarm != 0:
            self.sectionSpeedDisplay = -20
        if self.brakeAtEmergency:
            self.sectionEmergencyOk[c] = True

