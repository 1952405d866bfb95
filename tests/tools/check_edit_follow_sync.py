#!/usr/bin/env python3
"""Tab through the copies of a synchronised module in `wirebench edit --headless`: the file's
module is read into the engine's root module, so the copies are found from the root.

    check_edit_follow_sync.py TOOL WORK_DIR

The module holds three copies A, B and C of one sync group and a module D of none. With A
selected, k presses of Tab (k = 0 .. 4) follow the group: the disc with its "%d OF %d" caption is
drawn around B (k = 1), C (k = 2), A again (k = 3, the index wrapped) and B (k = 4). Screenshots
of the five runs are compared with the one without Tab: beside the followed copy (a grid unit
two units left of its rectangle, half-way down) the disc covers the grid, beside the others
nothing changed; and the picture after four presses is the one after one. Tab on D (no group) changes
nothing. Prints "ok follow sync" or what differs.

Then a module file whose module G holds two copies X and Y of its own group (the same id as the
three copies) is dropped onto the window and the module saved: X and Y keep one group, under an
id none of A, B and C carries. Prints "ok fresh sync ids" or what differs; exits 1 on any
difference.
"""
import json
import os
import shutil
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

MODULE, FIELD, Z, SYNC = 1, 11, 8, 1
AT = {"A": (10, 20), "B": (45, 20), "C": (80, 20), "D": (45, 50)}


def schematic():
    def module(label):
        x, y = AT[label]
        m = {"type": MODULE, "label": label, "x": x, "y": y, "links": [],
             "components": [{"type": FIELD, "label": "f", "x": 4, "y": 4}]}
        if label != "D":
            m["syncId"] = SYNC
        return m
    return {"type": 1, "label": "copies", "components": [module(n) for n in "ABCD"], "links": []}


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built = os.path.join(work, "copies.json"), os.path.join(work, "copies.bin")
    if not wbrun.build_or_print(tool, source, built, schematic(), say="FAIL follow sync: build: "):
        return 1
    rects = {}
    for index, name in enumerate("ABCD"):
        probe = wbrun.call([tool, "edit", built, "--headless", "--select", str(index), "--seconds", "0.01"],
                           capture_output=True, text=True)
        line = next((l for l in probe.stdout.splitlines() if l.startswith("selected: ")), None)
        if probe.returncode != 0 or not line:
            print("FAIL follow sync: no rectangle for %s: %s%s" % (name, probe.stdout, probe.stderr))
            return 1
        rects[name] = [float(v) for v in line.split()[1:5]]

    def shot(select, tabs):
        path = os.path.join(work, "shot-%d-%d.png" % (select, tabs))
        args = [tool, "edit", built, "--headless", "--select", str(select), "--screenshot", path]
        for _ in range(tabs):
            args += ["--step", "key:Tab"]
        r = wbrun.call(args, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("edit: " + r.stdout + r.stderr)
        return Image.open(path).convert("RGB")

    try:
        base = shot(0, 0)
        shots = [shot(0, k) for k in range(1, 5)]
        other_base, other = shot(3, 0), shot(3, 1)
    except RuntimeError as e:
        print("FAIL follow sync: %s" % e)
        return 1

    def beside(picture, name):
        """The square of one grid unit two units left of the module's rectangle, half-way down
        (the disc's fill is a pattern: a unit of it always differs from the grid)."""
        x, y, w, h = rects[name]
        left, top = int(x - 2.5 * Z), int(y + h / 2 - Z / 2)
        return picture.crop((left, top, left + Z, top + Z))

    problems = []
    for k, (picture, target) in enumerate(zip(shots, "BCAB"), start=1):
        for name in "ABC":
            changed = ImageChops.difference(beside(picture, name), beside(base, name)).getbbox() is not None
            if changed != (name == target):
                problems.append("after %d Tab: beside %s %s" % (k, name, "changed" if changed else "unchanged"))
    if ImageChops.difference(shots[0], shots[3]).getbbox() is not None:
        problems.append("four presses of Tab do not show what one shows")
    if ImageChops.difference(other_base, other).getbbox() is not None:
        problems.append("Tab on a module of no group changed the window")
    if problems:
        print("FAIL follow sync\n  " + "\n  ".join(problems))
        return 1
    print("ok follow sync")
    problems = check_fresh_ids(tool, work, built)
    if problems:
        print("FAIL fresh sync ids\n  " + "\n  ".join(problems))
        return 1
    print("ok fresh sync ids")
    return 0


def check_fresh_ids(tool, work, built):
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_DATA_HOME=os.path.join(work, "home", "data"),
               XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
    os.makedirs(env["HOME"], exist_ok=True)

    def call(args):
        r = wbrun.call([tool] + args, capture_output=True, text=True, env=env)
        if r.returncode != 0:
            raise RuntimeError(" ".join(args[:2]) + ": " + r.stdout + r.stderr)
        return r.stdout

    copy = {"type": MODULE, "syncId": SYNC, "y": 4, "links": [], "components": [{"type": FIELD, "label": "f", "x": 4, "y": 4}]}
    group = {"type": 1, "label": "group", "links": [], "components": [
        {"type": MODULE, "label": "G", "x": 4, "y": 4, "links": [],
         "components": [dict(copy, label="X", x=4), dict(copy, label="Y", x=30)]}]}
    source, blob = os.path.join(work, "group.json"), os.path.join(work, "group.bin")
    with open(source, "w") as f:
        json.dump(group, f)
    try:
        call(["module", "build", source, blob])
        written = [l for l in call(["toolbox", "add", blob, "0"]).splitlines() if l.endswith(".hom")]
        if len(written) != 1:
            return ["toolbox add wrote %s" % written]
        dropped, saved = os.path.join(work, "dropped.hom"), os.path.join(work, "dropped.bin")
        shutil.copy(written[0], dropped)
        call(["edit", built, "--headless", "--step", "drop:400,500," + dropped, "--step", "save:" + saved])
        tree = json.loads(call(["module", "dump", saved]))
    except RuntimeError as e:
        return [str(e)]
    ids = {c.get("label"): c.get("syncId") for c in tree["components"]}
    g = next((c for c in tree["components"] if c.get("label") == "G"), None)
    inner = {c.get("label"): c.get("syncId") for c in (g or {}).get("components", [])}
    if [ids.get(n) for n in "ABC"] != [SYNC] * 3 or not inner.get("X") or inner.get("X") != inner.get("Y") \
            or inner.get("X") == SYNC:
        return ["the copies carry %s, the dropped module's %s" % (ids, inner)]
    return []


if __name__ == "__main__":
    sys.exit(main())
