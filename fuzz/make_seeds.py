#!/usr/bin/env python3
"""Writes the seed corpus of the call-sequence target (corpus/calls) from
readable call lists, in the input format of fuzz_calls.cpp and
input_reader.h. The settings seeds (corpus/settings) are plain files kept as
they are. Run from anywhere; rewrites the generated files."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

OPS = ["init", "vehicle", "step", "at", "frames", "power", "brake", "reverser",
       "keydown", "keyup", "signal", "beacon", "setting"]
SPECIAL_INTS = [0, 1, -1, 2, -2**31, 2**31 - 1, -2**31 + 1, 2**31 - 2,
                10, 100, 1000, 10000, 65536, -100, -10000, 0x7FFF0000]
NAN = float("nan")
INF = float("inf")
SPECIAL_FLOATS = ["nan", "-nan", INF, -INF, 0.0, "-0", "min", "-min",
                  "denorm", "-denorm", "max", "-max", "1e-40", 2147483648.0,
                  -2147483904.0, "1e30"]
BEACON_TYPES = [3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 18, 19, 20, 21, 25, 3106, 3107,
                3108, 3109, 3110, 5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008,
                5100, 5101, 5102, 5110, 0, -1]
ASPECTS = [0, 9, 10, 13, 15, 19, 21, 23, 25, 28, 30, 32, 34, 100, 101, 102, 103,
           105, 110, 199, 200, 11, 1, -9, 1000]
KEYS = ["MaxSpd", "DecelerationB7", "DecelerationEB", "RTimeB4", "RTimeB5",
        "RTimeB6", "RTimeB7", "RTimeEB", "ZM_Sec_num", "ZM_StpSec_num",
        "ZM_Crss_num", "Spd5k", "Speed", "Deceleration", "RTime"]


def i32(v):
    if isinstance(v, int) and v in SPECIAL_INTS:
        return bytes([SPECIAL_INTS.index(v)])
    if -32768 <= v <= 32767:
        return bytes([16]) + struct.pack("<h", v)
    return bytes([128]) + struct.pack("<i", v)


def f32(v):
    if isinstance(v, str):
        return bytes([SPECIAL_FLOATS.index(v)])
    if v in (INF, -INF, 2147483648.0, -2147483904.0) or (v == 0.0 and math.copysign(1, v) > 0):
        return bytes([SPECIAL_FLOATS.index(v)])
    if v * 8 == int(v * 8) and -32768 <= v * 8 <= 32767:
        return bytes([16]) + struct.pack("<h", int(v * 8))
    return bytes([128]) + struct.pack("<f", v)


def encode(calls):
    out = bytearray()
    for call in calls:
        name, args = call[0], call[1:]
        out.append(OPS.index(name))
        if name == "vehicle":
            out += i32(args[0]) + i32(0)
        elif name in ("step", "at"):
            out += f32(args[0]) + i32(args[1])
        elif name == "frames":
            out += bytes([args[0]]) + f32(args[1]) + i32(args[2])
        elif name in ("power", "brake", "reverser"):
            out += i32(args[0])
        elif name in ("keydown", "keyup"):
            out.append(args[0])
        elif name == "signal":
            out.append(ASPECTS.index(args[0]))
        elif name == "beacon":
            out.append(BEACON_TYPES.index(args[0]))
            out += i32(args[1]) + f32(args[2]) + i32(args[3])
        elif name == "setting":
            value = args[1]
            out.append(KEYS.index(args[0]))
            if value is None:
                out += bytes([23]) + bytes(23)
            else:
                out.append(len(value))
                out += value
    return bytes(out)


def start(brake_notches=8):
    return [("vehicle", brake_notches), ("init",), ("reverser", 1), ("step", 0.0, 20)]


def section_feed(n):
    calls = [("beacon", 5001, 0, 0.0, 0), ("beacon", 5101, 0, 300.0, 0)]
    for i in range(n):
        s = 300.0 + 50.0 * i
        calls += [("beacon", 5102, 0, s + 20.0, 1), ("beacon", 5102, 0, s + 50.0, 0)]
    calls += [("beacon", 5100, 0, 0.0, 3000), ("beacon", 5002, 0, 300.0, 0),
              ("beacon", 5008, 0, 0.0, 200), ("beacon", 5008, 0, 0.0, 400),
              ("signal", 105), ("step", 30.0, 0), ("beacon", 5007, 0, 0.0, 2003)]
    for i in range(5):
        calls += [("beacon", 5007, 0, 0.0, (40 + 10 * i) * 10 + 1),
                  ("beacon", 5007, 0, 0.0, (400 + 100 * i) * 10 + 2),
                  ("beacon", 5007, 0, 0.0, 0)]
    return calls


SEEDS = {
    "pattern_run": start() + [
        ("beacon", 6, 0, 0.0, 600 * 1000 + 45), ("beacon", 9, 0, 0.0, 800 * 1000 + 60),
        ("beacon", 12, 0, 0.0, 90), ("beacon", 3, 0, 80.5, 7), ("beacon", 3106, 0, 0.0, 3197028),
        ("frames", 200, 80.0, 20), ("beacon", 4, 0, 50.0, 7), ("frames", 100, 80.0, 20),
        ("keydown", 3), ("brake", 3), ("frames", 50, 40.0, 20), ("keyup", 3),
        ("keydown", 14), ("keyup", 2), ("frames", 200, 20.0, 100),
        ("beacon", 21, 0, 300.0, 0), ("beacon", 25, 0, 0.0, 0), ("frames", 100, -10.0, 20)],
    "section_run": start() + section_feed(10) + [
        ("keydown", 7), ("step", 30.0, 20), ("keyup", 7), ("frames", 250, 30.0, 20),
        ("frames", 250, 60.0, 100), ("keydown", 12), ("frames", 100, 20.0, 20),
        ("beacon", 5004, 0, 0.0, 0), ("reverser", -1), ("frames", 50, -10.0, 20),
        ("brake", 9), ("frames", 200, 0.0, 20), ("keydown", 13), ("frames", 10, 0.0, 20)],
    "code_modes": start() + [
        ("signal", 25), ("frames", 20, 50.0, 20), ("signal", 13), ("frames", 100, 50.0, 20),
        ("signal", 0), ("frames", 20, 10.0, 20), ("brake", 1), ("keydown", 10),
        ("step", 10.0, 20), ("keyup", 10), ("frames", 100, 30.0, 20), ("keydown", 8),
        ("step", 0.0, 20), ("keyup", 8), ("signal", 9), ("frames", 100, 0.0, 100),
        ("beacon", 5003, 0, 0.0, 0), ("beacon", 5001, 0, 0.0, 0),
        ("beacon", 5002, 0, 100.0, 0), ("frames", 255, 0.0, 100)],
    "numeric_edges": start() + [
        ("setting", "ZM_StpSec_num", b"0"), ("setting", "ZM_Sec_num", b"0"),
        ("setting", "ZM_Crss_num", b"-2147483648"), ("setting", "MaxSpd", b"1e999"),
        ("setting", "Deceleration", b"-1e308"), ("setting", "RTime", b"1e-320"),
        ("setting", "DecelerationB7", b"1"), ("setting", "Spd5k", b"7"), ("init",),
        ("reverser", 1)] + section_feed(3) + [
        ("step", "nan", 20), ("step", INF, 20), ("step", -INF, 2**31 - 1),
        ("step", "denorm", -20), ("at", "-denorm", -2**31), ("at", "max", 2**31 - 1),
        ("beacon", 5002, 0, "nan", 0), ("beacon", 5101, 0, INF, 0),
        ("beacon", 5102, 0, -INF, 1), ("beacon", 3, 0, "nan", -13), ("beacon", 4, -1, "max", 2**31 - 1),
        ("beacon", 21, 0, "-max", 0), ("beacon", 5007, 0, 0.0, -2**31),
        ("beacon", 5007, 0, 0.0, 2**31 - 1), ("beacon", 5007, 0, 0.0, 0),
        ("beacon", 5110, 0, 0.0, 2**31 - 1), ("beacon", 5100, 0, 0.0, 2**31 - 1),
        ("beacon", 5006, 0, 0.0, -2**31), ("keydown", 7), ("frames", 50, "nan", 20),
        ("frames", 50, "1e30", 2**31 - 1), ("frames", 50, "denorm", 1),
        ("vehicle", 2**31 - 1), ("brake", 2**31 - 1), ("power", -2**31), ("frames", 20, 1.0, 20),
        ("vehicle", -2**31), ("brake", -2**31), ("frames", 20, -1.0, -20)],
    "reinitialize": start() + section_feed(2) + [
        ("keydown", 7), ("frames", 30, 30.0, 20), ("init",), ("frames", 10, 30.0, 20),
        ("setting", "MaxSpd", b"95.123456"), ("setting", "Speed", b"abc"), ("init",),
        ("init",), ("beacon", 6, 0, 0.0, 600045), ("frames", 30, 60.0, 20),
        ("setting", "MaxSpd", None), ("init",), ("frames", 30, 60.0, 20)],
    "long_run": start() + section_feed(1) + [
        ("beacon", 5003, 0, 0.0, 0), ("frames", 255, 0.0, 10000), ("frames", 255, 0.0, 10000),
        ("frames", 255, 0.0, 2**31 - 1), ("frames", 255, 120.0, 65536),
        ("frames", 255, -120.0, 65536), ("frames", 255, 0.0, -10000)],
}


def main():
    out_dir = os.path.join(HERE, "corpus", "calls")
    os.makedirs(out_dir, exist_ok=True)
    for name, calls in SEEDS.items():
        with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
            f.write(encode(calls))


if __name__ == "__main__":
    main()
