#!/usr/bin/env python3
"""The link commands of `wirebench edit`: the link menu (a right press on a link; its enabled
items in order, Down steps over the greyed ones) and the Ctrl, Shift and Ctrl+Shift clicks.
A Float box at grid (4, 4) has its output (16, 5) linked to the input (30, 21) of a second box at
(30, 20) through a bend point at (20, 13) (client (160, 104) at zoom 8), and straight to the input
(30, 5) of a third box at (30, 4) (the level line y = 40 client pixels). Each case is one headless
edit of one batch process (wbrun); `--save` writes the module after its steps, and `module dump`
gives the links, where the expected marks come from the commands' rules:
  - on a bend point the menu greys "Add Bend Point": its first item is "Remove Bend Point", then
    "Remove All Bend Points", "Curved", "Block Triggers" (a Float link can block) and "Delete Link";
  - on a link without bend points only "Add Bend Point", "Block Triggers" and "Delete Link" are
    enabled, and the new point is the press point in grid units;
  - each edit is one undoable step (Ctrl+Z gives back the link as it was).
Prints "ok link commands" or what differs; exits 1 on failure.

    check_edit_link_commands.py TOOL WORK_DIR
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

BENT = {"from": [0, 0], "to": [1, 0], "points": [[20, 13]]}
LEVEL = {"from": [0, 0], "to": [2, 0]}


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob = os.path.join(work, "links.json"), os.path.join(work, "links.bin")
    box = {"type": 11, "data": [{"f32": 10}, {"hex": "0000"}, {"f32": 0.5}]}
    comps = [dict(box, x=4, y=4), dict(box, x=30, y=20), dict(box, x=30, y=4)]
    r = wbrun.build(tool, path, blob, {"type": 1, "label": "root", "components": comps, "links": [BENT, LEVEL]})
    if r.returncode != 0:
        print("FAIL link commands: module build: %s" % r.stderr)
        return 1

    def menu(x, y, downs):
        return ["move:%d,%d" % (x, y), "wait:100", "rclick:%d,%d" % (x, y)] + ["key:Down"] * downs + ["key:Return"]

    bent_point = (160, 104)
    cases = [
        ("remove point", menu(*bent_point, 1), [dict(BENT, points=None), LEVEL]),
        ("remove point, undo", menu(*bent_point, 1) + ["key:Ctrl+Z"], [BENT, LEVEL]),
        ("remove all", menu(*bent_point, 2), [dict(BENT, points=None), LEVEL]),
        ("straight", menu(*bent_point, 3), [dict(BENT, straight=True), LEVEL]),
        ("block on the bent link", menu(*bent_point, 4), [dict(BENT, blocksTriggers=True), LEVEL]),
        ("delete by the menu", menu(*bent_point, 5), [LEVEL]),
        ("add point", menu(184, 40, 1), [BENT, dict(LEVEL, points=[[23, 5]])]),
        ("add point, undo", menu(184, 40, 1) + ["key:Ctrl+Z"], [BENT, LEVEL]),
        ("block by the menu", menu(184, 40, 2), [BENT, dict(LEVEL, blocksTriggers=True)]),
        ("Shift+click clears", ["move:160,104", "keydown:Shift", "click:160,104", "keyup:Shift"],
         [dict(BENT, points=None), LEVEL]),
        ("Ctrl+click deletes", ["move:184,40", "keydown:Ctrl", "click:184,40", "keyup:Ctrl"], [BENT]),
        ("Ctrl+click, undo", ["move:184,40", "keydown:Ctrl", "click:184,40", "keyup:Ctrl", "key:Ctrl+Z"], [BENT, LEVEL]),
        ("Ctrl+Shift+click blocks", ["move:184,40", "keydown:Ctrl", "keydown:Shift", "click:184,40", "keyup:Shift",
                                     "keyup:Ctrl"], [BENT, dict(LEVEL, blocksTriggers=True)]),
    ]
    problems = []
    for k, (name, steps, wanted) in enumerate(cases):
        saved = os.path.join(work, "case%d.bin" % k)
        # Each run starts away from the schematic: the pointer of the batch's last run stays.
        args = [tool, "edit", blob, "--headless", "--save", saved]
        for s in ["move:700,500"] + steps:
            args += ["--step", s]
        r = wbrun.call(args, capture_output=True, text=True)
        if r.returncode != 0:
            problems.append("%s: edit exit %d %s" % (name, r.returncode, r.stderr))
            continue
        d = wbrun.call([tool, "module", "dump", saved], capture_output=True, text=True)
        got = json.loads(d.stdout)["links"] if d.returncode == 0 else None
        want = [{key: value for key, value in link.items() if value is not None} for link in wanted]
        if got != want:
            problems.append("%s: links %s, expected %s" % (name, got, want))
    wbrun.close()
    return 1 if wbrun.report_case("link commands", problems) else 0


if __name__ == "__main__":
    sys.exit(main())
