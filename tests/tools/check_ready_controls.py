#!/usr/bin/env python3
"""The ready front-panel controls and the picture module that the build puts into the install
folder's Modules folder, checked from outside:

- each module file's header, read here with struct as the toolbox reads it: version 175, the
  name, the connector types of its inputs and outputs, a help text, the front-panel flag, its size
  and its tags;
- the toolbox as the editor fills it (`wirebench toolbox list`) shows each with its tags;
- one schematic whose front panel holds every control (each module taken from its file: the
  header cut off and the module record dumped to JSON by `wirebench module dump`), run once with
  `wirebench run --panel` and a table of clicks, presses moved and released (`down:`, `move:`,
  `up:`) and input values: after each step every
  control's output is what a numpy model of the control says (the knob moves 1/10 per grid unit
  dragged up, a slider's handle follows the pointer along a track that ends one grid unit inside
  the control, the switch turns over on each click, the button is pressed while held and fires
  once per press, the meter keeps the highest level until a click, the display writes the value
  with two decimals and the unit), and a press beside the controls changes nothing;
- a picture dropped on the schematic in `wirebench edit` becomes the picture module "Bitmap.hom",
  sized to the picture, giving it on its output and showing it on its panel.

Prints "ok ready controls" or the differences, and exits 1 on any.

    check_ready_controls.py TOOL WORK_DIR [PANEL.png]
"""
import json
import os
import struct
import sys

import numpy as np

import wbrun
from module_files import read_module_file

S = 8  # pixels per grid unit in the panel picture
F, B, S_, T, V = 2, 15, 1, 9, 7  # connector types: Float, Boolean, String, Trigger, View

# file below Modules, name, inputs, outputs, tags, panel size (grid units)
FILES = {
    "knob": ("Controls/Knob.hom", "Knob", [V], [F], ["Controls", "Knob"], (5, 5)),
    "hslider": ("Controls/Horizontal Slider.hom", "Horizontal Slider", [V], [F], ["Controls", "Slider"], (12, 4)),
    "vslider": ("Controls/Vertical Slider.hom", "Vertical Slider", [V], [F], ["Controls", "Slider"], (3, 12)),
    "switch": ("Controls/Toggle Switch.hom", "Toggle Switch", [V], [B], ["Controls", "Switch"], (3, 5)),
    "button": ("Controls/Push Button.hom", "Push Button", [V], [B, T], ["Controls", "Button"], (5, 6)),
    "meter": ("Controls/Level Meter.hom", "Level Meter", [V, F], [F], ["Controls", "Meter"], (3, 12)),
    "display": ("Controls/Value Display.hom", "Value Display", [V, F, S_], [S_], ["Controls", "Display"], (8, 8)),
    "bitmap": ("Bitmap.hom", "Bitmap", [V], [16], ["Pictures"], None),
}

# Where each control's module sits in the test schematic (grid units); its panel shows there on the
# top module's panel.
PLACES = {"knob": (2, 2), "hslider": (10, 2), "vslider": (25, 2), "switch": (31, 2), "button": (37, 2),
          "meter": (45, 2), "display": (51, 2)}
OUTPUTS = [("knob", 0, "Knob", F), ("hslider", 0, "HSlider", F), ("vslider", 0, "VSlider", F),
           ("switch", 0, "Switch", B), ("button", 0, "Pressed", B), ("button", 1, "Click", T),
           ("meter", 0, "Peak", F), ("display", 0, "Text", S_)]
INPUTS = [("meter", 1, "Level", F), ("display", 1, "Value", F), ("display", 2, "Unit", S_)]
PANEL = (62, 16)


def check_files(modules):
    problems, trees = [], {}
    for key, (name, title, ins, outs, tags, size) in FILES.items():
        path = os.path.join(modules, name)
        if not os.path.isfile(path):
            problems.append(f"{name}: missing")
            continue
        h, blob = read_module_file(path)
        want = {"version": 175, "name": title, "connectors": ins + outs, "panel": 1, "tags": tags}
        for field, value in want.items():
            if h[field] != value:
                problems.append(f"{name}: {field} {h[field]!r}, expected {value!r}")
        if len(h["help"]) < 40:
            problems.append(f"{name}: help text {h['help']!r}")
        if size and h["size"] != (size[0] + 2, size[1]):
            problems.append(f"{name}: size {h['size']}, expected {(size[0] + 2, size[1])}")
        trees[key] = (h, blob)
    return problems, trees


