#!/usr/bin/env python3
"""The colour, font and pen editor modules (built-in modules 4001, 4005, 4006) and the control
modules they share with the others, in one wirebench process and one ruby process:
- each Ruby component's record: its size and layout values, flag 0, and its saved state, a
  Marshal dump read back by the system's Ruby (a stand-in Color class keeps the text of its
  _dump) and compared with the values the modules are made with;
- the "fixed" type flag of every module input and output, against the list of fixed pins;
- the editing pattern through `wirebench run` on each module wired to a front panel: the owner's
  value reaches the controls without firing the module output, and one user edit (a drag of the
  alpha knob one cell up, a colour picked in the swatch's dialog, a width or size typed, a dash
  style or a family picked, a check-list row clicked) fires it once with the value the rules
  give. The pen and font go in through the pen and font builders and come out through their
  attribute splitters. The swatch is drawn in the owner's colour;
- the alpha knob alone in a view below 1.25 cells sends alpha 255, in a larger one the colour's;
- the check list alone: a row is ticked by a value in other letters, which a click removes; a
  click on an unticked row adds its text;
- a colour component made a property in a saved file, opened by `wirebench edit --headless`:
  its module's property panel shows the swatch in its colour and the alpha knob.
Prints "ok editor modules" or the differences, and exits 1 on any.

    check_editor_modules.py TOOL WORK_DIR
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (one wirebench process per table)
from check_module_json import Reader  # noqa: E402  (the archive's layout)

PX = 8  # pixels per grid cell of `run --panel`
EMPTY, NONE = "", None


def colour(text):
    return {"color": text}


# The saved state of each Ruby component, by module and path of module labels:
# (size, layout value, [inputs, outputs, own state]).
LABEL = ((95, 44), 6, [[EMPTY, EMPTY], [NONE], NONE])
STATES = {
    (4000, "Edit Box"): ((97, 111), 11.125, [[EMPTY, EMPTY], ["wertwet"], NONE]),
    (4000, "Label"): LABEL,
    (4003, "Check Box"): ((80, 93), 11.75, [[EMPTY, False], [True], NONE]),
    (4004, "Edit Box"): ((97, 111), 7.25, [[EMPTY, 0, EMPTY], [2], NONE]),
    (4001, "Label"): LABEL,
    (4001, "Color"): ((79, 76), 7.125, [[EMPTY, colour("255:0:0:0")], [colour("255:128:255:128")], NONE]),
    (4001, "Alpha"): ((99, 112), 9, [[NONE, colour("255:0:0:0")], [colour("255:0:0:0"), False], [0.2, 20, 0.2, 20]]),
    (4005, "Label"): LABEL,
    (4005, "Selector/Select"): ((97, 111), 7.25, None),  # the font list: checked below
    (4005, "Edit Box"): ((97, 111), 11.125, [[EMPTY, "1.25"], ["1.25"], NONE]),
    (4005, "Check List"): ((109, 121), 11.75,
                           [[EMPTY, ["bold", "italic", "underline", "strike"], []], [[]], NONE]),
    (4006, "Label"): LABEL,
    (4006, "Selector/Select"): ((97, 111), 7.25,
                                [[EMPTY, 1, "solid\r\ndash\r\ndot\r\ndashdot\r\ndashdotdot\r\n"], [12], NONE]),
    (4006, "Edit Box"): ((97, 111), 11.125, [[EMPTY, "0.25"], ["1.65"], NONE]),
    (4006, "Color"): ((79, 76), 7.125, [[EMPTY, colour("160:64:0:0")], [colour("255:128:255:128")], NONE]),
    (4006, "Alpha"): ((99, 112), 9, [[NONE, colour("160:64:0:0")], [colour("160:64:0:0"), False], [0.2, 20, 0.2, 20]]),
}

# The slots of the fixed module inputs and outputs, by module and path.
LABEL_FIXED = {"Label": {1}}
COLOUR_FIXED = {"Color": {4}, "Color/Dialog": set(), "Alpha": {1, 3, 5}}
SELECTOR_FIXED = {"Selector": set(), "Selector/Select": {0, 1}}
FIXED = {
    4001: {"": {3}, **LABEL_FIXED, **COLOUR_FIXED},
    4005: {"": {0, 1, 2}, **LABEL_FIXED, **SELECTOR_FIXED, "Edit Box": set(), "Check List": {0, 1, 5},
           "dummy": {0, 1}},
    4006: {"": {0, 1, 2}, **LABEL_FIXED, **SELECTOR_FIXED, "Edit Box": set(), "dummy": {0, 1}, **COLOUR_FIXED},
}

RUBY_READER = r'''
require 'json'
class Color
  def self._load(text)
    { 'color' => text }
  end
end
def plain(v)
  case v
  when String then v.dup.force_encoding('Windows-1252').encode('UTF-8')
  when Array then v.map { |e| plain(e) }
  else v
  end
end
puts JSON.generate(STDIN.read.split.map { |hex| plain(Marshal.load([hex].pack('H*'))) })
'''


def ruby_record(hex_data):
    r = Reader(bytes.fromhex(hex_data))
    r.string()  # the script
    width, height, layout, second = r.take("ffff")
    flag = r.take("B")
    n, m = r.take("ii")
    for _ in range(n + m):
        r.take("H")
        r.string()
    length = r.take("i")
    state = r.data[r.at:r.at + length]
    r.at += length
    return {"size": (width, height), "layout": layout, "second": second, "flag": flag, "state": state.hex(),
            "lines": r.take("i")}


def walk(module, path, out):
    """(path of module labels, slot, component) of every component below the module."""
    for slot, c in enumerate(module["components"]):
        out.append((path, slot, c))
        if c["type"] == 1:
            walk(c, (path + "/" if path else "") + c["label"], out)
    return out


def dumped(tool, work, ident):
    blob = os.path.join(work, f"{ident}.bin")
    wbrun.call([tool, "module", "builtin", str(ident), blob], check=True, capture_output=True)
    r = wbrun.call([tool, "module", "dump", blob], check=True, capture_output=True, text=True)
    return json.loads(r.stdout)


def check_records(trees, problems):
    found, hexes = [], []
    for ident, tree in trees.items():
        for path, slot, c in walk(tree, "", []):
            if c["type"] == 1110:
                found.append(((ident, path), ruby_record(c["data"])))
                hexes.append(found[-1][1]["state"])
            if c["type"] in (138, 139) and ident in FIXED:
                fixed = bytes.fromhex(c["data"])[4] & 1
                if fixed != (slot in FIXED[ident].get(path, set())):
                    problems.append(f"{ident} {path or 'root'} slot {slot}: fixed flag {fixed}")
    states = json.loads(subprocess.run(["ruby", "-e", RUBY_READER], input=" ".join(hexes), capture_output=True,
                                       text=True, check=True).stdout)
    seen = set()
    for (key, record), state in zip(found, states):
        if key not in STATES:
            continue
        seen.add(key)
        size, layout, expected = STATES[key]
        got = (record["size"], record["layout"], record["second"], record["flag"], record["lines"])
        if got != (size, layout, 0.5, 0, 0):
            problems.append(f"{key}: record {got}")
        if key == (4005, "Selector/Select"):  # a short list of families with "Arial" at the saved index
            families = state[0][2].split("\r\n")
            if state[0][:2] != [EMPTY, 12] or state[1] != [12] or families[12] != "Arial" or families[-1] != "":
                problems.append(f"{key}: state {state}")
        elif state != expected:
            problems.append(f"{key}: state {state}, expected {expected}")
    for key in sorted(set(STATES) - seen):
        problems.append(f"{key}: no Ruby component")


PANEL_RECORD = [{"f32": 0}, {"f32": 0}, {"f32": 30}, {"f32": 12}, {"u8": 16}, {"f32": 0}, {"f32": 0}, {"f32": 26},
                {"f32": 12}, {"u8": 7}, {"f32": 0}, {"f32": 0}, {"f32": 26}, {"f32": 12}, {"u8": 1}]


def wired(tree, builder, splitter, inputs, outputs):
    """The editor module under a front panel whose view reaches its "Properties" input, its label
    and value inputs fed by the run's inputs (through a builder kind for a composite value) and its
    output read (through a splitter kind) and counted as triggers."""
    tree = dict(tree, x=30, y=10)
    comps = [{"type": 1191, "x": 2, "y": 2, "data": PANEL_RECORD},
             {"type": 401, "label": "Properties", "x": 10, "y": 2, "inputs": [{"type": 7, "name": ""}]},
             tree, {"type": 138, "label": "Label", "x": 2, "y": 8, "outputs": [{"type": 1, "name": ""}]}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [3, 0], "to": [2, 0]}]
    value = 2
    if builder:
        comps.append({"type": builder, "x": 20, "y": 14})
        links.append({"from": [4, 0], "to": [2, 1]})
        value = 4
    for n, (name, kind) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 2, "y": 12 + 3 * n, "outputs": [{"type": kind, "name": ""}]})
        links.append({"from": [len(comps) - 1, 0], "to": [value, n] if builder else [2, 1]})
    source = 2
    if splitter:
        comps.append({"type": splitter, "x": 50, "y": 14})
        links.append({"from": [2, 0], "to": [len(comps) - 1, 0]})
        source = len(comps) - 1
    for n, (name, kind) in enumerate(outputs):
        comps.append({"type": 139, "label": name, "x": 70, "y": 12 + 3 * n, "inputs": [{"type": kind, "name": ""}]})
        links.append({"from": [source, n], "to": [len(comps) - 1, 0]})
    comps.append({"type": 139, "label": "Fired", "x": 70, "y": 40, "inputs": [{"type": 9, "name": ""}]})
    links.append({"from": [2, 0], "to": [len(comps) - 1, 0], "forced": True})
    return {"type": 1, "label": "editor", "width": 30, "height": 20, "zoom": 8, "panelMode": 254,
            "components": comps, "links": links}


def control(tree, inputs, outputs):
    """A control module under a front panel that hands it the view, the run's inputs at its other
    inputs and its outputs read."""
    comps = [{"type": 1191, "x": 2, "y": 2, "data": PANEL_RECORD}, dict(tree, x=30, y=10)]
    links = [{"from": [0, 0], "to": [1, 0]}]
    for n, (name, kind) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 2, "y": 12 + 3 * n, "outputs": [{"type": kind, "name": ""}]})
        links.append({"from": [len(comps) - 1, 0], "to": [1, n + 1]})
    for n, (name, kind) in enumerate(outputs):
        comps.append({"type": 139, "label": name, "x": 70, "y": 12 + 3 * n, "inputs": [{"type": kind, "name": ""}]})
        links.append({"from": [1, n], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "control", "width": 30, "height": 20, "zoom": 8, "panelMode": 254,
            "components": comps, "links": links}


def check_check_list(tool, work, trees, problems):
    """A row whose text is among the values in other letters is ticked, and a click on it removes
    that value; a click on an unticked row adds its text."""
    tree = next(c for _, _, c in walk(trees[4005], "", []) if c.get("label") == "Check List")
    path = os.path.join(work, "check_list.json")
    with open(path, "w") as f:
        json.dump(control(tree, [("Items", 33), ("Values", 33)], [("Out", 33)]), f)
    row = [f"{int(9.5 * PX)},{int((4 + 7 * (k + 0.5) / 3) * PX)}" for k in range(3)]
    args = [tool, "run", path, "--ruby-timeout", "5000", "--step", 'Items=["bold", "italic", "strike"]',
            "--step", 'Values=["BOLD", "strike"]', "--step", "wait:20", "--step", f"click:{row[0]}", "--step", "wait:20",
            "--step", 'Values=["BOLD", "strike"]', "--step", "wait:20", "--step", f"click:{row[1]}", "--step", "wait:20"]
    r = wbrun.call(args, capture_output=True, text=True)
    outs = [row["Out"] for row in printed(r.stdout)] if r.returncode == 0 else r.stderr
    if r.returncode != 0 or outs[4] != ["strike"] or outs[-1] != ["BOLD", "strike", "italic"]:
        problems.append(f"check list: {outs}")


# A module's property-panel chain as the product writes it: the panel record, then the output's
# record with the path of its partner, the "Properties" input (slot 2 of the colour editor) of
# the editor module reached through the property component (slot 0).
COLOUR_PROPERTY_CHAIN = "00000000000000000000a04100000041000f01070000000101000000020000000200000000000000"


def check_colour_property(tool, work, problems):
    """A colour component made a property, in a saved file opened by `wirebench edit --headless`:
    its module's property panel shows the swatch in the colour and the knob's white disc (at zoom
    16 a 2-cell square less its insets: about 28 x 28 pixels each)."""
    record = bytes([1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0])  # property, editor, empty layout, ARGB
    inner = {"type": 1, "label": "", "x": 4, "y": 2, "panelMode": 1, "openShift": [0, 0],
             "propertyChain": COLOUR_PROPERTY_CHAIN,
             "components": [{"type": 403, "label": "Colour", "x": 2, "y": 12, "inputs": [],
                             "outputs": [{"type": 13, "name": ""}], "data": record.hex()}], "links": []}
    source, built, shot = (os.path.join(work, n) for n in ("colour.json", "colour.bin", "colour.png"))
    with open(source, "w") as f:
        json.dump({"type": 1, "label": "", "components": [inner], "links": []}, f)
    for args in ([tool, "module", "build", source, built], [tool, "edit", built, "--headless", "--fit", "--screenshot", shot]):
        r = wbrun.call(args, capture_output=True, text=True)
        if r.returncode != 0:
            problems.append(f"colour property: {r.stderr.strip()}")
            return
    from PIL import Image
    im = Image.open(shot).convert("RGB")
    pixels = list(im.getdata())
    red = sum(1 for p in pixels if p[0] > 200 and p[1] < 60 and p[2] < 60)
    white = sum(1 for p in pixels if p == (255, 255, 255))
    if red < 500 or white < 400:
        problems.append(f"colour property: {red} red and {white} white pixels on the panel")


def check_small_knob(tool, work, trees, problems):
    """An alpha knob whose view is smaller than 1.25 cells sends the colour with alpha 255; in a
    view of 2 cells it sends the colour's own alpha."""
    alpha = next(c for _, _, c in walk(trees[4001], "", []) if c.get("label") == "Alpha")
    outs = []
    for cells in (1, 2):
        tree = json.loads(json.dumps(alpha))
        panel = next(c for c in tree["components"] if c["type"] == 1191)
        panel["data"] = [{"f32": 0}, {"f32": 0}, {"f32": 6}, {"f32": 6}, {"u8": 16}, {"f32": 0}, {"f32": 0},
                         {"f32": cells}, {"f32": cells}, {"u8": 7}, {"f32": 1}, {"f32": 1}, {"f32": cells},
                         {"f32": cells}, {"u8": 1}]
        path = os.path.join(work, f"knob{cells}.json")
        with open(path, "w") as f:
            json.dump(control(tree, [("Colour", 13)], [("Out", 13)]), f)
        r = wbrun.call([tool, "run", path, "--step", "Colour=%d" % RED_HALF, "--step", "wait:20"],
                       capture_output=True, text=True)
        outs.append(printed(r.stdout)[-1].get("Out") if r.returncode == 0 else r.stderr)
    if outs != [0xFFFF0000, RED_HALF]:
        problems.append(f"alpha knob in views of 1 and 2 cells sent {outs}")


