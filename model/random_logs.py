#!/usr/bin/env python3
"""Random but meaningful call logs for differential runs.

    random_logs.py SEED [OUT_DIR]

Writes OUT_DIR/call.log and the settings files the seed chose (none for the
default folder) and prints the settings folder's name. Each seed picks a
focus (one mode or a mix) that weights the events: speed profiles with
acceleration, cruising, braking, stops and backward running; driver notches;
every key; signal aspects; beacons of every type with plausible data words;
occasional re-initialisation and clock jumps.
"""

import os
import random
import sys

SETTINGS = {
    "default": {},
    "tuned": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=85.5\nDecelerationB7=3.1\nDecelerationEB=4.2\n"
        "RTimeB4=5.0\nRTimeB5=3.8\nRTimeB6=2.6\nRTimeB7=1.5\nRTimeEB=1.2\n\n"
        "[Disp]\nZM_Sec_num=10\nZM_StpSec_num=25\nZM_Crss_num=40\nSpd5k=1\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=95\n\n[SetSpec]\nDeceleration=2.75\nRTime=3.5\n",
    },
    "odd": {
        # long values are cut, names matched without case, blanks dropped,
        # a key in the wrong section falls back to its default
        "ZEMKA.ini": "[setspec]\n  maxspd = 110.123456 \nDECELERATIONB7=abc\n"
        "DecelerationEB=\nRTimeB4=4.0e0\nRTimeB5=+3.25xyz\nRTimeB7=.5\n\n"
        "[DISP]\nzm_sec_num=8\nZM_StpSec_num=7\nZM_Crss_num=1000\nSpd5k=2\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=77.123456789012345678\n\n[SetSpec]\n"
        "Deceleration=3.5\n[Other]\nRTime=9.0\n",
    },
    "edge": {
        # divisors at their limits
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=60\nDecelerationB7=1.0\nDecelerationEB=1\n\n"
        "[Disp]\nZM_Sec_num=0\nZM_StpSec_num=0\nZM_Crss_num=0\nSpd5k=0\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=0\n\n[SetSpec]\nDeceleration=0\nRTime=0\n",
    },
    "wide": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=130\nRTimeEB=3.0\n\n"
        "[Disp]\nZM_Sec_num=200\nZM_StpSec_num=2000\nZM_Crss_num=-50\nSpd5k=1\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=130.5\n\n[SetSpec]\nDeceleration=1.5\n",
    },
    "negative": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=-20\nDecelerationB7=0.5\nRTimeB7=-1\n\n"
        "[Disp]\nZM_Sec_num=-4\nZM_StpSec_num=-7\nZM_Crss_num=3\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=-10\n\n[SetSpec]\nDeceleration=9\nRTime=-2\n",
    },
    "texts": {
        # only decimal numbers convert; Windows line ends, comments and a key
        # ahead of every section
        "ZEMKA.ini": "MaxSpd=50\r\n; comment\r\n[SetSpec]\r\nMaxSpd=inf\r\n"
        "DecelerationB7=0x10\r\nDecelerationEB=1e999\r\nRTimeB4=nan\r\n"
        "RTimeB5=\" -2.5 \"\r\nRTimeB6=  3 5\r\nRTimeB7=1.2345678\r\n\r\n[Disp]\r\n"
        "ZM_Sec_num=12abc\r\nZM_StpSec_num=0x10\r\nZM_Crss_num=-7\r\nSpd5k=+3\r\n",
        "TOVRIK.ini": "[MaxSpd]\r\nSpeed=1e2\r\n[SetSpec]\r\nDeceleration=-.5e1\r\n"
        "RTime=\r\n",
    },
    # values that would disable or invert the curves: each key takes its
    # default instead; the ones just inside the bounds are kept
    # texts that begin with no number: every key takes its default
    "words": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=two\nDecelerationB7=x\nDecelerationEB=inf\n"
        "RTimeB4=nan\nRTimeB5=\nRTimeB6=.\nRTimeB7=-\nRTimeEB=e5\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=\n[SetSpec]\nDeceleration=+x\nRTime=- 2\n",
    },
    "unsafe": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=1e999\nDecelerationB7=1.0\nDecelerationEB=-3\n"
        "RTimeB4=-0.5\nRTimeB5=-1e999\nRTimeB6=1e999\nRTimeB7=-2\nRTimeEB=-.1\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=-1e999\n[SetSpec]\nDeceleration=\nRTime=-100\n",
    },
    "unsafe2": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=-1e999\nDecelerationB7=abc\nDecelerationEB=1e999\n"
        "RTimeB4=1e999\nRTimeB5=-3\nRTimeB6=-1e-5\nRTimeB7=1e999\nRTimeEB=-1e999\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=1e999\n[SetSpec]\nDeceleration=-1\nRTime=1e999\n",
    },
    "unsafe3": {
        "ZEMKA.ini": "[SetSpec]\nDecelerationB7=0.5\nDecelerationEB=1\nRTimeB4=0\n"
        "RTimeB7=-0\n",
        "TOVRIK.ini": "[SetSpec]\nDeceleration=1e999\nRTime=0\n",
    },
    "inside": {
        "ZEMKA.ini": "[SetSpec]\nMaxSpd=-5\nDecelerationB7=1.00001\nDecelerationEB=1.001\n"
        "RTimeB4=0\nRTimeB5=0.0\nRTimeEB=-0\n",
        "TOVRIK.ini": "[MaxSpd]\nSpeed=0\n[SetSpec]\nDeceleration=0.01\nRTime=0\n",
    },
}



