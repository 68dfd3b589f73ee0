"""Arithmetic of the plug-in's machine types, written out for Python.

Python's own numbers are unbounded integers and doubles that raise on a
division by zero or a square root of a negative number; the plug-in works in
int32, float32 and IEEE doubles. Every helper here gives the machine result.
"""

import math
import struct

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1
NAN = float("nan")
INF = float("inf")


def f32(x):
    """Round a double to the nearest 32-bit float (beyond range: +-inf)."""
    x = float(x)
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(INF, x)


def wrap32(n):
    """Two's-complement wrap of an integer to int32."""
    n &= 0xFFFFFFFF
    return n - 0x100000000 if n & 0x80000000 else n


def sat32(n):
    return INT32_MAX if n > INT32_MAX else INT32_MIN if n < INT32_MIN else n


def trunc32(x):
    """double -> int32: toward zero, saturating, NaN gives 0."""
    if isinstance(x, int):
        return sat32(x)
    if x != x:
        return 0
    if x >= 2147483648.0:
        return INT32_MAX
    if x <= -2147483649.0:
        return INT32_MIN
    return int(x)


def add32(a, b):
    return sat32(a + b)


def sub32(a, b):
    return sat32(a - b)


def idiv(a, b):
    """C integer division, truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def imod(a, b):
    """C remainder: sign of the dividend."""
    return a - b * idiv(a, b)


def fdiv(a, b):
    """IEEE double division (no exception on a zero divisor)."""
    a = float(a)
    b = float(b)
    if b == 0.0:
        if a != a or a == 0.0:
            return NAN
        neg = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
        return -INF if neg else INF
    return a / b


def fsqrt(x):
    if x != x or x < 0:
        return NAN
    return math.sqrt(x)


def fmul(a, b):
    """IEEE product; Python already gives inf/nan, this only documents it."""
    return float(a) * float(b)


def clip(x):
    """x when above 0, else 0 (NaN gives 0)."""
    return x if x > 0 else 0.0


def curve(t, e, b):
    """Braking curve sqrt((t*t/e + b)*e) in that order of operations."""
    return fsqrt(fmul(fdiv(t * t, e) + b, e))