def centre(x, y, w, h):
    """The pixel at the middle of a control's content (cells: panel position and content size)."""
    return f"{int((x + w / 2) * PX)},{int((y + h / 2) * PX)}"


def knob_alpha(owner_alpha, cells_up):
    value = min(max(owner_alpha / 255 + cells_up / 15, 0.0), 1.0)
    return int(value * 255 + 1e-9)


RED_HALF = 0x80FF0000
PEN_IN = [("Colour", 13), ("Width", 2), ("Dash", 1)]
FONT_IN = [("Family", 1), ("Size", 2), ("Style", 1)]
PEN_OWNER = ["Colour=%d" % RED_HALF, "Width=0.5", 'Dash="dot"']
FONT_OWNER = ['Family="Tahoma"', "Size=2", 'Style="bold italic"']
KNOB = centre(11, 0, 2, 2)
KNOB_UP = f"{KNOB.split(',')[0]},{int(KNOB.split(',')[1]) - PX}"
SWATCH = centre(9, 0, 2, 2)


def type_into(at, text):
    return [f"click:{at}", "wait:20", f"type:{text}", "key:Return", "wait:20"]


# (name, module, builder, splitter, inputs, outputs, owner steps, edit steps, answers, expected outputs)
CASES = [
    ("alpha knob", 4001, None, None, [("Value", 13)], [("Out", 13)], ["Value=%d" % RED_HALF],
     [f"down:{KNOB}", "wait:20", f"move:{KNOB_UP}", "wait:20", f"up:{KNOB_UP}", "wait:20"], [],
     {"Out": knob_alpha(0x80, 1) << 24 | 0xFF0000}),
    ("colour dialog", 4001, None, None, [("Value", 13)], [("Out", 13)], ["Value=%d" % RED_HALF],
     [f"click:{SWATCH}", "wait:20", "wait:20"], ["#00FF00"], {"Out": 0x8000FF00}),
    ("pen width", 4006, 214, 382, PEN_IN, PEN_IN, PEN_OWNER, type_into(centre(13, 0, 5, 2), "2"), [],
     {"Colour": RED_HALF, "Width": 2, "Dash": "dot"}),
    ("pen dash style", 4006, 214, 382, PEN_IN, PEN_IN, PEN_OWNER, [f"click:{centre(9, 2, 9, 2)}", "wait:20"],
     ["dashdot"], {"Colour": RED_HALF, "Width": 0.5, "Dash": "dashdot"}),
    ("font size", 4005, 215, 381, FONT_IN, FONT_IN, FONT_OWNER, type_into(centre(9, 2, 5, 2), "3.5"), [],
     {"Family": "Tahoma", "Size": 3.5, "Style": "bold, italic"}),
    ("font style", 4005, 215, 381, FONT_IN, FONT_IN, FONT_OWNER,  # the third of four rows of 7 cells
     [f"click:{int(9.5 * PX)},{int((4 + 7 * 2.5 / 4) * PX)}", "wait:20"], [],
     {"Family": "Tahoma", "Size": 2, "Style": "bold, italic, underline"}),
    ("font family", 4005, 215, 381, FONT_IN, FONT_IN, FONT_OWNER, [f"click:{centre(9, 0, 9, 2)}", "wait:20"],
     ["Liberation Sans"], {"Family": "Liberation Sans", "Size": 2, "Style": "bold, italic"}),
]


