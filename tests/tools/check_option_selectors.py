#!/usr/bin/env python3
"""Runs the option selectors through `wirebench run` and `wirebench module build|resave|dump` and
compares what they print and write with what python computes on its own: the index selector's
options (split, trimmed, sorted), its selection repair, selection by text and the triggers it
passes on; the settings selector's values from a saved pick; the option selectors' records after a
load and a save, read back with struct (sizes, the selected index or the sorted indexes, the
editor record); a damaged selection count refused with a clear error. Prints "ok CASE" per case,
or the differences, and exits 1 when any case differs.

    check_option_selectors.py TOOL WORK_DIR CASE...
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wbrun import Float32, check, io, module  # noqa: E402
from wbrun import main as run_cases  # noqa: E402

INDEX_SELECTOR, XSETTINGS, MIDI_IN_SELECTOR, MIDI_OUT_SELECTOR, STRING_EDIT = 408, 167, 144, 330, 88


def trig(n=0):
    return {"trigger": n}


def split_options(text):
    """The pieces between ",", "\\r\\n" and "\\n", trimmed of blanks; an empty piece only between
    two separators of the same kind."""
    options, pos, before = [], 0, None
    while True:
        found = [(text.find(sep, pos), sep) for sep in (",", "\r\n", "\n")]
        found = [(at, sep) for at, sep in found if at >= 0]
        at, sep = min(found) if found else (len(text), None)
        piece = text[pos:at]
        if piece:
            options.append(piece.strip(" \t"))
        elif before is not None and before == sep:
            options.append("")
        if sep is None:
            return options
        pos, before = at + len(sep), sep


class IndexModel:
    """The index selector's state as its rules give it."""

    def __init__(self, selected=-1):
        self.cached, self.options, self.selected = "", [], selected

    def update(self, items, sort, find, find_linked=True):
        remembered = self.selected
        changed = items != self.cached
        if changed:
            self.options = split_options(items)
            if sort:
                self.options.sort(key=lambda s: s.encode())
            self.cached = items
        n = len(self.options)
        if n == 0:
            self.selected = -1
        elif self.selected >= n or self.selected < 0:
            self.selected = 0
        if find_linked and find:
            here = 0 <= self.selected < n and self.options[self.selected] == find
            if not here and find in self.options:
                self.selected = self.options.index(find)
        return changed or self.selected != remembered

    def outputs(self):
        text = self.options[self.selected] if 0 <= self.selected < len(self.options) else ""
        return max(0, self.selected), text


def index_module(extra_components=(), extra_links=(), data=None):
    sel = {"type": INDEX_SELECTOR, "label": "sel", "x": 12, "y": 2}
    if data is not None:
        sel["data"] = data
    comps = [io("items", "String", 1, 2, "in"), io("sort", "Boolean", 1, 4, "in"), io("find", "String", 1, 6, "in"),
             sel, io("idx", "Int", 40, 2, "out"), io("item", "String", 40, 4, "out"), io("t", "Trigger", 40, 6, "out")]
    links = [((0, 0), (3, 0)), ((1, 0), (3, 1)), ((2, 0), (3, 2)), ((3, 0), (4, 0)), ((3, 1), (5, 0)),
             ((3, 0), (6, 0))]
    return module("index", comps + list(extra_components), links + list(extra_links))


def case_index(tool, work):
    """Options from the items text, sorted when sort is true as the text changes, the selection
    repaired and found by text; a step passes a trigger on only when something changed."""
    outs = ["idx", "item", "t"]
    model = IndexModel()
    vals = {"items": "", "sort": False, "find": ""}
    model.update("", False, "")
    idx, item = model.outputs()
    steps, expected = [], [{"idx": idx, "item": item, "t": trig()}]
    for step in ['items="b,a,c"', "sort=true", 'items="b,a,c,d"', 'find="c"', 'find="x"', "find!", 'items="x,,y"',
                 'find="y"', 'items=" p , q\\r\\n\\nr\\n"', 'items="q\\n\\nq"', "sort=false", 'items="z,y,x"',
                 'find=""', 'items=""', 'items="  "', 'items=", a,"']:
        name, _, value = step.partition("=")
        name = name.rstrip("!")
        if value:
            vals[name] = json.loads(value)
        fired = model.update(vals["items"], vals["sort"], vals["find"])
        idx, item = model.outputs()
        steps.append(step)
        expected.append({"idx": idx, "item": item, "t": trig(1 if fired else 0)})
    return check("index", tool, work, index_module(), outs, steps, expected)


def case_index_saved(tool, work):
    """A saved selection with its options from a text box inside the module: the pick comes back
    with the load, and a later text with fewer options repairs it to 0."""
    problems = []
    for saved, text in [(2, "a,b,c"), (5, "a,b"), (-1, "a,b"), (1, "")]:
        edit = {"type": STRING_EDIT, "label": "box", "x": 1, "y": 20,
                "data": [{"f32": 10}, {"u8": 0}, {"u8": 0}, {"str": text}]}
        data = [{"f32": 12}, {"f32": 9}, {"i32": saved}, {"u8": 0}, {"u8": 0}]
        comps = [io("sort", "Boolean", 1, 4, "in"), io("find", "String", 1, 6, "in"),
                 {"type": INDEX_SELECTOR, "label": "sel", "x": 12, "y": 2, "data": data}, edit,
                 io("idx", "Int", 40, 2, "out"), io("item", "String", 40, 4, "out")]
        links = [((3, 0), (2, 0)), ((0, 0), (2, 1)), ((1, 0), (2, 2)), ((2, 0), (4, 0)), ((2, 1), (5, 0))]
        model = IndexModel(saved)
        model.update(text, False, "")
        idx, item = model.outputs()
        problems += check(f"index_saved{saved}", tool, work, module("saved", comps, links), ["idx", "item"], [],
                          [{"idx": idx, "item": item}])
    return problems


