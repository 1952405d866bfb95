#!/usr/bin/env python3
"""The gestures inside a module's front panel unlocked for editing in the schematic window, in
`wirebench edit --headless`: one `module build`, one probe of the module's action bar, one `edit`
run for the whole table, one dump per saved blob.

    check_edit_panel_gestures.py TOOL WORK_DIR

The root holds module A (4, 2) with a framed front panel whose view shows the panels of its
sub-modules B at (2, 3) and C at (12, 3) (6 x 4 and 4 x 4 units); B's panel shows D's at (1, 1),
2 x 2 units. The window shows the root at zoom 8 without scroll, and A's panel, as the edit layer
places it, starts at grid (4, 2): pixel (32, 16). The table starts with A selected and its panel
unlocked by the action bar's "Toggle Edit Panel" button; each case begins with a click in A's
empty panel area (which selects A again after an undo). Python follows the rules on its own:
  - a press on an item selects it, and a drag moves it by the pointer's movement rounded to whole
    units (eighths with Ctrl); with Shift held during the move it lands on whole units;
  - a corner dragged past the opposite one leaves a one-unit item;
  - a press on an alignment handle (the left one: a unit square centred on the item's left edge)
    flips that alignment;
  - the panel's top and left edges follow the pointer snapped to the grid, the opposite edges
    stay;
  - a band drawn rightwards selects the items wholly inside it, leftwards those it touches (seen
    through the Right key, which moves the selected items a unit);
  - Ctrl+Right moves by an eighth, Shift+Right to the next whole unit (a full unit from one);
  - Ctrl+click on the coordinates label switches its unit and makes no edit;
  - a double-click on B steps into B's panel (a click there selects D), and one on B's empty
    panel area steps back out (a click there selects B).
Each case saves, undoes its edits and saves again: that blob's panels are those built (the
panel records keep their layout in an equivalent form once edited, so the geometry is compared).
Then, with the toolbox beside the view, A dragged onto the toolbox's list joins the user's library
and stays where it was; dragged over the list and back it moves as if it had never left.
Prints "ok panel gestures" or what differs; exits 1 when anything differs.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

Z = 8
ORIGIN = (32, 16)  # A's panel in client pixels
TOGGLE_EDIT_PANEL = 10


def panel(vx, vy, w, h):
    """A framed front panel: its view at (vx, vy), content (1, 1, w, h), outline w + 4 by h + 2."""
    return {"type": 1191, "x": 2, "y": 2,
            "data": [{"f32": vx}, {"f32": vy}, {"f32": w + 4}, {"f32": h + 2}, {"u8": 0}, {"u8": 0},
                     {"f32": 1}, {"f32": 1}, {"f32": w}, {"f32": h}, {"u8": 1}]}


def sub(label, x, at, size, inner=()):
    """A module whose panel shows at `at` in its parent's panel; its View input is linked from the
    parent's panel (the parent's first component)."""
    comps = [{"type": 60, "x": 1, "y": 6}, panel(at[0], at[1], size[0], size[1])] + list(inner)
    links = [{"from": [0, 0], "to": [1, 0]}] + [{"from": [1, 0], "to": [2 + k, 0]} for k in range(len(inner))]
    return {"type": 1, "label": label, "x": x, "y": 4, "panelMode": 254, "components": comps, "links": links}


def schematic():
    d = sub("D", 20, (1, 1), (2, 2))
    outer = {"type": 1, "label": "A", "x": 4, "y": 2, "panelMode": 254,
             "components": [panel(0, 0, 24, 14), sub("B", 30, (2, 3), (6, 4), [d]), sub("C", 40, (12, 3), (4, 4))],
             "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [0, 0], "to": [2, 0]}]}
    return {"type": 1, "label": "root", "components": [outer], "links": []}


def layout(data):
    """A panel record: its view origin, its content size and its alignment bits. The content is
    written unless all four edge bits are set; then it lies one unit in, outline less (4, 2)."""
    vx, vy, ow, oh = struct.unpack_from("<4f", data, 0)
    at = 16
    anchor = data[at]
    at += 1 + (16 if anchor & 0x10 else 0)
    edges = data[at]
    at += 1
    w, h = (struct.unpack_from("<4f", data, at)[2:] if edges & 15 != 15 else (ow - 4, oh - 2))
    return (vx, vy, w, h, anchor & 15)


def panels(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    found = {}

    def walk(m):
        for c in m.get("components", []):
            if c["type"] == 1191:
                found[m["label"]] = layout(bytes.fromhex(c["data"]))
            elif c["type"] == 1:
                walk(c)
    walk(json.loads(r.stdout))
    return found


def client(ux, uy):
    """A point of A's panel (units) in client pixels."""
    return (ORIGIN[0] + round(ux * Z), ORIGIN[1] + round(uy * Z))


