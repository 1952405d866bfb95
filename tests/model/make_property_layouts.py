#!/usr/bin/python3
"""Writes the property-editor layout record fixtures of PropertyEditorTest with python's struct,
as the record gives them (little-endian): i32 panel count, per panel f32 view x, f32 view y,
i32 width, i32 height, f32 content width, f32 content height, then from file version 157 the four
u8 flags, the u8 extra-rectangle byte and, when it is 1, four f32; then i32 order-value count and
the i16 order values. Run: /usr/bin/python3 tests/model/make_property_layouts.py"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')


def panel(view, size, content, flags=None, extra=None):
    data = struct.pack('<ffiiff', *view, *size, *content)
    if flags is None:
        return data
    data += struct.pack('<4BB', *flags, 1 if extra else 0)
    if extra:
        data += struct.pack('<4f', *extra)
    return data


def layout(panels, orders):
    return struct.pack('<i', len(panels)) + b''.join(panels) + struct.pack('<i', len(orders)) + \
        struct.pack('<%dh' % len(orders), *orders)


records = {
    # Before version 157: no flags, no extra rectangle.
    'layout_v156.bin': layout([panel((1.5, 2.5), (20, 8), (10.0, 6.0))], [7]),
    # The same layout as the current form writes it: flags 0, no extra rectangle.
    'layout_v156_saved.bin': layout([panel((1.5, 2.5), (20, 8), (10.0, 6.0), (0, 0, 0, 0))], [7]),
    # From version 157: one panel without, one with the extra rectangle.
    'layout_v157.bin': layout([panel((0, 0), (12, 5), (8.0, 3.0), (1, 0, 1, 0)),
                               panel((3, 4), (9, 7), (5.0, 4.0), (0, 1, 0, 1), (1.0, 2.0, 3.0, 4.0))],
                              [3, -2]),
    # A colour's two panels, and the three that the loader makes of them: first a copy of the
    # first moved right by its content width with content width 1, then the two read.
    'layout_colour_two.bin': layout([panel((2, 1), (14, 6), (10.0, 4.0), (0, 0, 0, 0)),
                                     panel((5, 5), (8, 6), (6.0, 4.0), (1, 1, 0, 0))], [0, 1]),
    'layout_colour_three.bin': layout([panel((12, 1), (14, 6), (1.0, 4.0), (0, 0, 0, 0)),
                                       panel((2, 1), (14, 6), (10.0, 4.0), (0, 0, 0, 0)),
                                       panel((5, 5), (8, 6), (6.0, 4.0), (1, 1, 0, 0))], [0, 1]),
    # Damaged counts: negative, or more panels or order values than the bytes left hold.
    'layout_negative_panels.bin': struct.pack('<i', -1) + struct.pack('<i', 0),
    'layout_huge_panels.bin': struct.pack('<i', 0x10000000) + panel((0, 0), (1, 1), (1.0, 1.0), (0, 0, 0, 0)),
    'layout_negative_orders.bin': struct.pack('<ii', 0, -5),
    'layout_huge_orders.bin': struct.pack('<ii', 0, 1000000) + struct.pack('<h', 1),
}
for name, data in records.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
