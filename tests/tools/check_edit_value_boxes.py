#!/usr/bin/env python3
"""Typing into value boxes in `wirebench edit --headless`: one `module build` of two Float boxes
(a = 5 at (4, 4), b = 7 at (4, 12)), one `edit` run, one `module dump` of what it saved.

    check_edit_value_boxes.py TOOL WORK_DIR

At 8 pixels per grid unit the edit area of a box at (x, y) spans (x + 1.25 .. x + 9.5, y .. y + 2)
grid units, left of the drag area; a click there opens the in-place edit with the text selected:
  click a, type:1+1, Tab     a becomes 2 (the expression's value) and the edit opens on b
  type:3*4, Escape           b keeps 7
  click b, type:5, Return    b becomes 5
  Ctrl+Z                     undoes that one edit: b is 7 again, a stays 2.
The saved record of each box is its width (10), two flags and the value, little-endian floats.
Prints "ok value boxes" or what differs, and exits 1 when anything differs.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

FLOAT_BOX = 11
S = 8


def box(label, x, y, value):
    return {"type": FLOAT_BOX, "label": label, "x": x, "y": y,
            "data": [{"f32": 10}, {"hex": "0000"}, {"f32": value}]}


def edit_point(x, y):
    return "%d,%d" % ((x + 3) * S, (y + 1) * S)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "boxes.json")
    with open(source, "w") as f:
        json.dump({"type": 1, "label": "boxes", "components": [box("a", 4, 4, 5), box("b", 4, 12, 7)]}, f)
    built, saved = os.path.join(work, "boxes.bin"), os.path.join(work, "typed.bin")
    r = wbrun.call([tool, "module", "build", source, built], capture_output=True, text=True)
    if r.returncode != 0:
        print("build: " + r.stderr.strip())
        return 1
    steps = ["click:" + edit_point(4, 4), "type:1+1", "key:Tab", "type:3*4", "key:Escape", "click:" + edit_point(4, 12),
             "type:5", "key:Return", "key:Ctrl+Z"]
    if wbrun.edit_or_print(tool, built, steps, ["--save", saved]) is None:
        return 1
    components = wbrun.dump_or_print(tool, saved)
    if components is None:
        return 1
    values = {}
    for c in components:
        width, _, _, value = struct.unpack("<fBBf", bytes.fromhex(c["data"]))
        values[c["label"]] = (width, value)
    expected = {"a": (10.0, 2.0), "b": (10.0, 7.0)}
    if values != expected:
        print("FAIL value boxes: %s, expected %s" % (values, expected))
        return 1
    print("ok value boxes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
