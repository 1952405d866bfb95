#!/usr/bin/env python3
"""Paints a front panel with `wirebench run --panel` and compares the picture with a numpy model
of the view chain's rules, made here on its own: areas placed at x * s - offset (s = 8 pixels per
grid unit, pixel (0, 0) at the panel's view origin), a scale multiplying s, a section moving the
origin of the chain below it, a clip intersecting the area with the chain's clip, a rotation about
a centre as a matrix, graph dots spread across an area (a single value at its left edge),
everything over transparency. The same run sends a mouse move in pixels of
the picture and checks the position that reaches a component below the panel. One run, one
picture. A module holding that panel inside the root shows it on its body in `draw module`.
Prints "ok panel" or the differences, and exits 1 on any.

    check_panel_run.py TOOL WORK_DIR
"""
import math
import os
import subprocess
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

S = 8.0
PANEL = (16, 12)  # the panel's content width and height, grid units


def edit(value, kind):
    """A value box: 88 a String box (areas and paint tools read from its text), 11 a Float box."""
    if kind == "str":
        return {"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": value}]}
    return {"type": 11, "data": [{"f32": 10}, {"hex": "0000"}, {"f32": value}]}


def schematic():
    panel = {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": PANEL[0] + 4}, {"f32": PANEL[1] + 2},
                                    {"u8": 0}, {"u8": 0}, {"f32": 1}, {"f32": 1}, {"f32": PANEL[0]},
                                    {"f32": PANEL[1]}, {"u8": 1}]}
    comps = [panel]
    links = []

    def add(c, **pos):
        comps.append(dict(c, x=pos.get("x", 2), y=pos.get("y", 2)))
        return len(comps) - 1

    def link(a, out, b, inp):
        links.append({"from": [a, out], "to": [b, inp]})

    def rect(area, colour, view_from):
        r = add({"type": 219})
        link(view_from, 0, r, 0)
        link(add(edit(",".join(map(str, area)), "str")), 0, r, 1)
        link(add(edit(colour, "str")), 0, r, 2)
        return r

    # 1: a rectangle straight below the panel.
    rect((1, 1, 4, 2), "255:255:0:0", 0)
    # 2: through a scale of -2 (taken as 2).
    scale = add({"type": 1109})
    link(0, 0, scale, 0)
    link(add(edit(-2.0, "f32")), 0, scale, 1)
    rect((3, 0, 2, 1), "255:0:0:255", scale)
    # 3: through a section from (8, 6), 4 x 3.
    section = add({"type": 84})
    link(0, 0, section, 0)
    for i, v in enumerate((8.0, 6.0, 4.0, 3.0)):
        link(add(edit(v, "f32")), 0, section, 1 + i)
    rect((0, 0, 2, 1), "255:0:255:0", section)
    # 4: through a clip to (10, 1, 4, 4), mode unlinked (intersect).
    clip = add({"type": 428})
    link(0, 0, clip, 0)
    link(add(edit("10,1,4,4", "str")), 0, clip, 1)
    rect((9, 0, 4, 3), "255:255:255:0", clip)
    # 5: through a rotation of 90 degrees about (4, 9).
    rotate = add({"type": 107})
    link(0, 0, rotate, 0)
    for i, v in enumerate((4.0, 9.0, 90.0)):
        link(add(edit(v, "f32")), 0, rotate, 1 + i)
    rect((4, 9, 2, 1), "255:255:0:255", rotate)
    # 6: graph dots of five values across (6, 8, 8, 4) and of one value (at the left edge) in
    # (1, 9, 4, 2), radius 0.5.
    for area, values in (((6, 8, 8, 4), "1,0,-1,0,0.5"), ((1, 9, 4, 2), "0")):
        dots = add({"type": 387})
        link(0, 0, dots, 0)
        link(add(edit(",".join(map(str, area)), "str")), 0, dots, 1)
        link(add(edit("255:0:255:255", "str")), 0, dots, 2)
        link(add(edit(values, "str")), 0, dots, 3)
        link(add(edit(0.5, "f32")), 0, dots, 7)
    # The mouse: moves pass (input 1 true), the last position reaches a module output.
    moves = add({"type": 406, "data": [{"f32": 10}, {"hex": "0000"}, {"u8": 1}]})
    link(moves, 0, 0, 1)
    mouse = add({"type": 395})
    link(0, 0, mouse, 0)
    out = add({"type": 139, "label": "pos"}, x=40, y=2)
    link(mouse, 0, out, 0)
    return {"type": 1, "label": "panel", "components": comps, "links": links}


