"""Settings files read the way the host platform's private-profile reader
reads simple INI files: sections and keys without regard to case, blanks
around names and values dropped, text values cut to the buffer length."""

import os
import re

_NUMBER = re.compile(r"[ \t\n\v\f\r]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_INTEGER = re.compile(r"[ \t]*([+-]?\d+)")


def read_profile(path):
    """{section: {key: value}} in lower case names; the first occurrence wins."""
    sections = {}
    try:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
    except OSError:
        return sections
    current = None
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("["):
            end = line.find("]")
            name = line[1:end] if end >= 0 else line[1:]
            current = sections.setdefault(name.strip().lower(), {})
            continue
        if current is None or "=" not in line:
            continue
        key, value = line.split("=", 1)
        key = key.strip().lower()
        if key and key not in current:
            current[key] = value.strip()
    return sections


def profile_string(profile, section, key, default, size):
    value = profile.get(section.lower(), {}).get(key.lower())
    if value is None:
        value = default
    return value[: size - 1]


def profile_int(profile, section, key, default):
    value = profile.get(section.lower(), {}).get(key.lower())
    if value is None:
        return default
    m = _INTEGER.match(value)
    if not m:
        return 0
    n = int(m.group(1))
    n &= 0xFFFFFFFF
    return n - 0x100000000 if n & 0x80000000 else n


def text_to_double(text):
    m = _NUMBER.match(text)
    if not m:
        return 0.0
    return float(m.group(0).strip())


class Settings:
    def __init__(self, folder):
        main = read_profile(os.path.join(folder, "ZEMKA.ini"))
        pattern = read_profile(os.path.join(folder, "TOVRIK.ini"))

        def z(key, default):
            return text_to_double(profile_string(main, "SetSpec", key, default, 8))

        self.maxSpd = z("MaxSpd", "100.0")
        self.decelerationB7 = z("DecelerationB7", "3.6")
        self.decelerationEB = z("DecelerationEB", "3.8")
        self.rTimeB4 = z("RTimeB4", "4.6")
        self.rTimeB5 = z("RTimeB5", "3.5")
        self.rTimeB6 = z("RTimeB6", "3.0")
        self.rTimeB7 = z("RTimeB7", "2.0")
        self.rTimeEB = z("RTimeEB", "2.0")
        self.secNum = profile_int(main, "Disp", "ZM_Sec_num", 20)
        self.stpSecNum = profile_int(main, "Disp", "ZM_StpSec_num", 50)
        self.crssNum = profile_int(main, "Disp", "ZM_Crss_num", 50)
        self.spd5k = profile_int(main, "Disp", "Spd5k", 0) != 0

        def t(section, key, default):
            return text_to_double(profile_string(pattern, section, key, default, 16))

        self.patternSpeed = t("MaxSpd", "Speed", "120")
        self.patternDeceleration = t("SetSpec", "Deceleration", "3.08")
        self.patternRTime = t("SetSpec", "RTime", "2.0")