def case_xsettings(tool, work):
    """A saved pick of the settings selector gives its value: 8 for the zoom, the sample rate, 0
    for the ASIO sizes (no ASIO layer here), 0 without a pick; nothing fires at the load."""
    problems = []
    for rate in (48000, 44100):
        for pick, value in [(0, 8), (1, rate), (2, 0), (5, 0), (-1, 0), (9, 0)]:
            comps = [{"type": XSETTINGS, "label": "x", "x": 10, "y": 2,
                      "data": [{"f32": 12}, {"f32": 8}, {"i32": pick}]},
                     io("v", "Float", 40, 2, "out"), io("t", "Trigger", 40, 4, "out")]
            schematic = module("xs", comps, [((0, 0), (1, 0)), ((0, 0), (2, 0))])
            problems += check(f"xsettings{rate}_{pick}", tool, work, schematic, ["v", "t"], [],
                              [{"v": Float32(value), "t": trig()}], extra=["--rate", str(rate)])
    return problems


def tool_run(tool, *args):
    return wbrun.call([tool, *args], capture_output=True, text=True)


def case_records(tool, work):
    """Records after a load and a save, read with struct: the width rounded (at least 6), the
    height kept, the single pick or the picks that could be claimed again (the MIDI input slot 0
    is the computer keyboard in the editing environment; slot 50 exists nowhere), and the index
    selector's editor record kept as read. Build, resave and dump each read the records in an
    engine of the editing environment: the MIDI input selector keeps its pick of the keyboard
    (slot 0) and drops slot 50; the MIDI output selector, with no output device to claim, keeps
    none, and the count of none stays."""
    layout = struct.pack("<i", 1) + struct.pack("<ffiiff", 1.5, 2.5, 30, 40, 5.0, 6.0) + bytes([1, 0, 1, 0, 1])
    layout += struct.pack("<ffff", 0.5, 0.25, 7.0, 8.0) + struct.pack("<ihh", 2, 3, -4)
    edit = {"type": STRING_EDIT, "label": "box", "x": 1, "y": 20,
            "data": [{"f32": 10}, {"u8": 0}, {"u8": 0}, {"str": "a,b,c"}]}
    comps = [
        {"type": INDEX_SELECTOR, "label": "sel", "x": 12, "y": 2,
         "data": "".join(f"{b:02x}" for b in struct.pack("<ffi", 13.4, 7.5, 1) + bytes([1, 1]) + layout)},
        edit,
        {"type": XSETTINGS, "label": "xs", "x": 12, "y": 30, "data": [{"f32": 3}, {"f32": 8}, {"i32": 4}]},
        {"type": MIDI_OUT_SELECTOR, "label": "out", "x": 40, "y": 2,
         "data": [{"f32": 20.5}, {"f32": 6}, {"i32": 2}, {"i32": 0}, {"i32": 50}]},
        {"type": MIDI_IN_SELECTOR, "label": "in", "x": 40, "y": 30,
         "data": [{"f32": 12}, {"f32": 8}, {"i32": 2}, {"i32": 0}, {"i32": 50}]},
    ]
    # The index selector's input 0 reads the text box, so that its pick survives the load.
    schematic_links = [((1, 0), (0, 0))]  # width 20.5 rounds half away from zero
    base = os.path.join(work, "records")
    with open(base + ".json", "w") as f:
        json.dump(module("records", comps, schematic_links), f)
    problems = []
    records, failed = wbrun.resaved_records(tool, base + ".json", base + ".bin", base + "2.bin")
    if failed:
        return [failed]
    want = {
        "sel": struct.pack("<ffi", 13.0, 7.5, 1) + bytes([1, 1]) + layout,
        "xs": struct.pack("<ffi", 6.0, 8.0, 4),
        "out": struct.pack("<ffi", 21.0, 6.0, 0),
        "in": struct.pack("<ffii", 12.0, 8.0, 1, 0),
    }
    for label, record in want.items():
        if records.get(label) != record:
            problems.append(f"{label}: record {records.get(label, b'').hex()} instead of {record.hex()}")
    # Decoded as well, field by field.
    w, h, picked = struct.unpack_from("<ffi", records.get("sel", bytes(12)))
    shown, has_editor, panels = struct.unpack_from("<BBi", records.get("sel", bytes(18)), 12)
    if (w, h, picked, shown, has_editor, panels) != (13.0, 7.5, 1, 1, 1, 1):
        problems.append(f"sel: width {w}, height {h}, pick {picked}, editor {shown} {has_editor}, panels {panels}")
    return problems


def case_damaged(tool, work):
    """A negative or oversize selection count is refused with a message naming it, not read (the
    build already loads the record)."""
    problems = []
    for count in (-1, 1 << 20):
        path = os.path.join(work, f"damaged{count}")
        comps = [{"type": MIDI_OUT_SELECTOR, "label": "out", "x": 4, "y": 2,
                  "data": [{"f32": 12}, {"f32": 8}, {"i32": count}]}]
        with open(path + ".json", "w") as f:
            json.dump(module("damaged", comps, []), f)
        r = tool_run(tool, "module", "build", path + ".json", path + ".bin")
        if r.returncode == 0 or "damaged option selection count" not in r.stdout + r.stderr:
            problems.append(f"count {count}: exit {r.returncode}, {r.stdout}{r.stderr}")
    return problems


CASES = {
    "index": case_index,
    "index_saved": case_index_saved,
    "xsettings": case_xsettings,
    "records": case_records,
    "damaged": case_damaged,
}

if __name__ == "__main__":
    run_cases(CASES)