def sized(size):
    """Settings of exactly size bytes whose last key ends the file: the
    reader's chunks must not lose the last byte."""
    head = "[SetSpec]\nMaxSpd=100\nRTimeB4=4\n"
    tail = "[Disp]\nZM_Crss_num=40\nZM_Sec_num=12"
    pad = size - len(head) - len(tail)
    lines = []
    while pad > 64:
        lines.append(";" + "x" * 62 + "\n")
        pad -= 64
    lines.append(";" + "x" * (pad - 2) + "\n")
    text = head + "".join(lines) + tail
    assert len(text) == size
    return text


# Reaction times out of their usual order (notch 4 slower than 5, 6 and 7, or
# the other way round), and files around the reader's chunk size.
SETTINGS.update({
    "unordered": {"ZEMKA.ini": "[SetSpec]\nRTimeB4=5\nRTimeB5=0\nRTimeB6=0\nRTimeB7=3\n"},
    "unordered2": {"ZEMKA.ini": "[SetSpec]\nRTimeB4=0.5\nRTimeB5=4\nRTimeB6=1\nRTimeB7=2.5\n"
                                "RTimeEB=0\n"},
    "sized_16383": {"ZEMKA.ini": sized(16383)},
    "sized_16385": {"ZEMKA.ini": sized(16385)},
    "sized_32768": {"ZEMKA.ini": sized(32768)},
})

SIGNAL_ASPECTS = [9, 10, 13, 15, 19, 21, 23, 25, 28, 30, 32, 34]
OTHER_ASPECTS = [0, 1, 2, 8, 11, 12, 14, 100, -9, 35]
SEGMENT_ASPECTS = [101, 102, 103, 104, 105, 107, 110, 200, 203, 199]

FOCUS_KEYS = {
    "pattern": [3, 14, 15, 9],
    "code": [8, 12, 13, 10, 9],
    "restricted": [10, 9, 8, 13],
    "section": [7, 12, 13, 9, 8, 10],
    "mixed": [3, 7, 8, 9, 10, 12, 13, 14, 15],
}
PUSH_KEYS = {3, 7, 8, 9, 10, 14}


def wrap(n):
    n &= 0xFFFFFFFF
    return n - 0x100000000 if n & 0x80000000 else n


def fmt(x):
    return ("%.4f" % x).rstrip("0").rstrip(".") if x == x else "nan"


