#!/usr/bin/env python3
"""The editor's link rule written down from its table, on its own: for every output type d and
input type e of the connector types 0..52, whether a new link from d to e is allowed (no Template
end with a list of selectable types, no Shift, no poly end points). Prints 53 lines of 53
characters, "1" allowed and "0" refused, row d, column e.

    link_rule.py
"""
import sys

(STRING, FLOAT, INT, MIDI, POLY, MONO, VIEW, AREA, TRIGGER) = (1, 2, 3, 4, 5, 6, 7, 8, 9)
(MOUSE, COLOUR, PAINT_TOOL, BOOLEAN, BITMAP, FONT, STRING_FORMAT) = (12, 13, 14, 15, 16, 17, 18)
(TEMPLATE, BUS, FLOAT_ARRAY, INT_ARRAY, POLY_BOOLEAN, PRESET, MONO4) = (20, 21, 23, 24, 25, 27, 28)
(POINT_ARRAY, RULE, MONO_BOOLEAN, BITMAP_ARRAY, STRING_ARRAY, MONO_INT) = (29, 30, 31, 32, 33, 34)
(MEM, MEM_ARRAY, MEM_STEREO, MEM_MONO, STREAM) = (35, 36, 37, 38, 39)
(VALUE, POINT) = (51, 52)

STREAMS = {5, 6, 25, 28, 31, 34, 39, 44, 45, 46, 47, 48}
MONO_LIKE = {6, 28, 31, 34, 47, 48}
POLY_LIKE = {5, 25, 46}
ADAPTABLE = {39, 44, 45}
MEMORY = {35, 36, 37, 38}


def convertible(d, e):
    scalars = {STRING, FLOAT, INT, BOOLEAN}
    if d in scalars and e in scalars:
        return True
    if d == TRIGGER and e not in STREAMS and e not in MEMORY:
        return True
    if e == TRIGGER and d not in STREAMS and d not in MEMORY:
        return True
    if d in {FLOAT, INT, BOOLEAN, VALUE} and e in STREAMS:
        return True
    if d in ADAPTABLE and (e in POLY_LIKE or e in MONO_LIKE or e in ADAPTABLE):
        return True
    if d in POLY_LIKE and (e in POLY_LIKE or e in ADAPTABLE):
        return True
    if d in MONO_LIKE and (e in MONO_LIKE or e in ADAPTABLE):
        return True
    if d in {MIDI, POLY, AREA, FLOAT_ARRAY, INT_ARRAY, PRESET, POINT_ARRAY, STRING_ARRAY, POINT} and e == STRING:
        return True
    if d in {FLOAT_ARRAY, INT_ARRAY, STRING_ARRAY} and e in {BOOLEAN, FLOAT, INT}:
        return True
    if d == STRING and e in {AREA, COLOUR, PAINT_TOOL, FONT, STRING_FORMAT, FLOAT_ARRAY, INT_ARRAY, POINT_ARRAY,
                             STRING_ARRAY, POINT}:
        return True
    if d in {MEM, MEM_STEREO, MEM_MONO} and e in {TRIGGER, MEM, MEM_STEREO, MEM_MONO}:
        return True
    if d == COLOUR and e == PAINT_TOOL:
        return True
    return d in {FLOAT, INT, BOOLEAN} and e in {FLOAT_ARRAY, INT_ARRAY, POINT_ARRAY, STRING_ARRAY, POINT}


# Numbers the connector type table leaves empty: a connector given one holds no type (0).
EMPTY = {10, 11, 19, 22, 26, 40}


def allowed(d, e):
    d, e = (0 if d in EMPTY else d), (0 if e in EMPTY else e)
    if d == e or d == TEMPLATE or e == TEMPLATE:
        return True  # a Template end without selectable types takes any type
    return convertible(d, e)


def main():
    for d in range(53):
        sys.stdout.write("".join("1" if allowed(d, e) else "0" for e in range(53)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
