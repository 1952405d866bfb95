#!/usr/bin/python3
"""Writes tests/look/fixtures/colour_cases.inc: colour conversions computed by python's
colorsys and the named colours of python3-webcolors, the independent oracles of
DrawingHelpersTest and GdiplusNamesTest. Run: /usr/bin/python3 tests/look/make_colour_cases.py"""
import colorsys
import math
import os
import random

import webcolors

out = []
random.seed(16)

# AhsvToArgb: hue in degrees, saturation and value 0..255 -> channels truncated.
out.append('// hue, saturation, value, alpha, expected ARGB (colorsys, truncated)')
out.append('#define WB_AHSV_TO_ARGB_CASES \\')
rows = []
for _ in range(60):
    h = random.choice([0, 30, 60, 90, 120, 180, 240, 300, 359, random.uniform(0, 360)])
    s, v, a = random.randint(0, 255), random.randint(0, 255), random.randint(0, 255)
    r, g, b = colorsys.hsv_to_rgb((h % 360) / 360.0, s / 255.0, v / 255.0)
    argb = a << 24 | int(r * 255) << 16 | int(g * 255) << 8 | int(b * 255)
    rows.append(f'  {{{float(h)!r}f, {s}, {v}, {a}, 0x{argb:08X}u}}')
out.append(', \\\n'.join(rows))
out.append('')

# ArgbToAhsv: hue, saturation, value rounded half away from zero.
def round_away(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))

out.append('// colour, expected hue, saturation, value, alpha (colorsys)')
out.append('#define WB_ARGB_TO_AHSV_CASES \\')
rows = []
for _ in range(60):
    c = random.getrandbits(32)
    r, g, b = (c >> 16) & 255, (c >> 8) & 255, c & 255
    h, s, v = colorsys.rgb_to_hsv(r / 255.0, g / 255.0, b / 255.0)
    rows.append(f'  {{0x{c:08X}u, {round_away(h * 360) % 361}, {round_away(s * 255)}, {round_away(v * 255)}, {c >> 24}}}')
out.append(', \\\n'.join(rows))
out.append('')

# The GDI+ colour names: the CSS colour names without the "grey" spellings, and transparent.
out.append('// name, ARGB (webcolors)')
out.append('#define WB_NAMED_COLOUR_CASES \\')
rows = []
for name, hexa in sorted(webcolors.CSS3_NAMES_TO_HEX.items()):
    if 'grey' in name:
        continue
    rows.append(f'  {{"{name}", 0xFF{hexa[1:].upper()}u}}')
rows.append('  {"transparent", 0x00FFFFFFu}')
out.append(', \\\n'.join(rows))
out.append('')

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures', 'colour_cases.inc')
with open(path, 'w') as f:
    f.write('// Made by tests/look/make_colour_cases.py; do not edit.\n' + '\n'.join(out))
