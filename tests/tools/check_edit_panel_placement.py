#!/usr/bin/env python3
"""Controls linked to a front panel's view in `wirebench edit --headless`: one `module build`,
three probes of the connectors' points, one `edit` run for the table, one dump per saved blob.

    check_edit_panel_placement.py TOOL WORK_DIR

The module holds a new front panel P (2 x 1 units) and three modules with panels of their own,
each of which shows on P once its View input is linked from P's View output: B (6 x 4 at (0, 0)),
already linked; C (4 x 4 at (0, 0)), which would lie on B; D (3 x 3 at (20, 2)), which lies on
nothing. Python's rules: a control that would lie on a placed one goes beside the last placed
one, on to the right past each it would still cover, and one that lies on none keeps its place;
the panel grows (never shrinks) to hold every control; undo gives back the places and the size,
redo takes them again.
Prints "ok panel placement" or what differs; exits 1 when anything differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from check_edit_panel_gestures import layout, panel  # noqa: E402

CONTROLS = {"B": ((0, 0), (6, 4)), "C": ((0, 0), (4, 4)), "D": ((20, 2), (3, 3))}
NEW_PANEL = (2, 1)


def control(label, y):
    at, size = CONTROLS[label]
    return {"type": 1, "label": label, "x": 20, "y": y, "panelMode": 254,
            "components": [{"type": 60, "x": 1, "y": 6}, panel(at[0], at[1], size[0], size[1])],
            "links": [{"from": [0, 0], "to": [1, 0]}]}


def schematic():
    return {"type": 1, "label": "P", "panelMode": 254,
            "components": [panel(0, 0, *NEW_PANEL), control("B", 4), control("C", 16), control("D", 28)],
            "links": [{"from": [0, 0], "to": [1, 0]}]}


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def placed(linked):
    """The controls' rectangles and the panel's size after linking them in order (the panel as
    it was while nothing was linked: B alone was never placed)."""
    rects = {name: CONTROLS[name][0] + CONTROLS[name][1] for name in CONTROLS}
    taken = [rects["B"]]
    for name in linked:
        r = rects[name]
        if any(overlap(r, t) for t in taken):
            r = (taken[-1][0] + taken[-1][2], taken[-1][1]) + r[2:]
            while any(overlap(r, t) for t in taken):
                r = (max(t[0] + t[2] for t in taken if overlap(r, t)),) + r[1:]
        rects[name] = r
        taken.append(r)
    size = (max([NEW_PANEL[0]] + [t[0] + t[2] for t in taken]), max([NEW_PANEL[1]] + [t[1] + t[3] for t in taken]))
    if not linked:
        size = NEW_PANEL
    return {name: rects[name][:2] for name in CONTROLS}, size


def layouts(tool, path):
    """Each control's view position and the panel P's content size in a saved blob."""
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    top = json.loads(r.stdout)
    found = {}
    for c in top["components"]:
        if c["type"] == 1191:
            found["P"] = layout(bytes.fromhex(c["data"]))[2:4]
        elif c["type"] == 1:
            inner = next(k for k in c["components"] if k["type"] == 1191)
            found[c["label"]] = layout(bytes.fromhex(inner["data"]))[:2]
    return {k: tuple(round(v, 3) for v in found[k]) for k in found}


def points(tool, built, index):
    r = wbrun.call([tool, "edit", built, "--headless", "--select", str(index), "--seconds", "0.01"],
                   capture_output=True, text=True)
    line = next((l for l in r.stdout.splitlines() if l.startswith("connectors:")), "connectors:")
    return [p for p in line.split()[1:]]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built = os.path.join(work, "placement.json"), os.path.join(work, "placement.bin")
    if not wbrun.build_or_print(tool, source, built, schematic()):
        return 1
    view_out = points(tool, built, 0)[-1]  # P's View output, after its three inputs
    inputs = {name: points(tool, built, k)[0] for k, name in ((2, "C"), (3, "D"))}
    saves = {name: os.path.join(work, name + ".bin") for name in ("C", "CD", "undone", "redone")}
    steps = ["drag:%s,%s" % (view_out, inputs["C"]), "save:" + saves["C"],
             "drag:%s,%s" % (view_out, inputs["D"]), "save:" + saves["CD"],
             "key:Ctrl+Z", "key:Ctrl+Z", "save:" + saves["undone"], "key:Ctrl+Y", "save:" + saves["redone"]]
    r = wbrun.call([tool, "edit", built, "--headless"] + sum((["--step", s] for s in steps), []),
                   capture_output=True, text=True)
    problems = [] if r.returncode == 0 else ["edit: " + (r.stdout + r.stderr).strip()]
    for name, linked in (("C", ["C"]), ("CD", ["C", "D"]), ("undone", []), ("redone", ["C"])):
        places, size = placed(linked)
        want = dict(places, P=size)
        got = layouts(tool, saves[name]) if os.path.exists(saves[name]) else None
        if got != {k: tuple(float(v) for v in want[k]) for k in want}:
            problems.append("%s: %s, expected %s" % (name, got, want))
    for p in problems:
        print("FAILED:", p)
    if not problems:
        print("ok panel placement")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
