#!/usr/bin/env python3
"""A product's editor view in our test host's own X11 window, under an Xvfb that this script
starts on a free display number (so it runs in CI). The module (tests/vst3host/panel.json: the
gain schematic with a background colour of #2060A0) is bundled with the plain build's
`wirebench bundle`, then `wbvst3host --editor` opens the view in its parent window, saves what
the window shows, resizes it and removes it. Checked: the view takes an X window id, attaches, puts
one child window of the editor size into the parent, the screenshot is the product's panel (its
panel colour, with at most the module's connector marks on the edges), a host resize of the view
resizes the product's window (the view keeps answering the body's size), removal leaves no window behind, a window id that does not exist
takes nothing down; the host exits 0. Before that resize the host lays the shown view out wider
(--offer-width: the editor's width plus 284 pixels, as Ardour 7 lays the README's 72-pixel panel
out at the 356 pixels of its bar), its own windows filled with #FF00FF: the view answers the
offered size and not one pixel of the offered screenshot (SCREENSHOT-offered.png) shows #FF00FF.

A module whose top module shows a front panel (tests/vst3host/front_panel.json) is checked against
a numpy model of its view chain instead, made here from the module's own numbers: the editor is
the panel's content size times 8 pixels, and each rectangle below the panel covers its area times
8 (the area of a view-area component being the whole panel, at its size after the resize too) in
its colour, painted in the order of the panel's links; the first screenshot, the offered one and
the one after the host's resize (SCREENSHOT-resized.png) must be the model, pixel for pixel: the
panel shows to the window's edges.

    check_editor.py BUILD MODULE_JSON [SCREENSHOT.png]
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

from product_bundle import bundle, plain_env, report  # noqa: E402

PANEL = (0x20, 0x60, 0xA0)
SCALE = 8  # pixels per grid unit of the product's editor
MARKER = (0xFF, 0x00, 0xFF)  # what the host's windows show where the product paints nothing
OFFERED = 284  # pixels the host's offer adds to the editor's width


def front_panel(module):
    """The front panel's content size (grid units) and its rectangles in painting order, each as
    (area or None for the whole view, (r, g, b)); None without a shown front panel."""
    comps, links = module["components"], module["links"]
    panels = [i for i, c in enumerate(comps) if c["type"] == 1191]
    if module.get("panelMode") != 254 or not panels:
        return None
    panel = panels[0]
    size = (comps[panel]["data"][8]["f32"], comps[panel]["data"][9]["f32"])

    def source(target, pin):
        return next(l["from"][0] for l in links if l["to"] == [target, pin])

    def text(box):
        return comps[box]["data"][2]["str"]

    rects = []
    for l in links:
        r = l["to"][0]
        if l["from"] == [panel, 0] and comps[r]["type"] == 219:
            a = source(r, 1)
            area = None if comps[a]["type"] == 420 else tuple(float(v) for v in text(a).split(","))
            argb = [int(v) for v in text(source(r, 2)).split(":")]
            rects.append((area, tuple(argb[1:])))
    return size, rects


def model(width, height, rects):
    picture = np.zeros((height, width, 3), np.uint8)
    picture[:] = PANEL
    for area, colour in rects:
        x, y, w, h = area if area else (0, 0, width / SCALE, height / SCALE)
        picture[int(y * SCALE):int((y + h) * SCALE), int(x * SCALE):int((x + w) * SCALE)] = colour
    return picture


def against_model(path, width, height, rects):
    if not os.path.exists(path):
        return ["no screenshot " + path]
    shot = np.asarray(Image.open(path).convert("RGB"))
    if shot.shape[:2] != (height, width):
        return ["%s is %d x %d, not %d x %d" % (path, shot.shape[1], shot.shape[0], width, height)]
    wrong = np.argwhere((shot != model(width, height, rects)).any(axis=2))
    if len(wrong):
        y, x = wrong[0]
        return ["%s: %d pixels differ from the model, the first at %d, %d: %s" % (path, len(wrong), x, y,
                                                                                  tuple(shot[y, x]))]
    return []


def main():
    build, module = sys.argv[1:3]
    work = tempfile.mkdtemp()
    shot = sys.argv[3] if len(sys.argv) > 3 else os.path.join(work, "editor.png")
    env = plain_env(work)
    product = bundle(build, module, work, "Editor Check", env)
    with XvfbDisplay() as display:
        env["DISPLAY"] = display
        # The editor's size first, for the width the host offers.
        size = subprocess.run([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", "0.1"], env=env,
                              capture_output=True, text=True, timeout=120)
        first = re.search(r"^editor size: (\d+) x \d+$", size.stdout, re.M)
        offered = (int(first.group(1)) if first else 0) + OFFERED
        r = subprocess.run([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", "0.3", "--screenshot",
                            shot, "--offer-width", str(offered)], env=env, capture_output=True, text=True, timeout=120)
    print(r.stdout + r.stderr, end="")
    problems = []
    if r.returncode:
        problems.append("wbvst3host exited with %d" % r.returncode)
    out = r.stdout
    size = re.search(r"^editor size: (\d+) x (\d+)$", out, re.M)
    if not size:
        problems.append("no editor size")
    else:
        w, h = int(size.group(1)), int(size.group(2))
        panel = front_panel(json.load(open(module)))
        # The window takes each size the host gives; the view answers the editor's size, which
        # follows a front panel (and stays the module's body without one).
        offered_view, resized_view = ((offered, h), (w + 40, h + 30)) if panel else ((w, h), (w, h))
        expected = ["editor: X11EmbedWindowID supported", "attached: ok", "child windows: 1, %d x %d" % (w, h),
                    "offered: %d x %d, view %d x %d, window %d x %d" % ((offered, h) + offered_view + (offered, h)),
                    "resized: view %d x %d, window %d x %d" % (resized_view + (w + 40, h + 30)),
                    "removed: ok, child windows left: 0", "missing parent: attached ok, removed ok"]
        for line in expected:
            if line not in out.splitlines():
                problems.append("missing line: " + line)
        root, ext = os.path.splitext(shot)
        if os.path.exists(root + "-offered" + ext):
            picture = np.asarray(Image.open(root + "-offered" + ext).convert("RGB"))
            unpainted = int((picture == MARKER).all(axis=2).sum())
            if unpainted:
                problems.append("%d pixels of the offered %d x %d are not painted" % (unpainted, offered, h))
        else:
            problems.append("no offered screenshot")
        if panel:
            (cw, ch), rects = panel
            if (w, h) != (cw * SCALE, ch * SCALE):
                problems.append("editor %d x %d, the front panel %g x %g cells" % (w, h, cw, ch))
            problems += against_model(shot, w, h, rects)
            problems += against_model(root + "-offered" + ext, offered, h, rects)
            problems += against_model(root + "-resized" + ext, w + 40, h + 30, rects)
        elif not os.path.exists(shot):
            problems.append("no screenshot")
        else:
            picture = Image.open(shot).convert("RGB")
            panel = sum(1 for p in picture.getdata() if p == PANEL)
            if picture.size != (w, h):
                problems.append("screenshot %s, editor %d x %d" % (picture.size, w, h))
            elif panel < 0.9 * w * h:
                problems.append("only %d of %d pixels show the panel colour" % (panel, w * h))
    return report(problems, "RESULT: editor check passed")


if __name__ == "__main__":
    sys.exit(main())