def check_toolbox(tool, modules, work):
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    r = wbrun.call([tool, "toolbox", "list", "--kind", "gui"], capture_output=True, text=True, env=env)
    if r.returncode != 0:
        return [f"toolbox list: exit {r.returncode} {r.stderr}"]
    rows = {row["file"]: row for row in map(json.loads, r.stdout.splitlines())}
    problems = []
    for name, title, ins, outs, tags, _ in FILES.values():
        row = rows.get(os.path.join(modules, name))
        if not row:
            problems.append(f"toolbox: no row for {name}")
        elif (row["name"], row["tags"], row["connectors"], row["type"]) != (title, tags, ins + outs, -1):
            problems.append(f"toolbox: {name} shows {row}")
    return problems


def schematic(tool, work, trees):
    """The test schematic: every control on the top module's panel, its pins on the top module's."""
    comps = [{"type": 1191, "x": 2, "y": 40, "data": [{"f32": 0}, {"f32": 0}, {"f32": PANEL[0]}, {"f32": PANEL[1]},
                                                      {"u8": 0}, {"u8": 16}, {"f32": -1}, {"f32": 0},
                                                      {"f32": PANEL[0]}, {"f32": PANEL[1]}, {"u8": 1}]},
             {"type": 406, "x": 2, "y": 36, "data": [{"f32": 10}, {"hex": "0000"}, {"u8": 1}]}]
    links = [{"from": [1, 0], "to": [0, 1]}, {"from": [1, 0], "to": [0, 2]}]  # mouse moves, no frame
    index = {}
    for key, (x, y) in PLACES.items():
        path = os.path.join(work, key + ".bin")
        with open(path, "wb") as f:
            f.write(trees[key][1])
        r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
        if r.returncode != 0:
            raise AssertionError(f"module dump {key}: {r.stderr}")
        tree = json.loads(r.stdout)
        # The control's panel shows in the top panel's view where its own view rectangle says.
        for c in tree["components"]:
            if c["type"] == 1191:
                c["data"] = (struct.pack("<ff", x, y) + bytes.fromhex(c["data"])[8:]).hex()
        tree.update(x=4 + 12 * len(index), y=80)
        index[key] = len(comps)
        comps.append(tree)
        links.append({"from": [0, 0], "to": [index[key], 0]})
    for k, (key, pin, label, kind) in enumerate(INPUTS):
        comps.append({"type": 138, "label": label, "x": 2 + 12 * k, "y": 60, "outputs": [{"type": kind, "name": ""}]})
        links.append({"from": [len(comps) - 1, 0], "to": [index[key], pin]})
    for k, (key, pin, label, kind) in enumerate(OUTPUTS):
        comps.append({"type": 139, "label": label, "x": 2 + 10 * k, "y": 70, "inputs": [{"type": kind, "name": ""}]})
        links.append({"from": [index[key], pin], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "ready controls", "panelMode": 254, "components": comps, "links": links}


def at(key, u, v):
    """The picture's pixel of the point (u, v) grid units into a control's panel."""
    x, y = PLACES[key]
    return round((x + u) * S), round((y + v) * S)


def model(steps):
    """The outputs after the load and after each step, as the controls' rules give them: a press
    goes to the control under it, which keeps the moves until the release."""
    state = {"Knob": 0.5, "HSlider": 0.5, "VSlider": 0.5, "Switch": False, "Pressed": False, "Peak": 0.0,
             "Text": "0.00", "level": 0.0, "value": 0.0, "unit": None}
    held = {"key": None, "y": 0.0}

    def local(key, px, py):
        x, y = PLACES[key]
        return px / S - x, py / S - y

    def under(px, py):
        for key in PLACES:
            u, v = local(key, px, py)
            w, h = FILES[key][5]
            if 0 <= u < w and 0 <= v < h:
                return key
        return None

    def slider(key, p):
        w, h = FILES[key][5]
        along = (p[0] - 1) / (w - 2) if w >= h else (h - 1 - p[1]) / (h - 2)
        return float(np.clip(along, 0.0, 1.0))

    def text():
        t = "%.2f" % state["value"]
        return t + " " + state["unit"] if state["unit"] else t

    def event(kind, px, py):
        """One press, move or release; returns the button's clicks."""
        key = under(px, py) if kind == "down" else held["key"]
        if key is None:
            return 0
        u, v = local(key, px, py)
        if kind == "down":
            held.update(key=key, y=v)
        if key == "knob" and kind == "move":
            state["Knob"] = float(np.clip(state["Knob"] + (held["y"] - v) / 10, 0.0, 1.0))
            held["y"] = v
        elif key in ("hslider", "vslider") and kind in ("down", "move"):
            state["HSlider" if key == "hslider" else "VSlider"] = slider(key, (u, v))
        elif key == "switch" and kind == "down":
            state["Switch"] = not state["Switch"]
        elif key == "button" and kind in ("down", "up"):
            state["Pressed"] = kind == "down"
        elif key == "meter" and kind == "down":
            state["Peak"] = state["level"]
        if kind == "up":
            held["key"] = None
        return 1 if key == "button" and kind == "down" else 0

    rows = [dict(state, Click={"trigger": 0})]
    for step in steps:
        kind, _, arg = step.partition(":")
        clicks = 0
        if "=" in step:
            name, _, value = step.partition("=")
            value = json.loads(value)
            if name == "Level":
                state["level"] = abs(value)
                state["Peak"] = max(state["Peak"], state["level"])
            elif name == "Value":
                state["value"] = value
            else:
                state["unit"] = value
            state["Text"] = text()
        else:
            n = [float(a) for a in arg.split(",")]
            events = {"click": [("down", 0), ("up", 0)], "drag": [("down", 0), ("move", 2), ("up", 2)]}.get(
                kind, [(kind, 0)])
            for what, k in events:
                clicks += event(what, n[k], n[k + 1])
        rows.append(dict(state, Click={"trigger": clicks}))
    return rows


def press(key, u0, v0, u1, v1):
    """A press on a control at (u0, v0), a move to (u1, v1) and the release there."""
    a, b = at(key, u0, v0), at(key, u1, v1)
    return ["down:%d,%d" % a, "move:%d,%d" % b, "up:%d,%d" % b]


def steps():
    return (press("knob", 2.5, 2.5, 2.5, -0.5)  # up 3 units: +0.3
            + press("knob", 2.5, 2.5, 2.5, 12.5)  # down 10 units: to 0
            + press("knob", 2.5, 2.5, 2.5, 0.5)  # up 2 units: 0.2
            + ["click:%d,%d" % at("hslider", 3.5, 1.5)]
            + press("hslider", 6, 1.5, 9.25, 2)
            + press("hslider", 6, 1.5, 30, 2)  # past the end: 1
            + ["click:%d,%d" % at("vslider", 1.5, 9)]
            + press("vslider", 1.5, 9, 1.5, 2.5)
            + ["click:%d,%d" % at("switch", 1.5, 2.5), "click:%d,%d" % at("switch", 1.5, 1),
               "click:%d,%d" % at("switch", 1.5, 4)]
            + ["down:%d,%d" % at("button", 2.5, 1.5), "up:%d,%d" % at("button", 2.5, 1.5),
               "click:%d,%d" % at("button", 4, 2)]
            + ["Level=0.25", "Level=0.5", "Level=-0.125", "click:%d,%d" % at("meter", 1.5, 6), "Level=0.0625"]
            + ["Value=1.23456", "Unit=\"dB\"", "Value=-0.5"]
            + ["click:%d,%d" % at("knob", 2.5, 7)]  # beside the controls: nothing changes
            + press("display", 4, 1.5, 4, -5))  # the display takes no mouse


def compare(rows, lines):
    names = [n for _, _, n, _ in OUTPUTS]
    problems = []
    if len(lines) != len(rows) * len(names):
        return [f"printed {len(lines)} lines for {len(rows)} prints of {len(names)} outputs"]
    for k, row in enumerate(rows):
        for j, name in enumerate(names):
            got_name, got = lines[k * len(names) + j]
            want = row[name]
            ok = got_name == name and (abs(got - want) < 1e-6 if isinstance(want, float) else got == want)
            if not ok:
                problems.append(f"print {k} {got_name}: got {got!r}, expected {want!r}")
    return problems


def check_picture_drop(tool, work):
    """A PNG dropped on the schematic of `wirebench edit --headless` becomes the toolbox's picture
    module holding the picture, sized as the editor fits a module to a picture (an eighth of its
    pixels in grid units, at most 64 by 43, plus the frame's 6 by 2); run alone, the module gives
    the picture on its Bitmap output and shows it on its panel."""
    from PIL import Image
    picture = os.path.join(work, "picture.png")
    w, h = 96, 40
    Image.new("RGB", (w, h), (200, 40, 30)).save(picture)
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    empty, saved = os.path.join(work, "empty.json"), os.path.join(work, "dropped.bin")
    with open(empty, "w") as f:
        json.dump({"type": 1, "label": "empty", "components": []}, f)
    wbrun.call([tool, "module", "build", empty, empty + ".bin"], check=True, capture_output=True)
    r = wbrun.call([tool, "edit", empty + ".bin", "--headless", "--step", "drop:80,80,%s" % picture, "--save", saved],
                   capture_output=True, text=True, env=env)
    if "drop: done" not in r.stdout:
        return [f"picture drop: {r.stdout}{r.stderr}"]
    tree = json.loads(wbrun.call([tool, "module", "dump", saved], capture_output=True, text=True).stdout)
    placed = tree.get("components", [])
    panels = [bytes.fromhex(c["data"]) for c in (placed[0].get("components", []) if placed else []) if c["type"] == 1191]
    outline = struct.unpack_from("<ff", panels[0], 8) if panels else None
    if len(placed) != 1 or placed[0].get("label") != "Bitmap" or outline != (w / 8 + 4, h / 8 + 2):
        return [f"picture drop: placed {[c.get('label') for c in placed]} with the panel outline {outline}"]
    module = os.path.join(work, "picture_module.json")
    with open(module, "w") as f:
        json.dump(placed[0], f)
    shown = os.path.join(work, "picture_panel.png")
    lines = wbrun.run(tool, module, [], ["--panel", shown])
    if lines != [("Bitmap", {"width": w, "height": h})]:
        return [f"picture drop: the module gives {lines}"]
    pixels = np.asarray(Image.open(shown).convert("RGBA"), dtype=float)
    red = (np.abs(pixels[..., 0] - 200) < 8) & (np.abs(pixels[..., 1] - 40) < 8) & (pixels[..., 3] > 250)
    if red.sum() < 0.9 * w * h:
        return [f"picture drop: the panel shows {int(red.sum())} pixels of the picture, expected {w * h}"]
    return []


def main():
    tool, work = sys.argv[1], sys.argv[2]
    png = sys.argv[3] if len(sys.argv) > 3 else os.path.join(work, "controls.png")
    modules = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(tool))), "Modules")
    problems, trees = check_files(modules)
    problems += check_toolbox(tool, modules, work)
    if not problems:
        problems += check_picture_drop(tool, work)
    if not problems:
        path = os.path.join(work, "controls.json")
        with open(path, "w") as f:
            json.dump(schematic(tool, work, trees), f)
        table = steps()
        wbrun.alone = True  # the controls' scripts run in this process alone
        lines = wbrun.run(tool, path, table, ["--panel", png])
        problems += compare(model(table), lines)
    for p in problems[:30]:
        print(p)
    if problems:
        return 1
    print("ok ready controls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
