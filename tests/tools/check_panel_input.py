#!/usr/bin/env python3
"""Gives a front panel the mouse with `wirebench run --step ... --panel` and checks what a rectangle
mouse area passes on, against values worked out here from the rules: the area (2, 2, 4, 3) grid
units passes clicks with x in [2, 6) and y in [2, 5) (8 pixels per grid unit, so pixel 48 is the
right edge and outside), moves and held moves wherever they are; a left-down button behind it fires
with the position; an accumulating drag starting at (0.5, 0.5) moves 0.05 per grid unit, clamped to
0..1; the wheel gives the notches of the step; a file drop area (8, 2, 6, 6) taking "*.WAV" files,
at most one (an unlinked maximum of 0 keeps one), gives the first such file of a drop inside it;
an enabled key-down component without a filter gives the last key pressed. One run for the whole
table.
Prints "ok panel input" or the differences, and exits 1 on any.

    check_panel_input.py TOOL WORK_DIR
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

S = 8.0
AREA = (2, 2, 4, 3)
DROP = (8, 2, 6, 6)
KEYS = {"A": 65, "Ctrl": 17, "F5": 0x74, "Space": 32}


def schematic():
    panel = {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                    {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}
    comps = [panel]
    links = []

    def add(c, x=2, y=2):
        comps.append(dict(c, x=x, y=y))
        return len(comps) - 1

    def link(a, out, b, inp):
        links.append({"from": [a, out], "to": [b, inp]})

    area = add({"type": 394})
    link(0, 0, area, 0)
    box = add({"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": ",".join(map(str, AREA))}]})
    link(box, 0, area, 1)
    button = add({"type": 634})
    accu = add({"type": 397, "data": [{"f32": 0.5}, {"f32": 0.5}]})
    wheel = add({"type": 1111})
    for c in (button, accu, wheel):
        link(area, 0, c, 0)
    drop = add({"type": 662})
    link(0, 0, drop, 0)
    link(add({"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": ",".join(map(str, DROP))}]}), 0, drop, 1)
    link(add({"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": "*.WAV"}]}), 0, drop, 2)
    keys = add({"type": 210})
    link(add({"type": 406, "data": [{"f32": 10}, {"hex": "0000"}, {"u8": 1}]}), 0, keys, 0)
    outputs = ((button, 0, "pressed", 9), (button, 0, "at", None), (accu, 1, "value", None), (wheel, 0, "wheel", None),
               (drop, 0, "files", None), (drop, 4, "dropped", 9), (keys, 0, "key", None))
    for i, (c, out, name, pin) in enumerate(outputs):
        o = {"type": 139, "label": name}
        if pin is not None:  # a trigger output counts the button's firings
            o["inputs"] = [{"type": pin, "name": ""}]
        link(c, out, add(o, x=40, y=2 + 3 * i), 0)
    return {"type": 1, "label": "panel input", "components": comps, "links": links}


def inside(px, py, area=AREA):
    x, y = px / S, py / S
    return area[0] <= x < area[0] + area[2] and area[1] <= y < area[1] + area[3]


def clamp(v):
    return 0.0 if not v > 0 else min(v, 1.0)


def expected(steps):
    """Per step: the values printed after it (pressed counts since the last print)."""
    at, value, wheel, files, key = None, [0.5, 0.5], None, None, None
    rows = []
    for kind, n in steps:
        pressed = dropped = 0
        if kind == "drop" and inside(n[0], n[1], DROP):
            taken = [f for f in n[2].split("|") if os.path.splitext(f)[1].lower() == ".wav"]
            if taken:
                files, dropped = taken[:1], 1
        if kind == "key":
            key = KEYS[n.split("+")[-1]]
        if kind in ("click", "drag") and inside(n[0], n[1]):
            pressed = 1
            at = [n[0] / S, n[1] / S]
            if kind == "drag":
                value = [clamp(value[0] + (n[2] - n[0]) / S * 0.05), clamp(value[1] + (n[3] - n[1]) / S * 0.05)]
        if kind == "wheel" and inside(n[0], n[1]):
            wheel = n[2]
        rows.append({"pressed": {"trigger": pressed}, "at": at, "value": value, "wheel": wheel, "files": files,
                     "dropped": {"trigger": dropped}, "key": key})
    return rows


STEPS = [("click", (48, 20)), ("click", (47, 39)), ("click", (16, 40)), ("drag", (24, 20, 56, 20)),
         ("drag", (24, 20, 24, -200)), ("drag", (8, 8, 200, 200)), ("wheel", (24, 20, -2.5)),
         ("wheel", (60, 20, 3)), ("drag", (40, 30, -400, 30)),
         ("drop", (80, 30, "/nowhere/a.txt|/nowhere/b.Wav|/nowhere/c.wav")), ("drop", (40, 30, "/nowhere/d.wav")),
         ("drop", (112, 30, "/nowhere/e.wav")), ("drop", (111, 63, "/nowhere/x.wav.bak|/nowhere/f.WAV")),
         ("key", "A"), ("key", "Ctrl+F5"), ("key", "Space")]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path = os.path.join(work, "panel_input.json")
    wbrun.write_json(path, schematic())
    png = os.path.join(work, "panel_input.png")
    args = [tool, "run", path]
    for kind, n in STEPS:
        text = n if isinstance(n, str) else ",".join(v if isinstance(v, str) else "%g" % v for v in n)
        args += ["--step", "%s:%s" % (kind, text)]
    r = subprocess.run(args + ["--panel", png], capture_output=True, text=True)
    if r.returncode != 0:
        print("FAIL panel input: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    lines = r.stdout.strip().splitlines()
    names = ["pressed", "at", "value", "wheel", "files", "dropped", "key"]
    got = []
    for i in range(0, len(lines), len(names)):
        row = {}
        for line in lines[i:i + len(names)]:
            name, _, text = line.partition(" = ")
            row[name] = json.loads(text)
        got.append(row)
    problems = []
    want = expected(STEPS)
    if len(got) != len(want) + 1:
        problems.append("%d prints, expected %d: %r" % (len(got), len(want) + 1, lines))
    for k, (g, w) in enumerate(zip(got[1:], want)):
        for name in names:
            a, b = g.get(name), w[name]
            if isinstance(b, list) and b and isinstance(b[0], str):
                same = a == b
            elif isinstance(b, list) and isinstance(a, list) and len(a) == len(b):
                same = all(abs(x - y) < 1e-5 for x, y in zip(a, b))
            elif isinstance(b, float) and isinstance(a, (int, float)):
                same = abs(a - b) < 1e-6
            elif b is None:
                same = True  # not fired yet: whatever the output starts with
            else:
                same = a == b
            if not same:
                problems.append("step %d %s: %s = %r, expected %r" % (k + 1, STEPS[k], name, a, b))
    if not os.path.exists(png):
        problems.append("no panel picture")
    if problems:
        print("FAIL panel input\n  " + "\n  ".join(problems))
        return 1
    print("ok panel input")
    return 0


if __name__ == "__main__":
    sys.exit(main())