class Gen:
    def __init__(self, seed, extreme=0.03):
        self.r = random.Random(seed)
        self.extreme_rate = extreme
        self.lines = []
        self.time = 0
        self.loc = 0.0
        self.speed = 0.0
        self.lost_frames = 0
        self.restarted = False
        self.notches = self.r.choice([4, 5, 7, 8, 8, 8, 9, 10])
        self.held = {}
        # The hostile host's and route's extra calls draw from a stream of
        # their own, so that every other call of a seed stays as it was.
        self.h = random.Random(seed * 7919 + 17)
        self.follow = []  # (frames left, call): beacons beyond an overrun
        self.focus = self.r.choice(["pattern", "code", "restricted", "section",
                                    "section", "mixed", "mixed", "chaos"])
        # a chaos run has five times the events of the others
        self.busy = 5 if self.focus == "chaos" else 1
        self.settings = self.r.choice(
            ["default", "default", "tuned", "odd", "edge", "wide", "texts", "negative",
             "unsafe", "unsafe2", "unsafe3", "inside", "words", "unordered", "unordered2",
             self.r.choice(["sized_16383", "sized_16385", "sized_32768"])])

    def emit(self, *parts):
        self.lines.append(" ".join(str(p) for p in parts))

    # ------------------------------------------------------------ beacons
    def pattern_beacon(self):
        r = self.r
        t = r.choice([3, 4, 5, 6, 8, 9, 10, 12, 16, 18, 19, 20, 21, 25,
                      3106, 3107, 3108, 3109, 3110, 7, 11, 13, 17, 22])
        aspect, dist, data = 0, 0.0, 0
        if t in (3, 4, 5):
            aspect = r.choice([0, 0, 1, 2, 3, 5, 9, 10, 11, -1, 25, -2147483648])
            data = r.choice([0, 1, 2, 10, 11, 12, 17, 19, 22, 31, -13, 5])
            dist = r.choice([r.uniform(0, 1500), r.uniform(0, 120), 100.0, 80.7,
                             99.99, 600.0])
        elif t in (6, 8, 9, 10, 12):
            p = r.choice([0, 5, 50, 150, 300, 600, 1200, 3000, 5000])
            lim = r.choice([0, 15, 25, 30, 45, 60, 75, 90, 110, 130, 160])
            data = p * 1000 + lim
            if r.random() < 0.05:
                data = -data
        elif t == 21:
            dist = r.choice([r.uniform(0, 2000), 300.0, 0.0])
        elif t >= 3106:
            dfield = r.randrange(1024)
            lfield = r.randrange(256)
            lim = r.randrange(32)
            grad = r.choice([0, 0, 1, 2, -1, -2, 10, -30, 255, -256])
            data = dfield | (lfield << 10) | (lim << 18) | ((grad & 0x1FF) << 23)
            data = data - (1 << 32) if data & 0x80000000 else data
        return self.extreme(("SetBeaconData", t, aspect, fmt(dist), data))

    def extreme(self, call):
        r = self.r
        if r.random() < self.extreme_rate:
            call = list(call)
            if r.random() < 0.5:
                call[3] = r.choice(["nan", "inf", "-inf", "3e9", "-3e9", "-0", "1e-40"])
            else:
                call[4] = r.choice([-2147483648, 2147483647, -1, 2147483640, -2147483641])
        return tuple(call)

    def section_beacon(self):
        r = self.r
        t = r.choice([5001, 5001, 5002, 5002, 5003, 5004, 5005, 5006, 5007, 5007, 5007,
                      5008, 5100, 5100, 5101, 5101, 5102, 5102, 5102, 5110, 5009])
        aspect, dist, data = 0, 0.0, 0
        if t == 5002:
            dist = r.uniform(0, 1500) if r.random() < 0.8 else r.choice([0.0, 10.0 * r.randrange(150)])
        elif t == 5006:
            aspect = r.choice([0, 0, 2, -1])
            data = r.choice([0, 25, 45, 60, -3])
        elif t == 5007:
            sub = r.choice([0, 0, 1, 2, 3, 5])
            val = {0: 0, 1: r.choice([15, 30, 45, 60, 75, 120]),
                   2: r.choice([50, 200, 400, 800, 10300]),
                   3: r.choice([0, 50, 150, 500]), 5: 7}[sub]
            data = val * 10 + sub
            if r.random() < 0.05:
                data = -11
        elif t == 5008:
            data = r.choice([-50, 0, 100, 250, 600, 999, 1000, 1001, 3000])
        elif t == 5100:
            data = r.choice([200, 500, 800, 1500, 3000, -100])
        elif t in (5101, 5102):
            dist = r.uniform(50, 2500) if r.random() < 0.7 else 10.0 * r.randrange(5, 250)
            data = r.choice([0, 1, 1])
        elif t == 5110:
            data = r.choice([0, 0, 20, 40, -5])
        return self.extreme(("SetBeaconData", t, aspect, fmt(dist), data))

    def restriction_sequence(self):
        r = self.r
        for sub, val in ((1, r.choice([20, 40, 60, 90])), (2, r.choice([100, 300, 700])),
                         (3, r.choice([50, 150, 400]))):
            self.emit("SetBeaconData", 5007, 0, 0, val * 10 + sub)
        self.emit("SetBeaconData", 5007, 0, 0, 0)

    def section_setup(self):
        r = self.r
        if r.random() < 0.7:
            self.emit("SetBeaconData", 5001, 0, 0, 0)
        if r.random() < 0.5:
            self.emit("SetBeaconData", 5003, 0, 0, 0)
        self.emit("SetBeaconData", 5101, 0, fmt(r.uniform(100, 600)), 1)
        for _ in range(r.randrange(4)):
            self.emit("SetBeaconData", 5102, 0, fmt(r.uniform(500, 2500)), r.choice([0, 1]))
        self.emit("SetBeaconData", 5100, 0, 0, r.choice([300, 800, 2000]))
        self.emit("SetBeaconData", 5002, 0, fmt(r.uniform(50, 800)), 0)

    # ------------------------------------------------------------ frames
    def next_speed(self, phase, dt):
        r = self.r
        s = self.speed
        step = dt / 1000.0
        if phase == "accel":
            s += r.uniform(0.5, 3.5) * step
        elif phase == "brake":
            s -= r.uniform(1.0, 5.0) * step
            s = max(s, 0.0)
        elif phase == "stop":
            s = 0.0
        elif phase == "back":
            s -= r.uniform(0.5, 2.0) * step
            s = max(s, -12.0)
        elif phase == "creep":
            s = r.choice([0.0, 0.5, 0.89, 0.9, 2.9, 3.0, -0.5, -4.0, -5.0, -5.5])
        elif phase == "whole":
            s = 36.0
        elif phase == "edge":
            s = r.choice([25.0, 25.01, 64.9, 65.0, 15.0, 45.0, 110.0, 0.0])
        else:  # cruise
            s += r.uniform(-0.3, 0.3) * step
        return s

    def frame(self, phase):
        r = self.r
        dt = r.choice([16, 20, 33, 50, 100, 100, 100, 200, 250, 500])
        if phase == "whole":
            # whole metres per frame: 10 m at 36 km/h in 1000 ms frames, so
            # distances in whole tens of metres come to exactly 0
            dt = 1000
        u = r.random()
        if u < 0.005:
            dt = 0
        elif u < 0.01:
            dt = -r.randrange(1, 3000)
        elif u < 0.015:
            dt = r.randrange(3000, 20000)
        self.time = wrap(self.time + dt)
        if r.random() < 0.001:
            self.time = r.choice([2147483000, -2147483000, 0])
        if self.h.random() < 0.001:
            # a clock that glitches far forward for good
            self.time = wrap(self.time + self.h.choice([600000, 28800000, 2147483647]))
        self.speed = self.next_speed(phase, dt)
        self.loc += self.speed / 3.6 * dt / 1000.0
        sp = self.speed
        if r.random() < self.extreme_rate / 15:
            sp = r.choice([float("nan"), 1e30, -1e30, -0.0, float("inf"), -float("inf"),
                           1e-40, 3.4e38, 1000.0, 1000.1, -1000.1, -1e6, 1500.0])
        sp, clock = self.host_fault(sp)
        self.emit("Elapse", fmt(self.loc), fmt(sp), clock)

    def host_fault(self, sp):
        """Now and then a speed that is no number, sometimes for a few frames
        running, or a clock that steps back by up to a minute; the train itself
        goes on as before."""
        r = self.r
        if self.restarted:
            # right after Initialize no finite speed has been given yet
            self.restarted = False
            if r.random() < 0.3:
                self.lost_frames = r.choice([1, 2, 5])
        if self.lost_frames > 0 or r.random() < 0.006:
            if self.lost_frames == 0:
                self.lost_frames = r.choice([1, 1, 1, 2, 5])
            self.lost_frames -= 1
            sp = r.choice([float("nan"), float("inf"), -float("inf")])
        if r.random() < 0.004:
            self.time = wrap(self.time - r.randrange(1, 60001))
        return sp, self.time

    def chance(self, p):
        return self.r.random() < p * self.busy

    def events(self):
        r = self.r
        f = "mixed" if self.focus == "chaos" else self.focus
        # release push-buttons after a few frames
        for key in list(self.held):
            self.held[key] -= 1
            if self.held[key] <= 0:
                del self.held[key]
                self.emit("KeyUp", 2 if key == 14 and r.random() < 0.3 else key)
        self.hostile_events()
        odd = self.extreme_rate / 3
        if self.chance(0.04):
            self.emit("SetBrake", r.choice([0, 0, 1, 3, 4, 5, 6, 7, self.notches,
                                            self.notches + 1])
                      if r.random() >= odd else r.choice([-1, 100, -2147483648]))
        if self.chance(0.03):
            self.emit("SetPower", r.choice([0, 0, 1, 2, 4]) if r.random() >= odd else -3)
        if self.chance(0.01):
            self.emit("SetReverser", r.choice([1, 1, 1, 0, -1]) if r.random() >= odd
                      else r.choice([2, -2]))
        if self.chance(0.02):
            key = r.choice(FOCUS_KEYS[f] + [r.randrange(-1, 18)])
            self.emit("KeyDown", key)
            if key in PUSH_KEYS:
                # now and then the KeyUp never comes (the window lost the focus)
                lost = r.random() < self.extreme_rate
                self.held[key] = 10**9 if lost else r.randrange(1, 8)
        if self.chance(0.005):
            self.emit("KeyUp", r.choice([12, 13, 15, 2, 0, 11]))
        p_sig = 0.03 if f in ("code", "restricted", "mixed") else 0.01
        if self.chance(p_sig):
            self.emit("SetSignal", r.choice(SIGNAL_ASPECTS * 2 + OTHER_ASPECTS + SEGMENT_ASPECTS)
                      if r.random() >= odd else
                      r.choice([2147483647, -2147483648, 1099, 2147483600]))
        if f == "section" and self.chance(0.02):
            self.emit("SetSignal", r.choice(SEGMENT_ASPECTS))
        p_pat = 0.04 if f in ("pattern", "mixed") else 0.01
        if self.chance(p_pat):
            self.emit(*self.pattern_beacon())
        p_sec = 0.05 if f in ("section", "mixed") else 0.01
        if self.chance(p_sec):
            self.emit(*self.section_beacon())
        if f in ("section", "mixed") and self.chance(0.005):
            self.restriction_sequence()
        if self.chance(0.002):
            self.emit(r.choice(["HornBlow 1", "DoorOpen", "DoorClose", "GetPluginVersion"]))
        if self.chance(0.001):
            self.emit("Initialize", 0)
            self.restarted = True
            if self.h.random() < 0.3:
                self.before_first_frame()
        if self.chance(0.0005):
            self.emit("SetVehicleSpec", r.choice([0, -1, 1, 3, 12, 2147483647]), 0, 0, 0, 0)

    def hostile_events(self):
        """Calls a real host or route can make that once released or weakened
        a brake: pattern beacons after an overrun, reversers neither -1 nor 1,
        signals below aspect 0."""
        h = self.h
        self.follow = [(left - 1, call) for left, call in self.follow]
        while self.follow and self.follow[0][0] <= 0:
            self.emit(*self.follow.pop(0)[1])
        if h.random() < 0.004 and self.speed > 5:
            # a stop point just ahead that the train will run past, and the
            # beacons beyond it: a line speed, a restriction, a release
            self.emit("SetBeaconData", 3, 0, fmt(h.uniform(5, 150)), 0)
            for _ in range(h.randrange(1, 3)):
                t = h.choice([12, 6, 16, 18, 19, 20, 9, 3])
                data = (h.choice([0, 100, 500]) * 1000 + h.choice([90, 160])
                        if t in (6, 9, 12) else 0)
                aspect = h.choice([9, 13, 25]) if t == 3 else 0
                self.follow.append((h.randrange(20, 400),
                                    ("SetBeaconData", t, aspect, fmt(h.uniform(0, 600)), data)))
            self.follow.sort(key=lambda f: f[0])
        if h.random() < 0.002:
            self.emit("SetReverser", h.choice([0, 2, 5, 127, -2, 2147483647, -2147483648]))
        if h.random() < 0.001:
            self.emit("SetSignal", h.choice([-1, -9, -101, -2147483648]))

    def before_first_frame(self):
        """Pattern beacons between Initialize and the first Elapse, while the
        pattern equipment is not yet ready."""
        h = self.h
        for _ in range(h.randrange(1, 4)):
            t = h.choice([3, 4, 5, 6, 9, 3106])
            aspect, dist, data = 0, 0.0, 0
            if t in (3, 4, 5):
                dist = h.choice([h.uniform(0, 99), h.uniform(100, 900)])
                aspect = h.choice([0, 0, -1, 9])
            elif t in (6, 9):
                data = h.choice([100, 300, 600]) * 1000 + h.choice([0, 25, 45])
            else:
                data = (h.randrange(20, 400) | (h.randrange(20, 255) << 10) |
                        (h.randrange(0, 12) << 18) | (h.choice([0, 0, 19, 200]) << 23))
            self.emit("SetBeaconData", t, aspect, fmt(dist), data)

    def build(self, frames):
        r = self.r
        self.emit("Load")
        self.emit("GetPluginVersion")
        if r.random() < 0.05:
            # frames on the construction values, before the first Initialize
            for _ in range(r.randrange(1, 30)):
                self.events()
                self.frame(r.choice(["accel", "cruise", "stop"]))
        if r.random() < 0.95:
            self.emit("SetVehicleSpec", self.notches, r.randrange(10), 0, 1, 6)
        if r.random() < 0.1:
            # a host clock that reads the time of day
            self.time = r.choice([28800000, 61234567, 86399999])
        self.emit("Initialize", 0)
        self.restarted = True
        self.emit("SetReverser", 1)
        if self.h.random() < 0.15:
            self.before_first_frame()
        if self.focus in ("section", "mixed", "chaos"):
            self.section_setup()
            if r.random() < 0.6:
                self.emit("SetSignal", r.choice(SEGMENT_ASPECTS))
            if r.random() < 0.5:
                self.emit("KeyDown", 7)
                self.held[7] = 3
        if self.focus in ("code", "mixed") and r.random() < 0.7:
            self.emit("SetSignal", r.choice(SIGNAL_ASPECTS))
        phases = ["accel", "cruise", "brake", "stop", "back", "creep", "edge", "whole"]
        weights = [5, 4, 4, 2, 1, 1, 1, 1]
        n = 0
        while n < frames:
            phase = r.choices(phases, weights)[0]
            length = r.randrange(5, 120)
            if phase == "back" and r.random() < 0.5:
                self.emit("SetReverser", r.choice([-1, 1]))
            for _ in range(length):
                self.events()
                self.frame(phase)
                n += 1
                if phase in ("creep", "edge") and r.random() < 0.3:
                    break
        self.emit("Dispose")
        return "\n".join(self.lines) + "\n"


def generate(seed, frames=None, extreme=0.03):
    """(log text, settings folder name) of one seed; extreme is the share of
    beacons with out-of-range fields (a fifteenth of it for frame speeds)."""
    g = Gen(seed, extreme)
    if frames is None:
        frames = g.r.randrange(200, 1500)
    text = g.build(frames)
    return text, g.settings


def write_settings(name, folder):
    for fname in ("ZEMKA.ini", "TOVRIK.ini"):
        path = os.path.join(folder, fname)
        if os.path.exists(path):
            os.remove(path)
    for fname, content in SETTINGS[name].items():
        with open(os.path.join(folder, fname), "w") as f:
            f.write(content)


def main(argv):
    seed = int(argv[1])
    out = argv[2] if len(argv) > 2 else "."
    os.makedirs(out, exist_ok=True)
    text, settings = generate(seed)
    with open(os.path.join(out, "call.log"), "w") as f:
        f.write(text)
    write_settings(settings, out)
    print(settings)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
