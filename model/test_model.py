#!/usr/bin/env python3
"""Checks of the model against worked figures of the protection, so that an
agreement with the plug-in means more than two programs erring alike.

    python3 -m unittest discover -s model
"""

import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cabguard_model  # noqa: E402
from numeric import f32, trunc32  # noqa: E402
from track import set_beacon_data  # noqa: E402


def plugin(zemka=None, tovrik=None, notches=8):
    folder = tempfile.mkdtemp()
    for name, text in (("ZEMKA.ini", zemka), ("TOVRIK.ini", tovrik)):
        if text is not None:
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
    p = cabguard_model.Plugin(folder)
    p.set_vehicle_spec([notches, 0, 0, 0, 0])
    p.initialize()
    p.h.driver = [0, 0, 1]
    return p


class SettingsTest(unittest.TestCase):
    def test_values_read(self):
        cases = [
            # (ZEMKA, TOVRIK, member, expected)
            (None, None, "maxSpd", 100.0),
            (None, None, "patternDeceleration", 3.08),
            (None, None, "stpSecNum", 50),
            ("[SetSpec]\nMaxSpd=95.123456\n", None, "maxSpd", 95.1234),
            (None, "[MaxSpd]\nSpeed=95.123456\n", "patternSpeed", 95.123456),
            ("[SetSpec]\nMaxSpd=abc\n", None, "maxSpd", 100.0),
            ("[SetSpec]\nMaxSpd=\n", None, "maxSpd", 100.0),
            ("[setspec]\n maxspd = 80 \n", None, "maxSpd", 80.0),
            (None, "[SetSpec]\nSpeed=50\n", "patternSpeed", 120.0),
            ("[Disp]\nZM_Sec_num=12abc\n", None, "secNum", 12),
            ("[Disp]\nZM_Sec_num=\n", None, "secNum", 20),
        ]
        for zemka, tovrik, member, expected in cases:
            with self.subTest(zemka=zemka, tovrik=tovrik):
                self.assertEqual(getattr(plugin(zemka, tovrik).ctl, member), expected)

    def test_spd5k_rounds_the_code_display(self):
        p = plugin("[Disp]\nSpd5k=2\n")
        self.assertTrue(p.h.spd5k)
        for shown, expected in ((47, 50), (45, 45), (-10, -10)):
            p.ctl.codeSpeedDisplay = shown
            self.assertEqual(p.panel()[72], expected)


class PatternCurveTest(unittest.TestCase):
    def slot_curves(self, speed, distance):
        p = plugin()
        c = p.ctl
        p.h.speed, p.h.frameTimeMs = f32(speed), 0
        c.slotTargetSpeed[0][0], c.slotDistance[0][0], c.slotLength[0][0] = 0.0, distance, 100.0
        c.update_pattern(0)
        return c.slotBrakeCurve[0][0], c.slotWarningCurve[0][0], c.patternServiceOk[0]

    def test_curves_of_a_stop_point(self):
        for speed, distance, brake, warning in ((0, 100, 48.1, 34.8), (60, 300, 77.5, 70.0)):
            with self.subTest(speed=speed, distance=distance):
                b, w, ok = self.slot_curves(speed, distance)
                self.assertAlmostEqual(b, brake, delta=0.05)
                self.assertAlmostEqual(w, warning, delta=0.05)
                self.assertTrue(ok)

    def test_service_brake_latches_until_ten_below_the_curve(self):
        p = plugin()
        c = p.ctl
        p.h.frameTimeMs = 0
        c.slotTargetSpeed[0][5], c.slotDistance[0][5] = 50.0, -1.0
        for speed, ok in ((49.9, True), (50.0, False), (41.0, False), (40.0, False),
                          (39.9, True)):
            p.h.speed = f32(speed)
            c.update_pattern(0)
            self.assertEqual(c.patternServiceOk[0], ok, speed)


class SectionCurveTest(unittest.TestCase):
    def test_curves_of_a_restriction(self):
        p = plugin()
        c = p.ctl
        p.h.speed, p.h.frameTimeMs = f32(80), 0
        c.authorityDistance[0] = 5000.0
        c.signalSegmentCode = 101
        c.segmentLengths[0] = [5000.0]
        for lst, value in ((c.entryCurve, 120.0), (c.entryTargetSpeed, 45.0),
                           (c.entryDistance, 500.0), (c.entryLength, 100.0),
                           (c.entryMargin, 20.0)):
            lst[0].append(value)
        c.update_section(0)
        expected = (106.2, 100.4, 98.3, 97.3, 94.9, 92.7, 90.4)
        for got, want in zip(c.sectionCurves, expected):
            self.assertAlmostEqual(got, want, delta=0.05)
        self.assertEqual(c.sectionSpeedDisplay, -20)  # not armed: a fault

    def test_segment_sum_truncates_after_each_addition(self):
        p = plugin()
        c = p.ctl
        p.h.speed, p.h.frameTimeMs = 0.0, 0
        c.signalSegmentCode = 102
        c.segmentLengths[0] = [120.7, 80.6]
        c.authorityDistance[0] = 1e6
        c.update_section(0)
        self.assertEqual(c.entryDistance[0][0], 200.0)


