#!/usr/bin/python3
"""Writes the font-value fixtures of FontTableTest with struct: a font value of a file of
version 170 (no fallback list) and one of version 171 (two fallback names). Strings are the
archive's: a one-byte length, then the bytes.
Run: /usr/bin/python3 tests/engine/make_font_fixtures.py"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')


def text(s):
    return struct.pack('<B', len(s)) + s.encode('cp1252')


records = {
    'font_value_v170.bin': text('Verdana') + struct.pack('<fi', 14.5, 3),
    'font_value_v171.bin': text('Segoe UI') + struct.pack('<fii', 11.0, 0, 2) + text('Tahoma') + text('Arial'),
}
for name, data in records.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