def printed(text):
    """The values printed after each step, as dicts."""
    rows, row = [], {}
    for line in text.splitlines():
        if " = " not in line or line.startswith("!"):
            continue
        name, value = line.split(" = ", 1)
        if name in row:
            rows.append(row)
            row = {}
        row[name] = json.loads(value)
    return rows + [row]


def check_editing(tool, work, trees, problems):
    for name, ident, builder, splitter, inputs, outputs, owner, edit, answers, expected in CASES:
        path = os.path.join(work, name.replace(" ", "_") + ".json")
        with open(path, "w") as f:
            json.dump(wired(trees[ident], builder, splitter, inputs, outputs), f)
        steps = ['Label="Value"'] + owner + ["wait:20"] + edit
        args = [tool, "run", path, "--ruby-timeout", "5000"]
        for step in steps:
            args += ["--step", step]
        for answer in answers:
            args += ["--answer", answer]
        picture = os.path.join(work, name.replace(" ", "_") + ".png")
        args += ["--panel", picture, "--panel-size", "200x100"]
        r = wbrun.call(args, capture_output=True, text=True)
        if r.returncode != 0:
            problems.append(f"{name}: {r.stderr.strip()}")
            continue
        rows = printed(r.stdout)
        owner_rows = rows[:2 + len(owner)]
        fired_by_owner = sum(row["Fired"]["trigger"] for row in owner_rows)
        fired_by_edit = sum(row["Fired"]["trigger"] for row in rows[2 + len(owner):])
        last = {k: v for k, v in rows[-1].items() if k != "Fired"}
        if fired_by_owner != 0 or fired_by_edit != 1 or last != expected:
            problems.append(f"{name}: owner fired {fired_by_owner}, edit fired {fired_by_edit}, outputs {last}, "
                            f"expected {expected}")
        if name == "colour dialog":
            if '? dialog colour colour="#FF0000"' not in r.stdout:
                problems.append(f"{name}: the dialog did not open on the owner's colour: {r.stdout}")
        if name == "alpha knob":  # the swatch over its checkerboard shows the owner's red at half alpha
            from PIL import Image
            x, y = (int(v) for v in SWATCH.split(","))
            pixel = Image.open(picture).convert("RGBA").getpixel((x, y))
            if not (pixel[0] > 200 and pixel[1] < 140 and pixel[1] == pixel[2]):
                problems.append(f"{name}: swatch pixel {pixel}")


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    tool, work = argv
    trees = {ident: dumped(tool, work, ident) for ident in (4000, 4001, 4003, 4004, 4005, 4006)}
    problems = []
    check_records(trees, problems)
    check_editing(tool, work, trees, problems)
    check_check_list(tool, work, trees, problems)
    check_small_knob(tool, work, trees, problems)
    check_colour_property(tool, work, problems)
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print("ok editor modules")


if __name__ == "__main__":
    main(sys.argv[1:])
