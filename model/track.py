"""Beacons and signal aspects: decoding and writing into the controller."""

import math

from numeric import idiv, imod, trunc32, wrap32

ASPECT_CODE = {9: 1, 10: 3, 13: 4, 15: 5, 19: 6, 21: 7, 23: 8, 25: 9, 28: 10,
               30: 11, 32: 12, 34: 12}

LIMIT_KIND = {6: 1, 8: 3, 9: 2, 10: 4, 12: 5}
RELEASE_KIND = {16: 1, 18: 3, 19: 2, 20: 4}
PACKED_KIND = {3106: 1, 3108: 3, 3109: 2, 3110: 4}


def apply_signal_aspect(ctl, a):
    a = max(a, 0)  # below 0 reads as stop
    ctl.endTargetSpeed = [-1, -1]
    ctl.signalSegmentCode = a if a > 100 else 0
    code = ASPECT_CODE.get(a)
    if code is not None:
        ctl.signalCode = [code, code]
        ctl.signalCodeValid = [True, True]
    else:
        ctl.signalCode = [0, 0]
        ctl.signalCodeValid = [False, False]


def apply_pattern_record(ctl, kind, limit, dist, length, gradient):
    both = (0, 1)
    if kind == 10:
        ctl.trackDataReceived = [False, False]
        for c in both:
            ctl.slotTargetSpeed[c] = [ctl.patternSpeed] * 8
    else:
        ctl.trackDataReceived = [True, True]
    for c in both:
        if kind == 0:
            ctl.slotDistance[c][0] = float(dist) - 10 if dist < 4096 else 4086.0
            ctl.slotGradient[c][0] = float(abs(gradient))
            ctl.slotTargetSpeed[c][0] = 0.0
            ctl.slotLength[c][0] = 0.0
            if dist < 0:
                ctl.slotTargetSpeed[c][6] = 15.0
                ctl.slotDistance[c][6] = 50 - float(dist)
                ctl.slotLength[c][6] = 0.0
        elif kind in (1, 2, 3, 4):
            ctl.slotTargetSpeed[c][kind] = float(limit)
            ctl.slotDistance[c][kind] = float(dist) - 10
            ctl.slotLength[c][kind] = float(length)
            ctl.slotGradient[c][kind] = float(gradient)
        elif kind == 5:
            ctl.slotTargetSpeed[c][5] = (
                float(limit) if limit < ctl.patternSpeed else ctl.patternSpeed
            )
            ctl.slotDistance[c][5] = float(dist) - 10
        elif kind == 7:
            ctl.slotTargetSpeed[c][5] = 15.0
            ctl.slotLength[c][7] = float(dist)
    if kind == 0 and dist < 0:
        ctl.patternEmergencyOk = [False, False]
    written = {0: {0, 6} if dist < 0 else {0}, 1: {1}, 2: {2}, 3: {3}, 4: {4},
               5: {5}, 7: {5, 7}}.get(kind, set())
    for c in both:
        ctl.slotsKept[c] |= written
    for c in both:
        if not ctl.stopOverrunHeld[c]:
            ctl.patternServiceOk[c] = True
    ctl.update_pattern(0)
    ctl.update_pattern(1)


def set_segment_boundary(ctl, x):
    if not ctl.modesOn:
        return
    ctl.sectionDataValid = [True, True]
    for c in (0, 1):
        ctl.segmentLengths[c][0] = x


def take_section_data(ctl, value, mode, word):
    accepted = ctl.sectionArmEnable or ctl.h.speed == 0.0
    for c in (0, 1):
        if mode == 0:
            if accepted and float(value) > ctl.authorityDistance[c]:
                ctl.authorityDistance[c] = float(value)
        elif mode == 1:
            if accepted:
                ctl.segmentLengths[c] = [float(value)]
                if c == 0 and word == 1:
                    ctl.sections = [[0.0, float(value)]]
        elif mode == 2:
            total = 0
            for e in ctl.segmentLengths[c]:
                total = trunc32(total + e)
            if accepted:
                ctl.segmentLengths[c].append(float(value) - float(total))
            if c == 0 and word == 1:
                ctl.sections.append([float(total), float(value) - float(total)])


