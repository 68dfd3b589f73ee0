#!/usr/bin/env python3
"""An independent executable model of the protection's behaviour, for
differential testing against the plug-in.

    cabguard_model.py SETTINGS_DIR [LOG]

Reads a call log (the replayer's format) and prints what the replayer prints:
`V <version>` for GetPluginVersion and `E <handles> | <256 panel> | <32 sound>`
for every Elapse.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from controller import PUSH_BUTTONS, Controller, Host  # noqa: E402
from numeric import add32, f32, imod, wrap32  # noqa: E402
from settings import Settings  # noqa: E402
from track import apply_signal_aspect, set_beacon_data  # noqa: E402

FILL = 1515870810


def parse_int(text):
    s = text.strip()
    sign = 1
    if s[:1] in "+-":
        sign = -1 if s[0] == "-" else 1
        s = s[1:]
    if s[:2].lower() == "0x":
        n = int(s[2:], 16)
    elif len(s) > 1 and s[0] == "0":
        n = int(s, 8)
    else:
        n = int(s, 10)
    return wrap32(sign * n)


def parse_float(text):
    s = text.strip()
    try:
        return float(s)
    except ValueError:
        body = s.lstrip("+-")
        value = float.fromhex(body)
        return -value if s.startswith("-") else value


class Plugin:
    """The sixteen entry points over one controller."""

    def __init__(self, settings_dir):
        self.settings_dir = settings_dir
        self.h = Host()
        self.ctl = Controller(self.h)

    def set_vehicle_spec(self, vehicle):
        self.ctl.vehicleSpec = list(vehicle)
        self.h.brakeNotchCount = self.ctl.service_notches()
        self.h.emergencyNotch = add32(self.h.brakeNotchCount, 1)

    def initialize(self):
        s = Settings(self.settings_dir)
        self.ctl.apply_settings(s)
        self.h.spd5k = s.spd5k
        self.ctl.reset()
        self.h.previousTimeMs = 0
        self.h.lastFiniteSpeed = 0.0
        self.h.pending = [120, 0, 0]

    def key_down(self, key):
        c = self.ctl
        button = PUSH_BUTTONS.get(key)
        if button is not None:
            # a press starts the hold time; a repeated KeyDown does not
            if not any(getattr(c, flag) for flag in button):
                c.keyHeldMs[button] = 0
            for flag in button:
                setattr(c, flag, True)
        elif key == 12:
            c.lowSpeedKey = not c.lowSpeedKey
        elif key == 13:
            c.modesCutOutKey = not c.modesCutOutKey
        elif key == 15:
            c.patternCutOutKey = not c.patternCutOutKey

    def key_up(self, key):
        c = self.ctl
        if key in (2, 14):
            c.overrideKey = False
        elif key == 3:
            c.releaseKeyA = c.releaseKeyB = False
        elif key == 7:
            c.selectSectionKey = False
        elif key == 8:
            c.selectCodeKey = False
        elif key == 9:
            c.selectPatternKey = False
        elif key == 10:
            c.selectRestrictedKey = False

    def elapse(self, speed, time):
        h, c = self.h, self.ctl
        # A host speed that is NaN, infinite or beyond 1000 km/h: the frame
        # runs on the last usable speed given since Initialize, and brakes at
        # emergency.
        lost = not (math.isfinite(speed) and abs(speed) <= 1000.0)
        if lost:
            speed = h.lastFiniteSpeed
        else:
            h.lastFiniteSpeed = speed
        h.speed = speed
        # A clock that went back passes no time; one that jumped ahead passes
        # at most a second.
        h.frameTimeMs = min(max(wrap32(time - h.previousTimeMs), 0), 1000)
        h.previousTimeMs = time
        h.currentSpeed = speed
        c.run_cycle()
        brake, power, reverser = h.driver
        out = [brake, power, reverser, 0]
        notch = None
        # any demand cuts the power, even one the driver's notch covers
        demand = lost or not (
            c.codeEmergencyPermit and c.patternEmergencyPermit and c.sectionEmergencyPermit
            and c.patternServicePermit and c.codeServicePermit and c.sectionB7Permit
        ) or c.sectionB6Request or c.sectionB5Request or c.sectionB4Request or c.sectionB1Request
        if demand:
            out[1] = 0
        if lost or not (c.codeEmergencyPermit and c.patternEmergencyPermit
                        and c.sectionEmergencyPermit):
            notch = h.emergencyNotch
        elif not c.patternServicePermit and brake != h.emergencyNotch:
            notch = h.brakeNotchCount
        elif (not c.codeServicePermit or not c.sectionB7Permit) and brake < 7:
            notch = 7
        elif c.sectionB6Request and brake < 6:
            notch = 6
        elif c.sectionB5Request and brake < 5:
            notch = 5
        elif c.sectionB4Request and brake < 4:
            notch = 4
        elif c.sectionB1Request and brake < 1:
            notch = 1
        if notch is not None:
            # never past the emergency notch, never below the driver's
            out[0] = max(min(notch, h.emergencyNotch), brake)
        return out, self.panel(), self.sound()

    def panel(self):
        c = self.ctl
        p = [FILL] * 256
        cut = c.modesCutOutKey
        code_mode = c.activeMode in (1, 2)
        p[2] = c.patternOnLamp
        p[3] = c.patternApproachLamp
        p[4] = c.overrideLamp
        p[5] = c.patternBrakeLamp
        p[6] = c.trackDataLamp
        p[7] = c.patternNotReadyLamp
        p[8] = c.patternEmergencyLamp
        for i in range(5):
            p[18 - i] = c.distanceBars[i]
            p[60 + i] = c.distanceBars[5 + i]
            p[65 + i] = c.distanceDigits[i]
        p[28] = c.distanceBars[10]
        p[29] = c.sectionModeDisplay
        p[30] = 0
        for i in range(4):
            p[31 + i] = c.crossingMarkers[i]
        p[36] = int(code_mode)
        p[37] = int(c.activeMode == 3)
        p[52] = c.codeModeLamp
        p[53] = 0 if cut else c.codeModeActive
        p[54] = 0 if cut else c.restrictedModeActive
        p[56] = 0 if cut else c.lowSpeedLamp
        p[57] = c.codeServiceLamp
        p[58] = c.codeEmergencyLamp
        p[59] = int(cut and code_mode)
        p[70] = c.codeLamps[0]
        p[71] = c.codeLamps[1]
        v = c.codeSpeedDisplay
        r = imod(v, 5)
        p[72] = v - r + 5 if self.h.spd5k and r > 0 else v
        p[74] = c.sectionSpeedDisplay
        p[76] = c.sectionAlarm
        p[77] = int(c.sectionSpeedDisplay == 0)
        p[78] = c.sectionWarningLamp
        p[254] = c.activeMode
        return p

    def sound(self):
        c = self.ctl
        s = [FILL] * 32
        out = c.soundOutput
        s[4] = out[24]
        s[5] = out[26]
        s[6] = out[25]
        s[25] = out[0]
        s[26] = out[22]
        s[27] = out[23]
        s[28] = out[21]
        s[29] = out[27]
        s[30] = c.emergencyAlarmLoop
        return s


def run(settings_dir, lines, write):
    plugin = Plugin(settings_dir)
    h, c = plugin.h, plugin.ctl
    for raw in lines:
        line = raw.rstrip("\n").rstrip("\r").strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split()
        name, args = parts[0], parts[1:]
        if name == "GetPluginVersion":
            write("V 131072")
        elif name == "SetVehicleSpec":
            plugin.set_vehicle_spec([parse_int(a) for a in args])
        elif name == "Initialize":
            plugin.initialize()
        elif name == "Elapse":
            speed = f32(parse_float(args[1]))
            time = parse_int(args[2])
            out, panel, sound = plugin.elapse(speed, time)
            write("E %s | %s | %s" % (" ".join(map(str, out)), " ".join(map(str, panel)),
                                      " ".join(map(str, sound))))
        elif name == "SetPower":
            h.driver[1] = parse_int(args[0])
        elif name == "SetBrake":
            h.driver[0] = parse_int(args[0])
        elif name == "SetReverser":
            h.driver[2] = parse_int(args[0])
        elif name == "KeyDown":
            plugin.key_down(parse_int(args[0]))
        elif name == "KeyUp":
            plugin.key_up(parse_int(args[0]))
        elif name == "SetSignal":
            apply_signal_aspect(c, parse_int(args[0]))
        elif name == "SetBeaconData":
            set_beacon_data(c, parse_int(args[0]), parse_int(args[1]),
                            f32(parse_float(args[2])), parse_int(args[3]))
        # Load, Dispose, HornBlow, DoorOpen, DoorClose: nothing


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: cabguard_model.py SETTINGS_DIR [LOG]\n")
        return 1
    src = open(argv[2]) if len(argv) > 2 else sys.stdin
    out = []
    run(argv[1], src, out.append)
    sys.stdout.write("".join(x + "\n" for x in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
