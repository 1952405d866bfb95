#!/usr/bin/env python3
"""The schematic window's gestures from real X11 input: `wirebench edit` on an Xvfb of the
check's own, driven by xdotool (pointer moves, presses and releases, two quick clicks, the wheel
button, keys), saves the same module bytes and shows the same pixels as the headless window fed
the same steps as `--step`s. One headless run, one X11 run; the X11 one on a desktop with a window
manager (openbox), its window moved away from where openbox put it, so that the points the window
computes from the screen (the wheel's) are tested away from the screen's corner.

    check_edit_x11.py TOOL WORK_DIR

The module: three Add components a, b, c and a module m holding one Add (as check_edit_gestures.py
builds it). The gestures: a dragged by (37, 21) pixels; two quick clicks on m (it opens); a click
on its inner Add and Delete; two quick clicks on empty space (back to the top); the wheel turned
away from the user once over (300, 200) (zoom 8 to 10); Escape twice (the second ends the
command, which saves). Prints "ok x11" or what differs, and exits 1 when anything differs.
"""
import json
import os
import sys

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import MOVED, XvfbDisplay, open_edit_window, output_of, xdotool_in  # noqa: E402
import check_edit_gestures as gestures  # noqa: E402
import wbrun  # noqa: E402


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "gestures.json")
    with open(source, "w") as f:
        json.dump(gestures.schematic(), f)
    built = os.path.join(work, "gestures.bin")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    # The build and the headless edit: one batch (wbrun).
    wbrun.call([tool, "module", "build", source, built], check=True, capture_output=True, env=env)
    a, m, inner, empty = (48, 48), (336, 172), (96, 96), (600, 500)
    steps = ["drag:%d,%d,%d,%d" % (a + (a[0] + 37, a[1] + 21)), "dblclick:%d,%d" % m, "click:%d,%d" % inner,
             "key:Delete", "dblclick:%d,%d" % empty, "wheel:300,200,1", "key:Escape", "key:Escape"]
    headless, headless_png = os.path.join(work, "headless.bin"), os.path.join(work, "headless.png")
    r = wbrun.call([tool, "edit", built, "--headless", "--save", headless, "--screenshot", headless_png] +
                   sum((["--step", s] for s in steps), []), capture_output=True, text=True, env=env)
    if r.returncode != 0:
        print("headless: " + r.stdout + r.stderr)
        return 1
    x11, x11_png = os.path.join(work, "x11.bin"), os.path.join(work, "x11.png")
    problems = []
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        # Only the second Escape ends the command.
        edit, wid = open_edit_window(tool, built, env, ["--save", x11, "--screenshot", x11_png], moved=MOVED)
        if not wid:
            print("x11: no window: " + edit.communicate()[0])
            return 1
        xdo = xdotool_in(env)
        # The pointer is moved before each press, as the headless steps do.
        xdo("windowfocus", "--sync", wid)
        xdo("mousemove", "--window", wid, a[0], a[1], "mousedown", 1)
        for k in range(1, 11):
            xdo("mousemove", "--window", wid, a[0] + round(37 * k / 10), a[1] + round(21 * k / 10))
        xdo("mouseup", 1)
        xdo("mousemove", "--window", wid, m[0], m[1], "click", "--repeat", 2, "--delay", 60, 1)
        xdo("mousemove", "--window", wid, inner[0], inner[1], "click", 1)
        xdo("key", "Delete")
        xdo("mousemove", "--window", wid, empty[0], empty[1], "click", "--repeat", 2, "--delay", 60, 1)
        xdo("mousemove", "--window", wid, 300, 200, "click", 4)
        xdo("key", "Escape", "key", "Escape")
        out = output_of(edit)
        if edit.returncode != 0 or not os.path.exists(x11):
            problems.append("x11 edit: %s" % out)
    if not problems:
        if open(x11, "rb").read() != open(headless, "rb").read():
            problems.append("the X11 and the headless window saved different bytes")
        a_img, b_img = Image.open(x11_png).convert("RGB"), Image.open(headless_png).convert("RGB")
        box = ImageChops.difference(a_img, b_img).getbbox() if a_img.size == b_img.size else "sizes"
        if box:
            problems.append("the X11 and the headless pictures differ within %s" % (box,))
    print("\n".join(problems) if problems else "ok x11")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
