#!/usr/bin/env python3
"""The panel's pop-up list selector (type 194) driven with `wirebench run --step ...`, one run for
the whole table, the outputs after each step checked against values worked out here from the rules.

    check_popup_list.py TOOL WORK_DIR

The panel's content lies one unit into the module's body; the picture's pixel (0, 0), where the
steps point, is its corner, and so is the stand-in editor window's, where the list opens. The
selector's field is the area 2,2,8,2 grid units (8 pixels each): its list window's rectangle has
top 16 + 1 = 17. It holds the items i0 .. i19 and shows 5 rows (input 6), so h = 5 // 2 = 2
rows lie above the selected one, which opens over the field: with the selection s, the first
visible row is min(20 - 5, s - 2) and the window's top is 17 - 2 x the row height r (s >= 2).
A point 3 pixels into the field is then row 2 of the window, whatever r is (r > 3).
  - loaded with an empty text: the text becomes the first item, i0 (index 0);
  - the select input (7) at 12 selects i12;
  - a press on the field opens the list with i12 over it; the pointer held at y 300, far below,
    gives the scroll step (300 - top) // 50 = 6, so one 100 ms tick takes the first row from 10
    to 16, clamped to 15; back on the field the row is 15 + 2 = 17 and the release picks i17;
  - opened again (first row 15), held at y -200 above: the step is (-200 - top) / 50 truncated
    toward zero, -3, so three ticks take the first row to 6; back on the field row 8 is picked;
  - opened again and released beside the list (x 200): nothing is picked, the list closes.
Prints "ok popup list" or the differences, and exits 1 on any.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


def schematic():
    s = wbrun.PanelSchematic()
    add, link, text = s.add, s.link, s.text

    popup = add({"type": 194})
    link(0, 0, popup, 0)
    link(text("2,2,8,2"), 0, popup, 1)
    link(text(",".join("i%d" % k for k in range(20))), 0, popup, 5)
    link(text("5"), 0, popup, 6)
    link(add({"type": 138, "label": "sel", "outputs": [{"type": 2, "name": ""}]}, x=0, y=30), 0, popup, 7)
    for i, (out, name, pin) in enumerate(((1, "text", None), (2, "index", None), (1, "picked", 9))):
        o = {"type": 139, "label": name}
        if pin is not None:
            o["inputs"] = [{"type": pin, "name": ""}]
        link(popup, out, add(o, x=40, y=2 + 3 * i), 0)
    return s.module("popup list")


STEPS = ["sel=12", "down:24,20", "move:24,300", "wait:100", "move:24,20", "up:24,20",
         "down:24,20", "move:24,-200", "wait:300", "move:24,20", "up:24,20",
         "down:24,20", "move:200,20", "up:200,20"]
PICKS = {5: "i17", 10: "i8"}  # the step (from 0) that picks, and what


def expected():
    rows, current = [], "i0"
    rows.append((current, 0))
    for k, step in enumerate(STEPS):
        fired = 0
        if step == "sel=12":
            current = "i12"
        if k in PICKS:
            current, fired = PICKS[k], 1
        rows.append((current, int(current[1:]), fired))
    return rows


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path = os.path.join(work, "popup_list.json")
    wbrun.write_json(path, schematic())
    r = wbrun.call([tool, "run", path] + wbrun.flags("--step", STEPS), capture_output=True, text=True)
    if r.returncode != 0:
        print("FAIL popup list: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    values = [l for l in r.stdout.strip().splitlines() if not l.startswith("?")]
    want = []
    for k, row in enumerate(expected()):
        want += ["text = %s" % json.dumps(row[0]), "index = %d" % row[1],
                 "picked = %s" % json.dumps({"trigger": row[2] if k else 0})]
    if values != want:
        diffs = ["line %d: %s, expected %s" % (i, g, w) for i, (g, w) in enumerate(zip(values, want)) if g != w]
        print("FAIL popup list\n" + "\n".join(diffs or ["%d lines, expected %d" % (len(values), len(want))]))
        return 1
    print("ok popup list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
