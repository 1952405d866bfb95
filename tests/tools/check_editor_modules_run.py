#!/usr/bin/env python3
"""The property editors' built-in modules on a front panel, through `wirebench run` panel steps,
in one batch of wirebench commands.

    check_editor_modules_run.py TOOL [WORK_DIR] [CASE...]

Each case places one built-in module (`module builtin ID`, read back with `module dump`) in a top
module whose front panel (1191, at the panel's view origin) feeds a wireless output "Properties",
so that the module's "Properties" input shows its controls on that panel as on a property panel.
The top module's inputs "label" and "value" (and more where a case names them) feed the module's inputs 0 (the owner's label) and 1
(the owner's value), its outputs "out" (the module's output 0) and "fired" (the triggers of that
output, counted since the last print) read what the module sends the owner.

The editing pattern: a value from the owner updates the controls without firing the output; a
user edit on the panel fires it once with the new value. The controls lie where the modules put
their panels: a control at panel cell (9, 0) spans pixels 72 .. 72 + 8 w at 8 pixels per cell
(its content, w cells wide, inset by one cell of frame on the left and top).

The push button, string format and bitmap editors (4002, 4007, 4008): their Ruby records (size, layout values, saved
state read back by the system's Ruby) and the fixed flags of their module pins, against the
values they are made with; the string format goes in through its builder (216) and comes out
through its splitter (383): the owner's format reaches the lists, a pick of "center" in the
vertical list fires the output once with the owner's flags and alignment. The bitmap editor: the
owner's red bitmap shows in the preview; "Load" (the file dialog answered with a blue bitmap)
fires the output once with that bitmap, which the preview then shows; "Clear" fires it once with
no bitmap, and the preview shows nothing, the bitmap file component having changed last.
"""
import json
import os
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
import check_editor_modules as modules  # noqa: E402  (the records' reader, the wiring through builders)

PANEL = {"type": 1191, "x": 1, "y": 1,
         "data": [{"f32": 0}, {"f32": 0}, {"f32": 30}, {"f32": 20}, {"u8": 0}, {"u8": 0},
                  {"f32": 1}, {"f32": 1}, {"f32": 28}, {"f32": 18}, {"u8": 1}]}


def editor_schematic(tool, work, module_id, inputs, out_type):
    blob, dump = (os.path.join(work, "builtin%d.%s" % (module_id, e)) for e in ("bin", "json"))
    r = wbrun.call([tool, "module", "builtin", str(module_id), blob], capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("module builtin %d: %s" % (module_id, r.stderr.strip()))
    r = wbrun.call([tool, "module", "dump", blob], capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("module dump: " + r.stderr.strip())
    editor = dict(json.loads(r.stdout), x=20, y=4)
    comps = [PANEL, {"type": 401, "label": "Properties", "x": 6, "y": 1, "inputs": [{"type": 7, "name": ""}]}, editor,
             wbrun.io("label", "String", 1, 10, "in"),
             {"type": 139, "label": "out", "x": 40, "y": 4, "inputs": [{"type": out_type, "name": ""}]},
             {"type": 139, "label": "fired", "x": 40, "y": 8, "inputs": [{"type": 9, "name": ""}]}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [3, 0], "to": [2, 0]},
             {"from": [2, 0], "to": [4, 0]}, {"from": [2, 0], "to": [5, 0]}]
    for k, (name, value_type, editor_input) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 1, "y": 14 + 4 * k, "outputs": [{"type": value_type, "name": ""}]})
        links.append({"from": [len(comps) - 1, 0], "to": [2, editor_input]})
    return {"type": 1, "label": "editor %d" % module_id, "components": comps, "links": links}


