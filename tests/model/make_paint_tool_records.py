#!/usr/bin/python3
"""Writes the paint-tool record fixtures of PaintToolTest with python's struct, as the record
layout gives them (little-endian). Run: /usr/bin/python3 tests/model/make_paint_tool_records.py"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
records = {
    # A pen of a file before version 167: width, colour, dash style, no kind word.
    'paint_pen_v166.bin': struct.pack('<fII', 2.5, 0xFF336699, 1),
    'paint_pen.bin': struct.pack('<IfII', 1, 3.0, 0x80FF0000, 3),
    'paint_solid.bin': struct.pack('<II', 2, 0xFF00FF00),
    'paint_linear.bin': struct.pack('<IIIfffffI', 3, 0xFFFF0000, 0xFF0000FF, 1, 2, 30, 40, 45.0, 1),
    'paint_hatch.bin': struct.pack('<IIII', 5, 0xFF000000, 0xFFFFFFFF, 31),
    # A path gradient from three points with four surround colours (more than its points).
    'paint_pathgrad_4colours.bin': struct.pack('<IBi6fi4IIff2f', 4, 0, 3, 0, 0, 10, 0, 5, 10, 4,
                                               0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                               0xFFFFFFFF, 1.0, 1.0, 5, 4),
    'paint_pathgrad_3colours.bin': struct.pack('<IBi6fi3IIff2f', 4, 0, 3, 0, 0, 10, 0, 5, 10, 3,
                                               0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                               0xFFFFFFFF, 0.5, 0.25, 5, 4),
    'paint_pathgrad_nopoints.bin': struct.pack('<IBi', 4, 0, 0),
    'paint_kind9.bin': struct.pack('<I', 9),
}
for name, data in records.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
