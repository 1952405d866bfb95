#!/usr/bin/env python3
"""A module inside a module, its front panel showing through its parent's: `wirebench edit
--headless --fit --scale 2` (16 pixels per grid unit) on a root that holds module A, whose front
panel's view leads into module B; B's front panel sits at (2, 3) in A's view, 6 x 4 grid units,
and below it a Ruby component fills its view blue and a rectangle draws red at (1, 1, 2, 1).

A lies at (4, 2): its body starts one unit left of that, its content (the panel) at (1, 1) of the
body's corner, so A's view starts at grid (5, 3) of the window and B's view at (7, 6). Positions in
pixels are grid units times the printed zoom minus the printed scroll. Expected: blue exactly over
B's view less the red rectangle, red exactly over (8, 7, 2, 1), A's frame colour left of A's
panel, nothing of either elsewhere. Prints "ok nested panel" or what differs; exits 1 on failure.

    check_edit_nested_panel.py TOOL WORK_DIR
"""
import os
import re
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402



def edit(value):
    """A String value box whose text the rectangle reads as an area or a colour."""
    return {"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": value}]}


def panel(vx, vy, w, h):
    """A framed front panel: its view at (vx, vy), content (1, 1, w, h), outline w + 4 by h + 2."""
    return {"type": 1191, "x": 2, "y": 2,
            "data": [{"f32": vx}, {"f32": vy}, {"f32": w + 4}, {"f32": h + 2}, {"u8": 0}, {"u8": 0},
                     {"f32": 1}, {"f32": 1}, {"f32": w}, {"f32": h}, {"u8": 1}]}


def schematic():
    inner = {"type": 1, "label": "B", "x": 30, "y": 4, "panelMode": 254, "components": [
        {"type": 60, "x": 1, "y": 6},  # the module input of type View
        panel(2, 3, 6, 4),
        {"type": 1110, "x": 10, "y": 2, "inputs": [{"type": 7, "name": "v"}], "outputs": [],
         "code": "def draw(v)\n  v.fill(Color.new(0, 0, 255))\nend\n"},
        {"type": 219, "x": 10, "y": 8}, dict(edit("1,1,2,1"), x=2, y=12), dict(edit("255:255:0:0"), x=2, y=16)],
        "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}, {"from": [1, 0], "to": [3, 0]},
                  {"from": [4, 0], "to": [3, 1]}, {"from": [5, 0], "to": [3, 2]}]}
    outer = {"type": 1, "label": "A", "x": 4, "y": 2, "panelMode": 254,
             "components": [panel(0, 0, 16, 10), inner], "links": [{"from": [0, 0], "to": [1, 0]}]}
    return {"type": 1, "label": "root", "components": [outer], "links": []}


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob, png = (os.path.join(work, n) for n in ("nested.json", "nested.bin", "nested.png"))
    if not wbrun.build_or_print(tool, path, blob, schematic(), "FAIL nested panel: module build: ", run=subprocess.run):
        return 1
    r = subprocess.run([tool, "edit", blob, "--headless", "--fit", "--scale", "2", "--screenshot", png],
                       capture_output=True, text=True, timeout=120)
    m = re.search(r"view: zoom ([\d.]+), scroll (-?[\d.]+) (-?[\d.]+)", r.stdout)
    if r.returncode != 0 or not m:
        print("FAIL nested panel: edit: exit %d %s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    z, sx, sy = (float(v) for v in m.groups())
    got = np.array(Image.open(png).convert("RGB")).astype(int)

    def area(x, y, w, h):
        mask = np.zeros(got.shape[:2], bool)
        mask[int(y * z - sy):int((y + h) * z - sy), int(x * z - sx):int((x + w) * z - sx)] = True
        return mask

    red = (got[:, :, 0] > 200) & (got[:, :, 1] < 60) & (got[:, :, 2] < 60)
    blue = (got[:, :, 2] > 200) & (got[:, :, 0] < 60) & (got[:, :, 1] < 60)
    want_red = area(8, 7, 2, 1)
    want_blue = area(7, 6, 6, 4) & ~want_red
    problems = []
    for name, mask, want in (("red", red, want_red), ("blue", blue, want_blue)):
        wrong = mask != want
        if wrong.any():
            ys, xs = np.nonzero(wrong)
            problems.append("%d %s pixels differ, first at (%d, %d)" % (len(xs), name, xs[0], ys[0]))
    # Left of A's panel, inside A's body: the frame, neither the grid behind nor a panel colour.
    fx, fy = int(3.5 * z - sx), int(8 * z - sy)
    frame, grid = tuple(got[fy, fx]), tuple(got[fy, int(1 * z - sx)])
    if frame == grid or red[fy, fx] or blue[fy, fx]:
        problems.append("no frame around A's panel at (%d, %d): %s (the grid shows %s)" % (fx, fy, frame, grid))
    if problems:
        print("FAIL nested panel\n  " + "\n  ".join(problems))
        return 1
    print("ok nested panel")
    return 0


if __name__ == "__main__":
    sys.exit(main())
