#!/usr/bin/env python3
"""`wirebench edit` is the application's main window for a schematic's zoom component: two button
triggers (type 17, the button at (1, 2, 2, 2) of the body's cells) each set a zoom component (688)
from a Float box, the first to 0 (no change: a zoom must be above 0), the second to 2, which
makes the view's zoom 2 x "Default Zoom" (8) = 16. One headless run clicks both buttons (at zoom 8,
no scroll); the program prints "zoom: 16" once, and the screenshot is drawn at that zoom: the
second zoom component's body, at grid (20, 12), lies where the view at zoom 8 shows only grid.
A third button triggers a full-screen component (485): the first click makes the window cover the
headless desktop (1280 x 1024) and the second gives back its 960 x 640 pixels; the program prints
each new state with the view's size. The full-screen clicks come first, at zoom 8.
Prints "ok main window" or what differs; exits 1 on failure.

    check_edit_main_window.py TOOL WORK_DIR
"""
import os
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

GRID_BACKGROUND, GRID_MAJOR, GRID_MINOR = (0xDC,) * 3, (0xC4,) * 3, (0xD0,) * 3


def schematic():
    comps, links = [], []
    for k, (y, zoom) in enumerate(((4, 0.0), (12, 2.0))):
        comps += [{"type": 17, "x": 4, "y": y},
                  {"type": 11, "x": 4, "y": y + 5, "data": [{"f32": 10}, {"hex": "0000"}, {"f32": zoom}]},
                  {"type": 688, "x": 20, "y": y}]
        links += [{"from": [3 * k, 0], "to": [3 * k + 2, 1]}, {"from": [3 * k + 1, 0], "to": [3 * k + 2, 0]}]
    comps += [{"type": 17, "x": 4, "y": 20}, {"type": 485, "x": 20, "y": 20}]
    links += [{"from": [6, 0], "to": [7, 0]}]
    return {"type": 1, "label": "root", "components": comps, "links": links}


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob, png = (os.path.join(work, n) for n in ("zoom.json", "zoom.bin", "zoom.png"))
    if not wbrun.build_or_print(tool, path, blob, schematic(), "FAIL main window: module build: ", run=subprocess.run):
        return 1
    # The buttons' middles at zoom 8: grid (4 + 2, y + 3); the full-screen button's first.
    steps = ["click:48,184", "wait:50", "click:48,184", "wait:50", "click:48,56", "wait:50", "click:48,120", "wait:50"]
    args = [tool, "edit", blob, "--headless", "--screenshot", png]
    for s in steps:
        args += ["--step", s]
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    lines = [l for l in r.stdout.splitlines() if l.startswith("zoom: ")]
    problems = []
    if r.returncode != 0:
        problems.append("edit: exit %d %s" % (r.returncode, r.stderr))
    full = [l for l in r.stdout.splitlines() if l.startswith("full screen: ")]
    if full != ["full screen: 1, 1280 x 1024 pixels", "full screen: 0, 960 x 640 pixels"]:
        problems.append("the full-screen notices printed %r" % full)
    if lines != ["zoom: 16"]:
        problems.append("the zoom notices printed %r, expected ['zoom: 16']" % lines)
    else:
        got = Image.open(png).convert("RGB")
        # Inside the second zoom component's body at zoom 16 (grid 21, 13.5), outside every body at 8.
        pixel = got.getpixel((21 * 16, int(13.5 * 16)))
        if pixel in (GRID_BACKGROUND, GRID_MAJOR, GRID_MINOR):
            problems.append("the screenshot shows the grid at (%d, %d): not drawn at zoom 16" % (21 * 16, 13.5 * 16))
    if problems:
        print("FAIL main window\n  " + "\n  ".join(problems))
        return 1
    print("ok main window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
