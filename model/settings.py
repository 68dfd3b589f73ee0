"""Settings files read the way the host platform's private-profile reader
reads INI files: sections and keys without regard to case, blanks around
names and values dropped, matching quotes around a value removed, text values
cut to the buffer length, integers read with an optional 0x/0o/0b prefix."""

import math
import os
import re
import stat

_NUMBER = re.compile(r"[ \t\n\v\f\r]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_INT_BUFFER = 30


def read_profile(path):
    """List of (lower-case section name, [(lower-case key, value or None)])."""
    # only a regular file is read; a FIFO, device or folder counts as missing
    # (found without opening it, so that nothing waits for a writer)
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return []
        with open(path, "rb") as f:
            data = f.read(4 << 20)
    except OSError:
        return []
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    text = data.decode("latin-1")
    sections = [("", [])]
    for raw in re.split(r"\r\n|\r|\n", text):
        line = raw.strip(" \t\v\f")
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            end = line.rfind("]")
            if end > 0:
                sections.append((line[1:end].strip().lower(), []))
                continue
            # a header without its closing bracket is read as a key line
        if "=" in line:
            key, value = line.split("=", 1)
            sections[-1][1].append((key.strip().lower(), value.strip(" \t\v\f")))
        else:
            sections[-1][1].append((line.lower(), None))
    return sections


def _lookup(profile, section, key):
    section, key = section.lower(), key.lower()
    for name, entries in profile:
        if name == section:
            for k, v in entries:
                if k == key:
                    return v
            return None
    return None


def _copy_entry(value, size):
    """Copy into a buffer of size bytes, dropping matching quotes."""
    quote = None
    if value[:1] in ("'", '"') and len(value) > 1 and value[-1] == value[0]:
        quote = value[0]
        value = value[1:]
    out = value[: size - 1]
    if quote and size >= len(value):
        out = out[:-1]
    return out


def profile_string(profile, section, key, default, size):
    value = _lookup(profile, section, key)
    if value is None:
        return default[: size - 1]
    return _copy_entry(value, size)


def profile_int(profile, section, key, default):
    value = _lookup(profile, section, key)
    if value is None:
        return default
    text = _copy_entry(value, _INT_BUFFER)
    if not text:
        return default
    i = 0
    while i < len(text) and text[i] <= " ":
        i += 1
    negative = False
    if i < len(text) and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    base = 10
    if text[i : i + 2] in ("0x", "0o", "0b"):
        base = {"x": 16, "o": 8, "b": 2}[text[i + 1]]
        i += 2
    n = 0
    while i < len(text):
        try:
            digit = int(text[i], base)
        except ValueError:
            break
        n = (n * base + digit) & 0xFFFFFFFF
        i += 1
    if negative:
        n = (-n) & 0xFFFFFFFF
    return n - 0x100000000 if n & 0x80000000 else n


def text_to_double(text):
    """The leading decimal number ('.' as the point), None when the text does
    not begin with one."""
    m = _NUMBER.match(text)
    if not m:
        return None
    return float(m.group(0).strip())


def _finite(v):
    return math.isfinite(v)


def _positive(v):
    return math.isfinite(v) and v > 0


def _above_one(v):
    return math.isfinite(v) and v > 1


def _no_negative(v):
    return math.isfinite(v) and not v < 0


class Settings:
    """A text value that does not begin with a number, or that would disable
    or invert the curves (not finite; a pattern deceleration not above 0; a
    section deceleration not above 1; a reaction time below 0) is read as if
    its key were missing."""

    def __init__(self, folder):
        main = read_profile(os.path.join(folder, "ZEMKA.ini"))
        pattern = read_profile(os.path.join(folder, "TOVRIK.ini"))

        def z(key, default, ok=_finite):
            v = text_to_double(profile_string(main, "SetSpec", key, default, 8))
            return v if v is not None and ok(v) else text_to_double(default)

        self.maxSpd = z("MaxSpd", "100.0")
        self.decelerationB7 = z("DecelerationB7", "3.6", _above_one)
        self.decelerationEB = z("DecelerationEB", "3.8", _above_one)
        self.rTimeB4 = z("RTimeB4", "4.6", _no_negative)
        self.rTimeB5 = z("RTimeB5", "3.5", _no_negative)
        self.rTimeB6 = z("RTimeB6", "3.0", _no_negative)
        self.rTimeB7 = z("RTimeB7", "2.0", _no_negative)
        self.rTimeEB = z("RTimeEB", "2.0", _no_negative)
        self.secNum = profile_int(main, "Disp", "ZM_Sec_num", 20)
        self.stpSecNum = profile_int(main, "Disp", "ZM_StpSec_num", 50)
        self.crssNum = profile_int(main, "Disp", "ZM_Crss_num", 50)
        self.spd5k = profile_int(main, "Disp", "Spd5k", 0) != 0

        def t(section, key, default, ok=_finite):
            v = text_to_double(profile_string(pattern, section, key, default, 16))
            return v if v is not None and ok(v) else text_to_double(default)

        self.patternSpeed = t("MaxSpd", "Speed", "120")
        self.patternDeceleration = t("SetSpec", "Deceleration", "3.08", _positive)
        self.patternRTime = t("SetSpec", "RTime", "2.0", _no_negative)
