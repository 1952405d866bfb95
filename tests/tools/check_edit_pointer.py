#!/usr/bin/env python3
"""Wheel zoom, Ctrl+wheel scrolling and panning in `wirebench edit --headless`, checked on the
zoom and scroll of the module blobs saved between the steps and on the grid of the last picture
(drawn at the last zoom and scroll):
one `module build`, one `edit` run for the whole table, then one dump per saved blob.

    check_edit_pointer.py TOOL WORK_DIR

The window is 960 x 640 pixels on an empty module. Python follows the rules on its own:
  - a wheel message zooms one step whatever its notches: up to ceil(z x 1.2), down to
    floor(z / 1.2), kept within 1 .. 200 (a step beyond leaves everything as it was); the scroll
    becomes round((p + s) x new / z) - c per axis, at least 0 (p the pointer, c the window's
    centre), so the point under the pointer comes to the centre;
  - queued wheel messages are answered once: two wheel steps without a wait between zoom once;
  - Ctrl + wheel scrolls 2 grid units per notch down (up for a turn away), Shift sideways,
    clamped to 0 .. 1019 x zoom;
  - the middle button, and the left button with the left Alt key held, pan: the scroll is the
    scroll at the press plus (press - pointer), clamped likewise.
A second edit run, on three Float edit fields, checks the selection a left press makes through
what Delete then removes: a press on empty space clears the selection, a press on a component
selects it alone, Shift+press adds a component to the selection or takes it out again.
A third part feeds the same steps to the bare view and to the view among the panels (--panels,
whose step points are the main window's), each with and without --fit, on the gain fixture: the
view's place in the main window is the printed `panel view X Y W H` (0, 0 without the panels),
and the probe's `--select 0` gives component 0's rectangle in the view. Every step point is a
view point moved by that place, so each case ends alike in all four:
  - a click on component 0 selects it and Right moves it one grid unit right (one undo step);
  - with component 0 selected, Right, then a left press on it, a right release elsewhere (among
    the panels: on the navigator) and the left release far outside: the press's window hears
    its own button's release, the move ends there without a step, and Ctrl+Z undoes the Right
    (no undo step left, the component back where it was).
Prints "ok pointer" or what differs, and exits 1 when anything differs.
"""
import json
import math
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

WIDTH, HEIGHT = 960, 640
CX, CY = WIDTH // 2, HEIGHT // 2


class Model:
    def __init__(self, zoom, sx, sy):
        self.zoom, self.sx, self.sy = zoom, sx, sy

    def wheel(self, x, y, notches):
        z = self.zoom
        new = math.ceil(z * 1.2) if notches > 0 else math.floor(z / 1.2)
        new = max(1, min(200, new))
        if new == z:
            return
        self.sx = max(0, round((x + self.sx) * new / z) - CX)
        self.sy = max(0, round((y + self.sy) * new / z) - CY)
        self.zoom = new

    def clamp(self, v):
        return max(0, min(1019 * self.zoom, v))

    def scroll(self, dx_units, dy_units):
        self.sx = self.clamp(self.sx + dx_units * self.zoom)
        self.sy = self.clamp(self.sy + dy_units * self.zoom)

    def pan(self, press, to):
        self.sx = self.clamp(self.sx + press[0] - to[0])
        self.sy = self.clamp(self.sy + press[1] - to[1])


def check_selection(tool, work):
    source = os.path.join(work, "three.json")
    built = os.path.join(work, "three.bin")
    r = wbrun.build(tool, source, built, {
        "type": 1, "label": "three", "links": [],
        "components": [{"type": 11, "label": "f%d" % k, "x": 4 + 12 * k, "y": 4 + 2 * k} for k in range(3)]})
    if r.returncode != 0:
        return ["build: " + r.stderr.strip()]
    # The first component's rectangle comes from --select 0; the others lie 12 and 24 grid units
    # right and 2 and 4 below it (zoom 8, no scroll).
    table = [("empty-clears", ["click:900,600"], ["f0", "f1", "f2"]),
             ("one", ["click:F1"], ["f0", "f2"]),
             ("shift-adds", ["click:F0", "keydown:Shift", "click:F2", "keyup:Shift"], ["f1"]),
             ("shift-toggles-out", ["click:F0", "keydown:Shift", "click:F2", "click:F0", "keyup:Shift"], ["f0", "f1"])]
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--seconds", "0.01"], capture_output=True, text=True)
    line = next((l for l in probe.stdout.splitlines() if l.startswith("selected: ")), None)
    if probe.returncode != 0 or not line:
        return ["edit --select: " + probe.stdout + probe.stderr]
    x, y, w, h = (float(v) for v in line.split()[1:])
    # The presses land below each field's edit box: a press on the box goes to the field itself
    # and leaves the selection alone.
    centres = {"F%d" % k: "%d,%d" % (x + w / 2 + 96 * k, y + h - 6 + 16 * k) for k in range(3)}
    args = [tool, "edit", built, "--headless", "--select", "0"]
    for name, steps, _ in table:
        for step in steps + ["key:Delete", "save:" + os.path.join(work, name + ".bin"), "key:Ctrl+Z"]:
            for key, centre in centres.items():
                step = step.replace(key, centre)
            args += ["--step", step]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        return ["edit: " + (r.stdout + r.stderr).strip()]
    problems = []
    for name, _, left in table:
        d = wbrun.call([tool, "module", "dump", os.path.join(work, name + ".bin")], capture_output=True, text=True)
        labels = [c.get("label") for c in json.loads(d.stdout)["components"]] if d.returncode == 0 else None
        if labels != left:
            problems.append("%s: Delete left %s, not %s" % (name, labels, left))
    return problems


