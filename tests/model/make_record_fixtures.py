#!/usr/bin/env python3
"""Writes the byte fixtures of the record tests (fixtures/*.bin) from the record layouts, with
Python's struct module, independently of the archive code under test. Run it from anywhere:

    python3 tests/model/make_record_fixtures.py

Archive conventions: little-endian numbers; a string is its length (one byte below 0xFF) and then
its bytes.
"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def string(text):
    data = text.encode("cp1252")
    assert len(data) < 0xFF
    return struct.pack("<B", len(data)) + data


# --- the common component record (after the type id, which the container reads) ---

def common(x, y, label, byte_positions):
    fmt = "<BB" if byte_positions else "<HH"
    return struct.pack(fmt, x, y) + string(label)


# --- the link record ---

def link(points, source, output, target, input_, orders=None, frozen=None, blocks=None,
         byte_points=False):
    out = struct.pack("<B", len(points))
    for x, y in points:
        out += struct.pack("<BB" if byte_points else "<hh", x, y)
    out += struct.pack("<hBhB", source, output, target, input_)
    if orders is not None:
        out += struct.pack("<BB", *orders)
    if frozen is not None:
        out += struct.pack("<BB", *frozen)
    if blocks is not None:
        out += struct.pack("<B", blocks)
    return out


FIXTURES = {
    # Version 120 reads one byte per coordinate, 121 two.
    "common_v120.bin": common(44, 7, "ab", True),
    "common_v121_fold.bin": common(1021, 2040, "", False),
    "common_v121_2041.bin": common(2041, 1020, "x", False),
    # What Save writes for a component of type 11 at (300, 2) labelled "lbl": the type id first.
    "common_save_u16.bin": struct.pack("<H", 11) + common(300, 2, "lbl", False),
    "common_save_bytes.bin": struct.pack("<H", 11) + common(300 & 0xFF, 2, "lbl", True),
    # A straight link with two bend points, pull frozen and blocking triggers (current format).
    "link_v175_straight.bin": link([(3, 4), (10, 4), (-999, -999)], 0, 2, 1, 1, (0, 0), (0, 1), 1),
    # A link without bend point list: n = 0.
    "link_v175_plain.bin": link([], 0, 0, 1, 0, (0, 0), (0, 0), 0),
    # Version 125: bend points as byte pairs.
    "link_v125.bin": link([(5, 6), (7, 8)], 0, 1, 1, 0, (0, 0), byte_points=True),
    # Version 126: points outside 0..1020 are dropped, (-999, 7) is dropped without the flag.
    "link_v126_dropped.bin": link([(1021, 5), (-5, 5), (-999, 7), (20, 30)], 0, 0, 1, 0, (0, 0)),
    # Version 61: no order bytes.
    "link_v61.bin": link([], 0, 0, 1, 0),
    # Version 164: no frozen bytes; 173: no blocks-triggers byte.
    "link_v164.bin": link([], 0, 1, 1, 1, (0, 0)),
    "link_v173.bin": link([], 0, 1, 1, 1, (0, 0), (1, 0)),
    # Three links from outputs 0, 1, 2 into input 0, stored with input orders 2, 0, 1.
    "link_v62_order_a.bin": link([], 0, 0, 1, 0, (0, 2)),
    "link_v62_order_b.bin": link([], 0, 1, 1, 0, (0, 0)),
    "link_v62_order_c.bin": link([], 0, 2, 1, 0, (0, 1)),
    # A source index equal to the number of components; an output index beyond the outputs.
    "link_bad_source.bin": link([], 2, 0, 1, 0, (0, 0), (0, 0), 0),
    "link_output_9.bin": link([], 0, 9, 1, 0, (0, 0), (0, 0), 0),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