def add_restriction_entry(ctl, t):
    for c in (0, 1):
        if not ctl.sectionDataValid[c]:
            continue
        s = float(t) / 1e8
        ctl.entryCurve[c].append(120.0)
        ctl.entryTargetSpeed[c].append(s if ctl.maxSpd > s else ctl.maxSpd)
        ctl.entryDistance[c].append(float(idiv(t, 10**4) - idiv(t, 10**8) * 10**4))
        ctl.entryLength[c].append(float(t - idiv(t, 10**4) * 10**4))
        ctl.entryMargin[c].append(20.0)


def set_beacon_data(ctl, btype, aspect, x, data):
    h = ctl.h
    D = data
    # a distance that is no finite number reads as 0 m, an aspect below 0 as 0
    if not math.isfinite(x):
        x = 0.0
    aspect = max(aspect, 0)
    # before a run's first frame the committed mode is the last run's
    mode = ctl.channelMode[0] if ctl.beforeFirstFrame else ctl.activeMode
    # neutral counts as forward while the train runs forward
    r = ctl.reverser()
    if (r == 1 or (r == 0 and h.currentSpeed > 0)) and mode == 0:
        proceed = aspect != 0 and aspect < 10
        if btype in (3, 4, 5):
            t = idiv(D, 10)
            g = imod(D, 10) * 5
            if t == 1 and proceed:
                apply_pattern_record(ctl, 1, 160, 0, 0, 0)
            if proceed:
                s = 8192
            elif btype == 3:
                s = trunc32(x)
            else:
                s = -1 if x < 100.0 else trunc32(x)
            apply_pattern_record(ctl, 0, 0, s, 0, g)
        elif btype in LIMIT_KIND:
            apply_pattern_record(ctl, LIMIT_KIND[btype], imod(D, 1000), idiv(D, 1000),
                                 4096, 0)
        elif btype in RELEASE_KIND:
            apply_pattern_record(ctl, RELEASE_KIND[btype], 160, 0, 0, 0)
        elif btype == 21:
            apply_pattern_record(ctl, 7, 0, trunc32(x), 0, 0)
        elif btype == 25:
            apply_pattern_record(ctl, 10, 0, 0, 0, 0)
        elif btype in PACKED_KIND:
            u = D & 0xFFFFFFFF
            dist = (u & 0x3FF) * 4
            length = ((u >> 10) & 0xFF) * 4
            limit = ((u >> 18) & 0x1F) * 5
            grad = (wrap32(u) >> 23) * 5
            apply_pattern_record(ctl, PACKED_KIND[btype], limit, dist, length, grad)
    if btype == 5001:
        ctl.sectionArmEnable = not ctl.sectionArmEnable
    elif btype == 5002:
        set_segment_boundary(ctl, float(x))
    elif btype == 5003:
        ctl.sectionTimerEnable = not ctl.sectionTimerEnable
    elif btype == 5004:
        ctl.reverseRunAllowed = not ctl.reverseRunAllowed
    elif btype == 5006:
        if aspect == 0:
            ctl.endTargetSpeed = [D, D]
    elif btype == 5007:
        r = imod(D, 10)
        q = idiv(D, 10)
        if r == 1:
            h.pending[0] = q
        elif r == 2:
            h.pending[1] = q
        elif r == 3:
            h.pending[2] = q
        elif r == 0:
            if h.currentSpeed != 0.0:
                t = h.pending[0] * 10**8 + h.pending[1] * 10**4 + h.pending[2]
                add_restriction_entry(ctl, t)
    elif btype == 5008:
        ctl.crossingDistances.append(float(D))
        ctl.crossingDistances.append(float(D))
    elif btype == 5100:
        take_section_data(ctl, D, 0, 0)
    elif btype == 5101:
        take_section_data(ctl, trunc32(x), 1, D)
    elif btype == 5102:
        take_section_data(ctl, trunc32(x), 2, D)
    elif btype == 5110:
        ctl.leadSpeed = D