PANEL_CASES = [
    # name, --select 0 or not, steps (view points; C the centre of component 0, L a point near its
    # left edge), the grid units it moved right, undo steps left
    ("click-right", False, ["click:C", "key:Right"], 1, 1),
    ("right-release-in-drag", True, ["key:Right", "down:L", "rup:34,-88", "up:-250,-138", "key:Ctrl+Z"], 0, 0),
]


def check_panels(tool, work):
    """The steps of PANEL_CASES in the bare view and among the panels, with and without --fit."""
    built = os.path.join(work, "gain.bin")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "gain.json")
    r = wbrun.call([tool, "module", "build", source, built], capture_output=True, text=True)
    if r.returncode != 0:
        return ["build gain: " + r.stderr.strip()]
    with open(source) as f:
        x0 = json.load(f)["components"][0]["x"]
    problems = []
    for options in ([], ["--fit"], ["--panels"], ["--panels", "--fit"]):
        probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--seconds", "0.01"] + options,
                           capture_output=True, text=True)
        rect = place = None
        for line in probe.stdout.splitlines():
            if line.startswith("selected: "):
                rect = [float(v) for v in line.split()[1:]]
            if line.startswith("panel view "):
                place = [int(v) for v in line.split()[2:4]]
        if rect is None or ("--panels" in options) != (place is not None):
            problems.append("%s: the probe printed %r" % (options, probe.stdout))
            continue
        dx, dy = place or (0, 0)
        points = {"C": (rect[0] + rect[2] / 2, rect[1] + rect[3] / 2), "L": (rect[0] + 2, rect[1] + rect[3] / 2)}
        for name, select, steps, moved, left in PANEL_CASES:
            saved = os.path.join(work, "panels-%s-%s.bin" % (name, "-".join(o[2:] for o in options) or "bare"))
            args = [tool, "edit", built, "--headless"] + options + (["--select", "0"] if select else [])
            for step in steps:
                word, _, at = step.partition(":")
                if word in ("click", "down", "rup", "up"):
                    x, y = points[at] if at in points else (float(v) for v in at.split(","))
                    step = "%s:%d,%d" % (word, x + dx, y + dy)
                args += ["--step", step]
            r = wbrun.call(args + ["--save", saved], capture_output=True, text=True)
            d = wbrun.call([tool, "module", "dump", saved], capture_output=True, text=True)
            if r.returncode != 0 or d.returncode != 0:
                problems.append("%s %s: %s" % (name, options, (r.stderr + d.stderr).strip()[-300:]))
                continue
            x = json.loads(d.stdout)["components"][0]["x"]
            steps_left = "(%d undo steps)" % left in r.stdout
            if x != x0 + moved or not steps_left:
                problems.append("%s %s: component 0 at x %s (not %s), %s" % (
                    name, options, x, x0 + moved, [l for l in r.stdout.splitlines() if l.startswith("saved: ")]))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "empty.json")
    built = os.path.join(work, "empty.bin")
    if not wbrun.build_or_print(tool, source, built, {"type": 1, "label": "empty", "components": [], "links": []}):
        return 1
    # The view the window opens on comes from its first printed line; the steps are made first
    # and the model follows them afterwards, from that view.
    steps, actions = [], []  # actions: what the model does, in the order of the steps

    def save(name):
        path = os.path.join(work, name + ".bin")
        steps.append("save:" + path)
        actions.append(("save", path, name))

    def wheel(x, y, n, scroll=None):
        # Each wheel step after a wait, so that it is not dropped with the one before; `scroll`:
        # the grid units it scrolls by (Ctrl held) instead of a zoom step.
        steps.extend(["wait:1", "wheel:%d,%d,%d" % (x, y, n)])
        actions.append(("scroll",) + scroll if scroll else ("wheel", x, y, n))

    for name, (x, y, n) in (("in-centre", (CX, CY, 1)), ("in-centre-2", (CX, CY, 1)), ("in-corner", (100, 50, 1)),
                            ("out-elsewhere", (700, 500, -1)), ("out-2", (CX, CY, -1)), ("out-3", (CX, CY, -1))):
        wheel(x, y, n)
        save(name)
    # A burst: the second wheel message is dropped with the first one's handling.
    steps.extend(["wait:1", "wheel:300,200,1", "wheel:300,200,1"])
    actions.append(("wheel", 300, 200, 1))
    save("burst")
    for _ in range(9):
        wheel(CX, CY, -1)
    save("limit-1")
    for _ in range(30):
        wheel(CX, CY, 1)
    save("limit-200")
    for _ in range(14):
        wheel(CX, CY, -1)
    save("back-down")
    steps.append("keydown:Ctrl")
    wheel(CX, CY, -1, (0, 2))
    save("ctrl-down")
    wheel(CX, CY, 3, (0, -6))
    save("ctrl-up-clamped")
    steps.append("keydown:Shift")
    wheel(CX, CY, -2, (4, 0))
    steps.extend(["keyup:Shift", "keyup:Ctrl"])
    save("shift-sideways")
    steps.extend(["mdown:500,300", "move:430,250", "mup:430,250"])
    actions.append(("pan", (500, 300), (430, 250)))
    save("middle-pan")
    steps.extend(["mdown:100,100", "move:900,600", "mup:900,600"])
    actions.append(("pan", (100, 100), (900, 600)))
    save("middle-pan-clamped")
    steps.extend(["mdown:200,200", "move:150,180", "mup:150,180"])
    actions.append(("pan", (200, 200), (150, 180)))
    steps.extend(["keydown:Alt", "drag:500,300,463,291", "keyup:Alt"])
    actions.append(("pan", (500, 300), (463, 291)))
    save("alt-pan")
    shot = os.path.join(work, "last.png")
    args = wbrun.edit_command(tool, built, steps)
    args += ["--seconds", "0.05", "--screenshot", shot]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + (r.stdout + r.stderr).strip())
        return 1
    view = next(line for line in r.stdout.splitlines() if line.startswith("view: "))
    parts = view.replace(",", "").split()
    model = Model(int(float(parts[2])), int(float(parts[4])), int(float(parts[5])))
    if (parts[6], parts[8]) != (str(WIDTH), str(HEIGHT)):
        print("the window is not %d x %d: %s" % (WIDTH, HEIGHT, view))
        return 1
    problems = []
    for action in actions:
        kind = action[0]
        if kind == "wheel":
            model.wheel(*action[1:])
        elif kind == "scroll":
            model.scroll(*action[1:])
        elif kind == "pan":
            model.pan(*action[1:])
        else:
            path, name = action[1], action[2]
            d = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
            if d.returncode != 0:
                problems.append("dump %s: %s" % (name, d.stderr.strip()))
                continue
            dumped = json.loads(d.stdout)
            got = (dumped.get("zoom"), dumped.get("scroll"))
            want = (model.zoom, [model.sx, model.sy])
            if got[0] != want[0] or [round(v, 3) for v in got[1]] != want[1]:
                problems.append("%s: zoom %s scroll %s, not zoom %s scroll %s" % (name, got[0], got[1], want[0], want[1]))
    picture = Image.open(shot).convert("RGB")
    z = model.zoom
    # Where two lines cross the one drawn last shows; those pixels are left out.
    wrong = [(x, y) for y in range(100, 400, 3) for x in range(100, 700, 3)
             if ((x + model.sx) % z or (y + model.sy) % z)
             and picture.getpixel((x, y)) != wbrun.grid_pixel(x + model.sx, y + model.sy, z)]
    if wrong:
        problems.append("%d grid pixels differ at zoom %d, first %s" % (len(wrong), z, wrong[:3]))
    problems += check_selection(tool, work)
    problems += check_panels(tool, work)
    return wbrun.report(problems, "pointer")


if __name__ == "__main__":
    sys.exit(main())