class DisplayTest(unittest.TestCase):
    def displays(self, authority, sections=(), sec_num=20):
        p = plugin("[Disp]\nZM_Sec_num=%d\n" % sec_num)
        c = p.ctl
        c.signalSegmentCode = 103
        c.segmentLengths[0] = [120.5, 300.0, 400.0, 500.0]
        c.authorityDistance[0] = authority
        c.sections = [list(s) for s in sections]
        c.update_displays()
        return c

    def test_target_distance(self):
        for authority, digits in ((5000.0, [0, 8, 2, 0, 0]), (700.0, [0, 6, 5, 0, 0]),
                                  (820.0, [0, 7, 7, 0, 0])):
            with self.subTest(authority=authority):
                self.assertEqual(self.displays(authority).distanceDigits, digits)
        self.assertEqual(self.displays(5000.0).distanceBars[:5], [2, 20, 20, 20, 20])

    def test_section_bars(self):
        bars = self.displays(5000.0, [(250.0, 500.0), (2000.0, 10.0)]).distanceBars
        # X = 820: block 1 from 50 m into it, block 2 full, block 3 up to 150 m
        self.assertEqual(bars[5:10], [0, 25, 20, 15, 0])
        merged = self.displays(5000.0, [(410.0, 50.0), (300.0, 100.0)]).distanceBars
        self.assertEqual(merged[5:10], [0, 20 + 10, 6, 0, 0])


class BeaconTest(unittest.TestCase):
    def test_packed_restriction(self):
        word = 100 | (50 << 10) | (12 << 18)
        for gradient_field, gradient in ((0, 0.0), (-2 & 0x1FF, -10.0)):
            p = plugin()
            c = p.ctl
            data = word | (gradient_field << 23)
            data = data - (1 << 32) if data & 0x80000000 else data
            set_beacon_data(c, 3106, 0, 0.0, data)
            self.assertEqual(c.slotTargetSpeed[0][1], 60.0)
            self.assertEqual(c.slotLength[0][1], 200.0)
            self.assertEqual(c.slotGradient[1][1], gradient)
            self.assertTrue(c.trackDataReceived[1])

    def test_restriction_entry_sequence(self):
        p = plugin()
        c = p.ctl
        c.sectionDataValid = [True, False]
        p.h.currentSpeed = 0.0
        for word in (601, 3002, 1503, 0):
            set_beacon_data(c, 5007, 0, 0.0, word)
        self.assertEqual(len(c.entryTargetSpeed[0]), 2)  # standing: no commit
        p.h.currentSpeed = f32(10)
        set_beacon_data(c, 5007, 0, 0.0, 0)
        self.assertAlmostEqual(c.entryTargetSpeed[0][2], 60.0300015, places=9)
        self.assertEqual((c.entryDistance[0][2], c.entryLength[0][2]), (300.0, 150.0))
        self.assertEqual(len(c.entryTargetSpeed[1]), 2)


class CallLogTest(unittest.TestCase):
    def run_log(self, text, folder=None):
        out = []
        cabguard_model.run(folder or tempfile.mkdtemp(), io.StringIO(text), out.append)
        return [line.split() for line in out]

    def test_brake_decision_and_frame_clock(self):
        log = ("Load\nSetVehicleSpec 8 0 0 0 0\nInitialize 0\nSetReverser 1\n"
               "SetBrake 3\nSetPower 2\nElapse 0 0 4000\n"
               "SetSignal 13\nElapse 0 20 4100\nElapse 0 20 4200\nElapse 0 20 4300\n")
        lines = self.run_log(log)
        self.assertEqual(lines[0][1:5], ["3", "2", "1", "0"])
        # the code arrives: one frame changes the mode, the next runs the
        # first check, and the one after applies notch 7 (20 km/h over 15)
        self.assertEqual(lines[1][6 + 254], "1")
        self.assertEqual(lines[2][1:5], ["3", "2", "1", "0"])
        self.assertEqual(lines[3][1:5], ["7", "0", "1", "0"])

    def test_standstill_limit_is_single_precision(self):
        p = plugin()
        for speed, counts in ((0.9, False), (0.89, True), (-0.5, True)):
            p.ctl.timersMs[4] = 0
            p.elapse(f32(speed), p.h.previousTimeMs + 100)
            self.assertEqual(p.ctl.timersMs[4] == 100, counts, speed)

    def test_saturating_conversion(self):
        for value, expected in ((float("nan"), 0), (3e9, 2147483647), (-3e9, -2147483648),
                                (-2.9, -2)):
            self.assertEqual(trunc32(value), expected)


if __name__ == "__main__":
    unittest.main()