def model():
    """The expected picture: RGBA over transparency."""
    pic = np.zeros((PANEL[1] * 8, PANEL[0] * 8, 4), np.uint8)

    def fill(x0, y0, x1, y1, colour):
        pic[int(y0):int(y1), int(x0):int(x1)] = colour

    def placed(area, s=S, origin=(0.0, 0.0)):
        x, y, w, h = area
        return (origin[0] + x * s, origin[1] + y * s, origin[0] + (x + w) * s, origin[1] + (y + h) * s)

    fill(*placed((1, 1, 4, 2)), (255, 0, 0, 255))
    fill(*placed((3, 0, 2, 1), s=2 * S), (0, 0, 255, 255))
    fill(*placed((0, 0, 2, 1), origin=(8 * S, 6 * S)), (0, 255, 0, 255))
    a, c = placed((9, 0, 4, 3)), placed((10, 1, 4, 4))
    fill(max(a[0], c[0]), max(a[1], c[1]), min(a[2], c[2]), min(a[3], c[3]), (255, 255, 0, 255))
    # Rotation about the pivot as a matrix on the corners (y grows downwards, so +90 degrees turns
    # x towards y); a quarter turn maps the rectangle onto the bounding box of its corners.
    cx, cy, t = 4 * S, 9 * S, math.radians(90)
    m = np.array([[math.cos(t), -math.sin(t)], [math.sin(t), math.cos(t)]])
    x0, y0, x1, y1 = placed((4, 9, 2, 1))
    corners = np.array([[x0, y0], [x1, y0], [x0, y1], [x1, y1]]) - (cx, cy)
    turned = corners @ m.T + (cx, cy)
    fill(round(turned[:, 0].min()), round(turned[:, 1].min()), round(turned[:, 0].max()), round(turned[:, 1].max()),
         (255, 0, 255, 255))
    # Graph dots: value i at u = i / (n - 1) (0 for a single value) across the area, y from
    # 1 (top) to -1 (bottom); discs of radius 0.5 grid units.
    ys, xs = np.mgrid[0:pic.shape[0], 0:pic.shape[1]] + 0.5
    for (x, y, w, h), values in (((6, 8, 8, 4), [1, 0, -1, 0, 0.5]), ((1, 9, 4, 2), [0])):
        n = len(values)
        for i, v in enumerate(values):
            u = i / (n - 1) if n > 1 else 0.0
            cx, cy = (x + w * u) * S, (y + h * (v - 1) / -2) * S
            pic[(xs - cx) ** 2 + (ys - cy) ** 2 <= (0.5 * S) ** 2] = (0, 255, 255, 255)
    return pic


def nested_panel(tool, work):
    """A module whose front panel holds a red rectangle at (1, 1, 4, 2), inside the root: `draw
    module` (16 pixels per grid unit) shows the panel on the module's body, the rectangle 4 x 2
    grid units large and 2 units right of and below the body's top-left corner (the panel's content
    at (1, 1), the body one unit left of the module's position)."""
    inner = {"type": 1, "label": "inner", "x": 4, "y": 2, "panelMode": 254, "components": [], "links": []}
    top = schematic()
    inner["components"] = top["components"][:4]
    inner["links"] = [l for l in top["links"] if max(l["from"][0], l["to"][0]) < 4]
    path, blob, png = (os.path.join(work, n) for n in ("nested.json", "nested.bin", "nested.png"))
    wbrun.write_json(path, {"type": 1, "label": "root", "components": [inner], "links": []})
    for args in (["module", "build", path, blob], ["draw", "module", blob, png]):
        r = subprocess.run([tool] + args, capture_output=True, text=True)
        if r.returncode != 0:
            return ["%s: exit %d %s" % (" ".join(args[:2]), r.returncode, r.stderr)]
    got = np.array(Image.open(png).convert("RGBA")).astype(int)
    red = (got[:, :, 0] > 200) & (got[:, :, 1] < 60) & (got[:, :, 2] < 60)
    ys, xs = np.nonzero(red)
    if not len(xs):
        return ["the nested module's body shows no panel"]
    z = 16
    size = (xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
    if size != (4 * z, 2 * z):
        return ["the rectangle on the module's body is %s pixels, expected %s" % (size, (4 * z, 2 * z))]
    body = got[ys.min() - 2 * z + 2, xs.min() - 2 * z + 2]  # inside the body's frame, left of the panel
    if body[3] != 255 or tuple(body[:3]) == (255, 0, 0):
        return ["no module body around the panel at %s" % ((xs.min() - 2 * z + 2, ys.min() - 2 * z + 2),)]
    return []


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path = os.path.join(work, "panel.json")
    wbrun.write_json(path, schematic())
    png = os.path.join(work, "panel.png")
    r = subprocess.run([tool, "run", path, "--step", "move:20,12", "--panel", png], capture_output=True, text=True)
    problems = []
    if r.returncode != 0:
        print("FAIL panel: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    lines = r.stdout.strip().splitlines()
    if lines[-1:] != ["pos = [2.5, 1.5]"]:
        problems.append("the mouse position printed: %r (expected pos = [2.5, 1.5])" % lines)
    got = np.array(Image.open(png).convert("RGBA"))
    want = model()
    if got.shape != want.shape:
        problems.append("picture %s, expected %s" % (got.shape, want.shape))
    else:
        # Compared away from the edges of the shapes, which smoothing may blend.
        edge = np.zeros(want.shape[:2], bool)
        opaque = want[:, :, 3] > 0
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                edge |= np.roll(np.roll(opaque, dy, 0), dx, 1) != opaque
        differ = np.any(got != want, axis=2) & ~edge
        if differ.any():
            ys, xs = np.nonzero(differ)
            problems.append("%d pixels differ, first at (%d, %d): %s, expected %s" %
                            (len(xs), xs[0], ys[0], got[ys[0], xs[0]].tolist(), want[ys[0], xs[0]].tolist()))
    problems += nested_panel(tool, work)
    if problems:
        print("FAIL panel\n  " + "\n  ".join(problems))
        return 1
    print("ok panel")
    return 0


if __name__ == "__main__":
    sys.exit(main())