def case(module_id, value_type, out_type, steps, expected, extra=(), more_inputs=()):
    """value_type: the connector type of the module's input 1, fed by "value" (None: no input 1);
    more_inputs: further (NAME, TYPE, MODULE INPUT)."""
    def run(tool, work):
        inputs = ([("value", value_type, 1)] if value_type is not None else []) + list(more_inputs)
        schematic = editor_schematic(tool, work, module_id, inputs, out_type)
        path = os.path.join(work, "editor%d.json" % module_id)
        with open(path, "w") as f:
            json.dump(schematic, f)
        cmd = [tool, "run", path] + [a for step in steps for a in ("--step", step)] + list(extra)
        r = wbrun.call(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            return ["run: " + r.stdout + r.stderr]
        # The lines of the dialogs answered ("? dialog ...") are not outputs.
        got = wbrun.parse_run("\n".join(line for line in r.stdout.splitlines() if not line.startswith("? ")))
        want = [(name, block[name]) for block in expected for name in ("out", "fired")]
        if len(got) != len(want):
            return ["printed %r, expected %r" % (got, want)]
        return ["print %d %s: got %r, expected %r" % (k // 2, n, g, e)
                for k, ((n, g), (_, e)) in enumerate(zip(got, want)) if not wbrun.same(e, g)]
    return run


def t(n):
    return {"trigger": n}


LABEL = ((95, 44), 6, [["", ""], [None], None])
SELECT = (97, 111), 7.25
# The saved state of each Ruby component by module and path (sub-modules by label, unlabelled ones
# by slot), in contents order where a path repeats: (size, layout value, [inputs, outputs, own]).
STATES = {
    (4002, "Button"): [((84, 96), 6, [["", ""], [None], None])],
    (4007, "Label"): [LABEL],
    (4007, "Selector/Select"): [SELECT + ([["", 0, "left\r\ncenter\r\nright\r\n"], [0], None],),
                                SELECT + ([["", 2, "top\r\ncenter\r\nbottom\r\n"], [2], None],)],
    (4007, "Check List"): [((109, 121), 11.75, [["", ["righttoleft", "vertical", "nowrap"], ["1024"]], [["1024"]], None])],
    (4008, "Label"): [LABEL],
    (4008, "Preview"): [((85, 56), 5.75, [[None, None], [None], 0.5])],
    (4008, "#9"): [((85, 109), 6, [["", "Load"], [None], None])],
    (4008, "#10"): [((85, 109), 6, [["", "Clear"], [None], None])],
    (4008, "#11"): [((85, 109), 6, [["", "Paste"], [None], None])],
}
# The slots of the fixed module inputs and outputs, by module and path.
FIXED = {
    4002: {},
    4007: {"": {0, 1, 2}, "Label": {1}, "Selector": set(), "Selector/Select": {0, 1}, "Check List": {0, 1, 5},
           "dummy": {0, 1}},
    4008: {"": {0, 1, 2}, "Label": {1}, "Preview": set(), "#9": set(), "#10": set(), "#11": set(),
           "Last Switch": {0, 1, 2}},
}


def walk(module, path, out):
    """(path, slot, component) of every component below the module."""
    for slot, c in enumerate(module["components"]):
        out.append((path, slot, c))
        if c["type"] == 1:
            name = c["label"] or "#%d" % slot
            walk(c, (path + "/" if path else "") + name, out)
    return out


def check_records(tool, work):
    problems, found, hexes = [], [], []
    for ident in (4002, 4007, 4008):
        for path, slot, c in walk(modules.dumped(tool, work, ident), "", []):
            if c["type"] == 1110:
                found.append(((ident, path), modules.ruby_record(c["data"])))
                hexes.append(found[-1][1]["state"])
            if c["type"] in (138, 139):
                fixed = bytes.fromhex(c["data"])[4] & 1
                if fixed != (slot in FIXED[ident].get(path, set())):
                    problems.append("%d %s slot %d: fixed flag %d" % (ident, path or "root", slot, fixed))
    states = json.loads(subprocess.run(["ruby", "-e", modules.RUBY_READER], input=" ".join(hexes), capture_output=True,
                                       text=True, check=True).stdout)
    got = {}
    for (key, record), state in zip(found, states):
        got.setdefault(key, []).append(
            (record["size"], record["layout"], state) if (record["second"], record["flag"], record["lines"]) == (0.5, 0, 0)
            else record)
    for key, expected in STATES.items():
        if got.get(key) != expected:
            problems.append("%s: %r, expected %r" % (key, got.get(key), expected))
    return problems


# The links of the string format editor (4007) whose output order or input order is not 0, by
# their ends ((slot, output), (slot, input)): every other link of it stores 0 and 0.
ORDERS_4007 = {((5, 0), (7, 0)): (1, 0), ((6, 0), (10, 1)): (1, 0), ((12, 0), (7, 0)): (1, 1),
               ((13, 0), (10, 2)): (1, 0), ((21, 0), (10, 0)): (1, 0), ((3, 0), (15, 0)): (1, 0),
               ((19, 0), (7, 0)): (1, 2), ((3, 0), (12, 0)): (2, 0), ((3, 0), (4, 0)): (3, 0)}


def link_orders(module):
    """(from, to, (output order, input order)) of each link of a module in its JSON form, where a
    link without "order" takes the count of the links before it at the same end."""
    out = []
    for link in module.get("links", []):
        ends = (tuple(link["from"]), tuple(link["to"]))
        implied = (sum(1 for f, _, _ in out if f == ends[0]), sum(1 for _, t, _ in out if t == ends[1]))
        out.append(ends + (tuple(link.get("order", implied)),))
    return out


def pins(component):
    return [(p["type"], p["name"]) for p in component["inputs"]], [(p["type"], p["name"]) for p in component["outputs"]]


def ruby_pin_names(hex_data):
    """The pins that a Ruby component's record stores: (type, name) of its inputs and outputs."""
    r = modules.Reader(bytes.fromhex(hex_data))
    r.string()
    r.take("ffff")
    r.take("B")
    n, m = r.take("ii")
    stored = [(r.take("H"), r.string()) for _ in range(n + m)]
    return stored[:n], stored[n:]


def side_by_side(dumped, source, at):
    """(where, module of the dump, the same module of the source) of the module and every
    sub-module below it."""
    yield at, dumped, source
    for slot, (c, own) in enumerate(zip(dumped.get("components", []), source.get("components", []))):
        if c["type"] == 1:
            yield from side_by_side(c, own, "%s/%d %s" % (at, slot, c["label"]))


def check_dumps(tool, work):
    """The nine built-in modules as the build makes them from their sources (resources/modules/,
    as `module build` does): each Ruby component stores and dumps the pin names of its source (an
    unnamed pin stays unnamed, not its help text), and every link keeps its orders, 4007's as
    pinned above."""
    problems = []
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for ident in range(4000, 4009):
        expanded = os.path.join(work, "source%d.json" % ident)
        subprocess.run([sys.executable, os.path.join(root, "scripts", "gen-builtin-modules.py"), "expand",
                        os.path.join(root, "resources", "modules", "%d.json" % ident), expanded], check=True)
        with open(expanded) as f:
            source = json.load(f)
        tree = modules.dumped(tool, work, ident)
        for at, dumped_module, source_module in side_by_side(tree, source, str(ident)):
            if link_orders(dumped_module) != link_orders(source_module):
                problems.append("%s: links %r, source %r" % (at, link_orders(dumped_module), link_orders(source_module)))
            if len(dumped_module.get("components", [])) != len(source_module.get("components", [])):
                problems.append("%s: %d components, source %d" % (at, len(dumped_module.get("components", [])),
                                                                  len(source_module.get("components", []))))
            for slot, (c, own) in enumerate(zip(dumped_module.get("components", []), source_module.get("components", []))):
                if c["type"] != 1110:
                    continue
                if pins(c) != pins(own):
                    problems.append("%s slot %d: dumped pins %r, source %r" % (at, slot, pins(c), pins(own)))
                stored = ruby_pin_names(c["data"])
                if stored != pins(own):
                    problems.append("%s slot %d: stored pins %r, source %r" % (at, slot, stored, pins(own)))
        if ident == 4007:
            for f, t, orders in link_orders(tree):
                if orders != ORDERS_4007.get((f, t), (0, 0)):
                    problems.append("4007 link %r -> %r: orders %r" % (f, t, orders))
    return problems


# The owner's panel, tall enough for the bitmap editor's controls (20 cells, no frame).
TALL_PANEL = [{"f32": 0}, {"f32": 0}, {"f32": 30}, {"f32": 20}, {"u8": 16}, {"f32": 0}, {"f32": 0}, {"f32": 26},
              {"f32": 20}, {"u8": 7}, {"f32": 0}, {"f32": 0}, {"f32": 26}, {"f32": 20}, {"u8": 1}]


def run_wired(tool, work, name, ident, builder, splitter, inputs, outputs, steps, answers=(), picture=None):
    schematic = modules.wired(modules.dumped(tool, work, ident), builder, splitter, inputs, outputs)
    schematic["components"][0]["data"] = TALL_PANEL
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(schematic, f)
    args = [tool, "run", path, "--ruby-timeout", "5000"] + [a for step in steps for a in ("--step", step)]
    args += [a for answer in answers for a in ("--answer", answer)]
    if picture:
        args += ["--panel", picture, "--panel-size", "208x160"]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("%s: %s" % (name, r.stderr.strip()))
    return modules.printed(r.stdout)


def fired(rows):
    return [row["Fired"]["trigger"] for row in rows]


def check_string_format(tool, work):
    parts = [("Flags", 1), ("Align", 1), ("LineAlign", 1)]
    owner = ['Label="Value"', 'Flags="nowrap"', 'Align="right"', 'LineAlign="top"', "wait:20"]
    rows = run_wired(tool, work, "stringformat", 4007, 216, 383, parts, parts,
                     owner + ["click:%s" % modules.centre(9, 2, 9, 2), "wait:20"], ["center"])
    last = {k: v for k, v in rows[-1].items() if k != "Fired"}
    if fired(rows) != [0] * (1 + len(owner)) + [1, 0] or last != {"Flags": "nowrap", "Align": "right", "LineAlign": "center"}:
        return ["fired %r, outputs %r" % (fired(rows), last)]
    return []


def colours(picture, x, y, w, h):
    """How many red and blue pixels the picture has in the cells (x, y, w, h)."""
    im = Image.open(picture).convert("RGBA")
    px = [im.getpixel((i, j)) for j in range(y * 8, (y + h) * 8) for i in range(x * 8, (x + w) * 8)]
    return (sum(1 for p in px if p[0] > 200 and p[1] < 60 and p[2] < 60 and p[3] > 200),
            sum(1 for p in px if p[2] > 200 and p[0] < 60 and p[1] < 60 and p[3] > 200))


def check_bitmap(tool, work):
    red, blue = os.path.join(work, "red.png"), os.path.join(work, "blue.png")
    Image.new("RGB", (16, 16), (255, 0, 0)).save(red)
    Image.new("RGB", (24, 8), (0, 0, 255)).save(blue)
    owner = ['Label="Value"', 'Value="%s"' % red, "wait:20"]
    problems = []
    for name, button, answers, out, shown in (
            ("owner", None, [], None, "red"),
            ("load", modules.centre(9, 8, 4, 2), [blue], {"width": 24, "height": 8}, "blue"),
            ("clear", modules.centre(9, 10, 9, 2), [], None, None)):
        picture = os.path.join(work, "bitmap_%s.png" % name)
        edit = ["click:%s" % button, "wait:20"] if button else []
        rows = run_wired(tool, work, "bitmap_" + name, 4008, None, None, [("Value", 16)], [("Out", 16)], owner + edit,
                         answers, picture)
        want = [0] * (1 + len(owner)) + ([1, 0] if button else [])
        in_preview = colours(picture, 9, 0, 9, 8)
        seen = "red" if in_preview[0] > 100 else "blue" if in_preview[1] > 100 else None
        if fired(rows) != want or rows[-1]["Out"] != out or seen != shown or min(in_preview) > 0:
            problems.append("%s: fired %r, out %r, preview red and blue %r" % (name, fired(rows), rows[-1]["Out"], in_preview))
    return problems


CASES = {
    # The push button: its label is the owner's; a press fires the output once, the release not.
    "pushbutton": case(4002, None, 9, ['label="Go"', "down:100,8", "up:100,8"],
                       [{"out": t(0), "fired": t(0)}, {"out": t(0), "fired": t(0)},
                        {"out": t(1), "fired": t(1)}, {"out": t(0), "fired": t(0)}]),
    # The edit field: the owner's text reaches the box, not the output (which reads what the box
    # last sent: the saved "wertwet" until an edit); a press opens the edit, the typed text and
    # Return go out once.
    "editcontrol": case(4000, 1, 1, ['value="abc"', "click:100,8", "type:xyz", "key:Return"],
                        [{"out": "wertwet", "fired": t(0)}, {"out": "wertwet", "fired": t(0)},
                         {"out": "wertwet", "fired": t(0)}, {"out": "wertwet", "fired": t(0)},
                         {"out": "xyz", "fired": t(1)}]),
    # The check box: the owner's false reaches the box (the output reads the saved true until a
    # press); a press sends its negation once, and the box then shows what it sent, so the next
    # press sends false.
    "checkbox": case(4003, 15, 15, ["value=false", "click:80,8", "click:80,8"],
                     [{"out": True, "fired": t(0)}, {"out": True, "fired": t(0)}, {"out": True, "fired": t(1)},
                      {"out": False, "fired": t(1)}]),
    # The drop list: the owner's list and index reach it (the output reads the saved 2 until a
    # pick); a pick (answered "c") sends its index.
    "droplist": case(4004, 3, 3, ['list="a,b,c"', "value=1", "click:100,8"],
                     [{"out": 2, "fired": t(0)}, {"out": 2, "fired": t(0)}, {"out": 2, "fired": t(0)},
                      {"out": 2, "fired": t(1)}], extra=["--answer", "c"], more_inputs=[("list", 1, 3)]),
    "records": check_records,
    "stringformat": check_string_format,
    "bitmap": check_bitmap,
    "dumps": check_dumps,
}

if __name__ == "__main__":
    wbrun.main(CASES)