def pt(p):
    return "%d,%d" % p


def moved(start, press, release, step):
    """An item dragged from press to release: it follows the pointer in whole steps."""
    return tuple(start[k] + round((release[k] - press[k]) / step) * step / Z for k in (0, 1))


def check_toolbox_drop(tool, work, built):
    """With the toolbox beside the view (--panels: step points are the main window's), module A
    dragged onto the toolbox's list and released there becomes a module file of the user's
    library and stays where it was; dragged over the list and back into the view it moves as if
    it had never left (by the snapped pointer's movement). One edit run, two saves."""
    data = os.path.join(work, "data")
    env = dict(os.environ, XDG_DATA_HOME=data)
    probe = wbrun.call([tool, "edit", built, "--headless", "--panels", "--seconds", "0.01"], capture_output=True, text=True, env=env)
    place = {}
    for line in probe.stdout.splitlines():
        if line.startswith("panel "):
            name, x, y, w, h = line.split()[1:]
            place[name] = (int(x), int(y), int(w), int(h))
    if "list" not in place or "view" not in place:
        return ["toolbox: no panels printed"]
    vx, vy = place["view"][:2]
    lx, ly, lw, lh = place["list"]
    body = (vx + 120, vy + 100)  # inside A (locked here: a press moves it)
    over = (lx + lw // 2, ly + lh // 2)
    back = (body[0] + 37, body[1] + 21)
    dropped, returned = os.path.join(work, "dropped.bin"), os.path.join(work, "returned.bin")
    steps = ["down:" + pt(body), "move:" + pt(over), "up:" + pt(over), "save:" + dropped,
             "down:" + pt(body), "move:" + pt(over), "move:" + pt(back), "up:" + pt(back), "save:" + returned]
    r = wbrun.call([tool, "edit", built, "--headless", "--panels"] + sum((["--step", s] for s in steps), []),
                   capture_output=True, text=True, env=env)
    if r.returncode != 0:
        return ["toolbox: " + (r.stdout + r.stderr).strip()]
    problems = []
    if open(dropped, "rb").read() != open(built, "rb").read():
        problems.append("toolbox: the schematic changed when A was dropped on the list")
    added = os.path.join(data, "Wirebench", "Modules", "User", "A.hom")
    if not os.path.exists(added):
        problems.append("toolbox: no %s" % added)
    d = wbrun.call([tool, "module", "dump", returned], capture_output=True, text=True)
    a = json.loads(d.stdout)["components"][0] if d.returncode == 0 else None
    unit = lambda v: int(v / Z + 0.5)  # noqa: E731  (the grid's rounding: halves up)
    want = (4 + unit(back[0] - vx) - unit(body[0] - vx), 2 + unit(back[1] - vy) - unit(body[1] - vy))
    if not a or (a["x"], a["y"]) != want:
        problems.append("toolbox: A back in the view is at %s, not %s" % (a and (a["x"], a["y"]), want))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built = os.path.join(work, "panel.json"), os.path.join(work, "panel.bin")
    if not wbrun.build_or_print(tool, source, built, schematic()):
        return 1
    r = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--seconds", "0.01"], capture_output=True, text=True)
    bar = {}
    for line in r.stdout.splitlines():
        if line.startswith("actionbar:"):
            for entry in line.split()[1:]:
                kind, at = entry.split(":")
                bar[int(kind)] = tuple(int(float(v)) for v in at.split(","))
    if TOGGLE_EDIT_PANEL not in bar:
        print("probe: no Toggle Edit Panel button in %r" % r.stdout)
        return 1
    base = panels(tool, built)
    B, C = base["B"], base["C"]
    b_body, c_body = client(B[0] + 1.5, B[1] + 1.5), client(C[0] + 1, C[1] + 2)
    d_body = client(B[0] + 1 + 1, B[1] + 1 + 1)  # D lies at (1, 1) of B's panel
    b_empty = client(B[0] + 5, B[1] + 3.5)  # in B, clear of D
    empty = client(10, 10)  # A's panel, clear of every item
    b_corner = client(B[0] + B[2], B[1] + B[3])  # B's bottom-right corner
    b_left_handle = client(B[0], B[1] + B[3] / 2)
    label = client(B[0] + 1, B[1] - 1.9 / 2 - 0.5)  # the coordinates label above B

    def with_key(key, steps):
        return ["keydown:" + key] + steps + ["keyup:" + key]

    ctrl_release = (b_body[0] + 3, b_body[1] + 2)
    after_ctrl = moved(B[:2], b_body, ctrl_release, 1)
    # Shift during the move of an item that sits between units: it lands on whole units.
    shift_press = (ctrl_release[0] + 1, ctrl_release[1] + 1)
    shift_to = (shift_press[0] + 10, shift_press[1])
    rect_x = ORIGIN[0] + after_ctrl[0] * Z + round((shift_to[0] - shift_press[0]) / Z) * Z
    shift_at = (round(rect_x / Z) - ORIGIN[0] / Z, round(ORIGIN[1] / Z + after_ctrl[1]) - ORIGIN[1] / Z)
    cases = [
        ("move", ["click:" + pt(b_body), "drag:%s,%d,%d" % (pt(b_body), b_body[0] + 23, b_body[1] + 11)], 1,
         {"B": moved(B[:2], b_body, (b_body[0] + 23, b_body[1] + 11), Z) + B[2:]}),
        ("move-ctrl", ["click:" + pt(b_body)] + with_key("Ctrl", ["drag:%s,%s" % (pt(b_body), pt(ctrl_release))]), 1,
         {"B": after_ctrl + B[2:]}),
        ("move-shift", ["click:" + pt(b_body)] + with_key("Ctrl", ["drag:%s,%s" % (pt(b_body), pt(ctrl_release))]) +
         ["down:" + pt(shift_press), "keydown:Shift", "move:" + pt(shift_to), "up:" + pt(shift_to), "keyup:Shift"], 2,
         {"B": shift_at + B[2:]}),
        ("resize-corner", ["click:" + pt(b_body), "drag:%s,20,20" % pt(b_corner)], 1, {"B": B[:2] + (1.0, 1.0, 0)}),
        ("align", ["click:" + pt(b_body), "click:" + pt(b_left_handle)], 1, {"B": B[:4] + (1,)}),
        ("panel-top", ["drag:%d,%d,%d,%d" % (100, ORIGIN[1], 100, ORIGIN[1] + 27)], 1,
         {"A": (0.0, 0.0, base["A"][2], base["A"][3] - 3, 0)}),
        ("band-inside", ["drag:%s,%s" % (pt(client(B[0] - 0.5, B[1] - 0.5)), pt(client(C[0] + 1, C[1] + C[3] + 0.5))),
                         "key:Right"], 1, {"B": (B[0] + 1,) + B[1:]}),
        ("band-touching", ["drag:%s,%s" % (pt(client(C[0] + C[2] + 1, C[1] + 1)), pt(client(B[0] + B[2] - 1, B[1] + 3))),
                           "key:Right"], 1, {"B": (B[0] + 1,) + B[1:], "C": (C[0] + 1,) + C[1:]}),
        ("band-shift", ["click:" + pt(c_body)] + with_key("Shift", ["drag:%s,%s" % (pt(client(B[0] - 0.5, B[1] - 0.5)),
                                                                                   pt(client(B[0] + B[2] + 0.5, B[1] + B[3] + 0.5)))]) +
         ["key:Right"], 1, {"B": (B[0] + 1,) + B[1:], "C": (C[0] + 1,) + C[1:]}),
        ("nudge", ["click:" + pt(b_body)] + with_key("Ctrl", ["key:Right"]) + with_key("Shift", ["key:Right"]) +
         with_key("Shift", ["key:Right"]) + ["key:Down"], 4, {"B": (B[0] + 2, B[1] + 1) + B[2:]}),
        ("unit-label", ["click:" + pt(b_body)] + with_key("Ctrl", ["click:" + pt(label)]), 0, {}),
        ("into-and-out", ["dblclick:" + pt(b_body), "key:Right", "dblclick:" + pt(b_empty), "key:Down"], 2,
         {"D": (base["D"][0] + 1,) + base["D"][1:], "B": (B[0], B[1] + 1) + B[2:]}),
    ]
    args = [tool, "edit", built, "--headless", "--step", "click:" + pt(empty), "--step", "click:" + pt(bar[TOGGLE_EDIT_PANEL])]
    for name, steps, undo, _ in cases:
        for s in ["click:" + pt(empty)] + steps + ["save:" + os.path.join(work, name + ".bin")] + ["key:Ctrl+Z"] * undo:
            args += ["--step", s]
        # An undo shows the module it changed: back to the file's module (the navigator's second
        # row, below the engine's root module) before saving.
        args += ["--step", "key:2", "--step", "save:" + os.path.join(work, name + "-undone.bin")]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + (r.stdout + r.stderr).strip())
        return 1
    problems = check_toolbox_drop(tool, work, built)
    for name, _, undo, want in cases:
        got = panels(tool, os.path.join(work, name + ".bin"))
        if got is None:
            problems.append(name + ": no dump")
            continue
        expected = dict(base, **want)
        for key in sorted(expected):
            if got.get(key) != expected[key]:
                problems.append("%s: %s is %s, not %s" % (name, key, got.get(key), expected[key]))
        if panels(tool, os.path.join(work, name + "-undone.bin")) != base:
            problems.append("%s: undone, the panels differ from the built ones" % name)
    print("\n".join(problems) if problems else "ok panel gestures")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
