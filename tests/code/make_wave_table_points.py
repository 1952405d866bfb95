#!/usr/bin/env python3
"""Prints the expected bits of WaveTablesTest.cpp's sample points, computed independently of our
code: the sine tables as sin(2*pi*i/65536) rounded to float32 (through struct) or kept as double,
and the band-limited tables built row by row from them, every float32 step rounded: row h adds
harmonic h (sawtooth: gain 1/h; triangle: odd h only, gain +-1/h^2, and the even row repeats it)
to row h-1, then every row but row 0 is scaled by 1/peak. Takes about a minute."""
import math
import struct

ROWS, LENGTH, SINE = 1024, 2048, 131072


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits32(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def bits64(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def sine(single):
    r = f32 if single else float
    return [r(math.sin(2.0 * math.pi * i / 65536.0)) for i in range(SINE)]


def band_limited(single, triangle):
    r = f32 if single else float
    s = sine(single)
    rows = [[0.0] * LENGTH]
    peak = 0.0
    for h in range(1, ROWS):
        previous = rows[-1]
        if triangle and h % 2 == 0:
            rows.append(list(previous))
            continue
        if triangle:
            gain = r(1.0 / (h * h))
            gain = gain if h % 4 == 1 else -gain
        else:
            gain = r(1.0 / h)
        row = [r(previous[j] + r(gain * s[(32 * h * j) % 65536])) for j in range(LENGTH)]
        peak = max(peak, max(abs(v) for v in row))
        rows.append(row)
    scale = r(1.0 / peak)
    return [rows[0]] + [[r(v * scale) for v in row] for row in rows[1:]]


SINE_POINTS = [0, 1, 100, 16384, 20000, 65535, 65536, 131071]
BAND_POINTS = [(1, 100), (2, 5), (3, 700), (500, 1000), (1022, 2047), (1023, 1), (1023, 511)]

single, double = sine(True), sine(False)
print('kSine:')
for i in SINE_POINTS:
    print('    {%d, 0x%08Xu, 0x%016Xull},' % (i, bits32(single[i]), bits64(double[i])))
for name, is_single, triangle in [('kSawtooth', True, False), ('kDSawtooth', False, False),
                                  ('kTriangle', True, True), ('kDTriangle', False, True)]:
    table = band_limited(is_single, triangle)
    print(name + ':')
    for row, sample in BAND_POINTS:
        v = table[row][sample]
        print('    {%d, %d, 0x%08Xu},' % (row, sample, bits32(v)) if is_single else
              '    {%d, %d, 0x%016Xull},' % (row, sample, bits64(v)))
