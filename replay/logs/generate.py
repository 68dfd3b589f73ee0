#!/usr/bin/env python3
"""Writes the call logs of replay/logs/<name>/call.log: scripted runs of one
train through each operating mode. The settings files beside each log are
written by hand and kept as they are. Run from anywhere; rewrites the logs."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Run:
    def __init__(self, title, notches=8):
        self.lines = [f"# {title}", "# written by generate.py", "Load", "GetPluginVersion",
                      f"SetVehicleSpec {notches} 3 0 1 6", "Initialize 0", "SetReverser 1"]
        self.t = 0
        self.x = 0.0
        self.v = 0.0

    def call(self, text):
        self.lines.append(text)

    def note(self, text):
        self.lines.append("")
        self.lines.append(f"# {text}")

    def frames(self, count, accel=0.0, dt=100, target=None):
        """count frames of dt ms, changing speed by accel km/h/s towards target."""
        for _ in range(count):
            self.t += dt
            step = accel * dt / 1000.0
            if target is not None:
                if self.v < target:
                    self.v = min(target, self.v + abs(step))
                else:
                    self.v = max(target, self.v - abs(step))
            else:
                self.v += step
            self.x += self.v / 3.6 * dt / 1000.0
            self.call(f"Elapse {self.x:.3f} {self.v:.2f} {self.t}")

    def write(self, name):
        self.call("Dispose")
        with open(os.path.join(HERE, name, "call.log"), "w", newline="\n") as f:
            f.write("\n".join(self.lines) + "\n")


def pattern():
    r = Run("Pattern mode: line speed, a 45 km/h restriction, a stop beacon at danger")
    r.frames(5)
    r.call("SetBrake 0")
    r.call("SetPower 4")
    r.frames(150, accel=3.0, target=95)
    r.note("restriction of 45 km/h 600 m ahead; the driver keeps power on")
    r.call("SetBeaconData 6 0 0 600045")
    r.frames(120, target=95)
    r.call("SetPower 0")
    r.call("SetBrake 5")
    r.frames(120, accel=3.0, target=40)
    r.note("the driver asks for release; then the restriction ends")
    r.call("KeyDown 3")
    r.frames(5, target=40)
    r.call("KeyUp 3")
    r.call("SetBeaconData 16 0 0 0")
    r.call("SetBrake 0")
    r.call("SetPower 3")
    r.frames(60, accel=2.0, target=70)
    r.note("packed restriction: 60 km/h at 400 m for 200 m, falling gradient")
    r.call("SetBeaconData 3106 0 0 0xFF30C864")
    r.frames(80, target=70)
    r.note("signal at danger: stop point 300 m ahead, gradient 10")
    r.call("SetSignal 0")
    r.call("SetBeaconData 3 0 300.5 2")
    r.call("SetPower 0")
    r.frames(80, target=70)
    r.call("SetBrake 6")
    r.frames(120, accel=2.5, target=0)
    r.note("close to the stop point: a type 4 beacon below 100 m demands emergency")
    r.call("SetBeaconData 4 0 80.7 7")
    r.frames(30, target=0)
    r.note("pattern cut-out switch on and off again, horn and doors change nothing")
    r.call("KeyDown 15")
    r.call("HornBlow 1")
    r.call("DoorOpen")
    r.frames(40, target=0)
    r.call("DoorClose")
    r.call("KeyDown 15")
    r.call("SetSignal 9")
    r.call("SetBeaconData 3 5 0 12")
    r.call("SetBrake 0")
    r.call("SetPower 2")
    r.frames(100, accel=2.0, target=50)
    r.note("override held for a while, then released by key 2")
    r.call("KeyDown 14")
    r.frames(20, target=50)
    r.call("KeyUp 2")
    r.call("SetBeaconData 21 0 150 0")
    r.call("SetBeaconData 25 0 0 0")
    r.frames(40, target=50)
    r.write("pattern")


def code():
    r = Run("Signal-code mode: stepped limits, low-speed switch, emergency and its release")
    r.frames(5)
    r.note("code 5: 25 km/h")
    r.call("SetSignal 15")
    r.call("SetPower 3")
    r.frames(80, accel=2.0, target=22)
    r.frames(30, accel=2.0, target=27)
    r.call("SetPower 0")
    r.frames(30, accel=1.0, target=20)
    r.note("code 8 then code 10: 65 and 90 km/h")
    r.call("SetSignal 23")
    r.call("SetPower 4")
    r.frames(120, accel=2.5, target=66)
    r.call("SetSignal 28")
    r.frames(120, accel=2.5, target=85)
    r.note("low-speed switch on: 25 km/h whatever the code")
    r.call("KeyDown 12")
    r.call("SetPower 0")
    r.call("SetBrake 7")
    r.frames(100, accel=3.5, target=24)
    r.call("KeyDown 12")
    r.note("aspect without a code: emergency until a stop with the handle at emergency")
    r.call("SetSignal 11")
    r.call("SetBrake 0")
    r.frames(40, target=24)
    r.call("SetBrake 9")
    r.frames(80, accel=3.0, target=0)
    r.frames(20, target=0)
    r.call("SetBrake 0")
    r.call("SetSignal 34")
    r.note("running backwards: the reverser at -1 while slow, then a roll-back forward")
    r.call("SetReverser -1")
    r.frames(30, accel=1.0, target=-2)
    r.frames(20, accel=1.0, target=0)
    r.call("SetReverser 1")
    r.frames(60, accel=1.0, target=-6)
    r.frames(20, accel=2.0, target=0)
    r.call("SetBrake 9")
    r.frames(20, target=0)
    r.call("SetBrake 0")
    r.note("code 1: back to pattern mode")
    r.call("SetSignal 9")
    r.frames(40, target=0)
    r.note("select key for mode 1 with no code, then modes cut out")
    r.call("KeyDown 8")
    r.frames(5)
    r.call("KeyUp 8")
    r.frames(30)
    r.call("KeyDown 13")
    r.frames(30)
    r.call("KeyDown 13")
    r.frames(30)
    r.write("code")


def restricted():
    r = Run("Restricted-speed mode: entered by key with the brake applied, 25 km/h")
    r.frames(10)
    r.note("without the brake the key does nothing")
    r.call("KeyDown 10")
    r.frames(10)
    r.call("KeyUp 10")
    r.call("SetBrake 2")
    r.call("KeyDown 10")
    r.frames(10)
    r.call("KeyUp 10")
    r.call("SetBrake 0")
    r.call("SetPower 2")
    r.frames(150, accel=1.5, target=23)
    r.note("over 25 km/h: notch 7 until back under")
    r.frames(60, accel=1.0, target=28)
    r.call("SetPower 0")
    r.frames(80, accel=1.5, target=18)
    r.note("a code while in mode 2 moves to mode 1; code 1 back to pattern mode")
    r.call("SetSignal 19")
    r.frames(40, target=18)
    r.call("SetSignal 9")
    r.frames(40, target=18)
    r.note("mode 2 again, then the pattern select key with the brake applied")
    r.call("SetSignal 0")
    r.call("SetBrake 3")
    r.call("KeyDown 10")
    r.frames(10, accel=2.0, target=10)
    r.call("KeyUp 10")
    r.frames(60, accel=2.0, target=0)
    r.call("KeyDown 9")
    r.frames(10)
    r.call("KeyUp 9")
    r.frames(40)
    r.write("restricted")


def section():
    r = Run("Section mode: armed by beacons, authority, segments, restriction entries")
    r.frames(10)
    r.note("arm enable and section data at a standstill")
    r.call("SetBeaconData 5001 0 0 0")
    r.call("SetBeaconData 5004 0 0 0")
    r.call("SetBeaconData 5101 0 350 1")
    r.call("SetBeaconData 5102 0 800 1")
    r.call("SetBeaconData 5102 0 1500 0")
    r.call("SetBeaconData 5002 0 340.25 0")
    r.call("SetBeaconData 5100 0 0 1200")
    r.call("SetBeaconData 5110 0 0 40")
    r.call("SetBeaconData 5008 0 0 250")
    r.call("SetBeaconData 5008 0 0 900")
    r.call("SetSignal 103")
    r.note("the arm timer runs at a standstill and switches to mode 3 after 10 s")
    r.call("SetBeaconData 5003 0 0 0")
    r.call("SetBrake 4")
    r.frames(150)
    r.call("SetBrake 0")
    r.call("SetPower 4")
    r.frames(150, accel=2.0, target=75)
    r.note("restriction entry: 40 km/h, 500 m ahead, 300 m long")
    r.call("SetBeaconData 5007 0 0 401")
    r.call("SetBeaconData 5007 0 0 5002")
    r.call("SetBeaconData 5007 0 0 3003")
    r.call("SetBeaconData 5007 0 0 0")
    r.frames(100, target=75)
    r.call("SetPower 0")
    r.frames(120, target=75)
    r.call("SetBrake 4")
    r.frames(120, accel=2.0, target=38)
    r.note("the signal clears further; end-of-authority speed from 5006")
    r.call("SetSignal 105")
    r.call("SetBeaconData 5006 0 0 45")
    r.call("SetBeaconData 5100 0 0 2500")
    r.call("SetBrake 0")
    r.call("SetPower 3")
    r.frames(100, accel=2.0, target=60)
    r.call("SetBeaconData 5007 0 0 10")
    r.call("SetBeaconData 5007 0 0 7")
    r.frames(100, target=60)
    r.call("SetPower 0")
    r.call("SetBrake 6")
    r.frames(150, accel=2.5, target=0)
    r.frames(30)
    r.write("section")


if __name__ == "__main__":
    pattern()
    code()
    restricted()
    section()
