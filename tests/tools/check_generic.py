#!/usr/bin/env python3
"""Runs the generic typed components with `wirebench run` and compares every printed line with
what python computes from the components' rules on its own: comparisons (exact, float32, texts in
byte order, false before true, lists element by element with equal counts), change detection (a
trigger passes when the value differs from the one held), the selector, the last-input latch and
the length. Each schematic runs as JSON and again as the blob `module build` writes (a save and a
load), and the pins' types are checked in the dump of that blob. Prints "ok CASE" per case, or the
differences, and exits 1 when any case differs.

    check_generic.py TOOL WORK_DIR CASE...

Cases: compare, compare-trigger, changed, changed-record, select, lswitch, length, older-ids, and the
arrays: array-store, array-fixed, array-lists (queue and stack), array-access (get, section,
rotation), array-history, array-loop, array-extremes, array-append, array-column (builder and splitter); and the maths members: maths3 (two
operands) and maths2 (one operand, at the run's sample rate of 48000); edit (the value boxes) and
edit-formats (a String box read as string formats, also through a latch and a sample and hold, and
as colours; a record with a property editor's layout; boxes retyped by the user's choice of a pin
type).
"""
import copy
import json
import math
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wbrun import run  # noqa: E402

import numpy as np

np.seterr(all="ignore")
import warnings  # noqa: E402

warnings.simplefilter("ignore", RuntimeWarning)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_run import windows_exponent  # noqa: E402

TYPES = {"String": 1, "Float": 2, "Int": 3, "Area": 8, "Trigger": 9, "Colour": 13, "Boolean": 15, "StringFormat": 18,
         "FloatArray": 23,
         "IntArray": 24, "PointArray": 29, "StringArray": 33, "Point": 52, "Template": 20}
OPS = {"eq": (1048, 622), "lt": (1049, 623), "lte": (1050, 624), "gt": (1051, 625), "gte": (1052, 626)}
NO_COLOUR = 0xFF000000


def f32(x):
    """The float32 nearest to x (infinity beyond the largest float)."""
    return float(np.float32(x))


def norm(kind, v):
    """A value as the model holds it: floats as float32, points and areas as float32 lists."""
    if kind == "Float":
        return f32(v)
    if kind in ("Point", "Area"):
        return [f32(x) for x in v]
    if kind == "FloatArray":
        return [f32(x) for x in v]
    if kind == "PointArray":
        return [[f32(x), f32(y)] for x, y in v]
    return v


def default(kind):
    """What an unlinked or unset module input gives for the type, as the component reads it."""
    return {"Float": 0.0, "Int": 0, "String": "", "Boolean": False, "Point": [0.0, 0.0], "Colour": NO_COLOUR,
            "Area": [0.0, 0.0, 0.0, 0.0], "FloatArray": [], "IntArray": [], "StringArray": [], "PointArray": []}[kind]


def text_order(a, b):
    a, b = a.encode("cp1252"), b.encode("cp1252")
    return (a > b) - (a < b)


def ordered(op, a, b):
    return {"eq": a == b, "lt": a < b, "lte": a <= b, "gt": a > b, "gte": a >= b}[op]


def fails(op, a, b):
    """An element pair fails the operator by the opposite ordered comparison."""
    return {"eq": not (a == b), "lt": a >= b, "lte": a > b, "gt": b >= a, "gte": b > a}[op]


def compare(op, kind, a, b):
    if kind in ("Float", "Int"):
        return ordered(op, a, b)
    if kind == "String":
        return ordered(op, text_order(a, b), 0)
    if kind == "Boolean":
        return ordered(op, int(a), int(b))
    if kind in ("Colour", "Area", "Point"):
        return op == "eq" and a == b
    if len(a) != len(b):
        return False
    if kind == "StringArray":
        return not any(fails(op, text_order(x, y), 0) for x, y in zip(a, b))
    if kind == "PointArray":
        return op == "eq" and a == b
    return not any(fails(op, x, y) for x, y in zip(a, b))


class Near:
    """A float32 result of a library function (sin, atan2, log2, pow ...): within 4 units in the
    last place of what python's double computation rounds to, since the C library's single
    precision functions may round the last bit otherwise."""

    def __init__(self, x):
        self.x = f32(x)

    def matches(self, got):
        if not isinstance(got, (int, float)) or isinstance(got, bool):
            return False
        if math.isinf(self.x) or math.isnan(self.x):
            return f32(got) == self.x or (math.isnan(self.x) and math.isnan(got))
        ulp = float(np.spacing(np.float32(abs(self.x)))) if self.x else 1.5e-45
        return abs(f32(got) - self.x) <= 4 * ulp

    def __repr__(self):
        return "near(%r)" % self.x


def same(expected, got):
    if isinstance(expected, Near):
        return expected.matches(got)
    if isinstance(expected, float):
        return isinstance(got, (int, float)) and not isinstance(got, bool) and f32(got) == expected
    if isinstance(expected, list):
        return isinstance(got, list) and len(got) == len(expected) and all(same(e, g) for e, g in zip(expected, got))
    return type(expected) is type(got) and expected == got


class Group:
    """One component with module inputs (label, type) on its inputs in order and module outputs
    (label, type) all reading its output 0; its steps and the prints they give (one dict of its
    outputs per print, the first for the load). pins: the component's pin types as the user chose
    them; data: its record written by hand; blocked: the inputs whose link blocks triggers.
    Labels get the group's prefix, so that several groups share one schematic."""

    def __init__(self, prefix, kind_id, ins, outs, pins=None, data=None, blocked=()):
        self.prefix, self.kind_id, self.ins, self.outs = prefix, kind_id, ins, outs
        self.pins, self.data, self.blocked = pins, data, blocked
        self.steps, self.expected = [], []

    def label(self, name):
        return f"{self.prefix}{name}"

    def step(self, name, value, prints):
        """value None sends a trigger."""
        self.steps.append(f"{self.label(name)}!" if value is None else f"{self.label(name)}={json.dumps(value)}")
        self.expected.append(copy.deepcopy(prints))

    def components(self, y):
        comps = [{"type": 138, "label": self.label(n), "x": 1, "y": y + 2 * k, "outputs": [{"type": TYPES[t]}]}
                 for k, (n, t, *_) in enumerate(self.ins)]
        c = {"type": self.kind_id, "label": self.label("kind"), "x": 10, "y": y}
        if self.pins:
            c["inputs"] = [{"type": TYPES[t]} for t in self.pins]
        if self.data is not None:
            c["data"] = self.data
        comps.append(c)
        comps += [{"type": 139, "label": self.label(n), "x": 20, "y": y + 2 * k, "inputs": [{"type": TYPES[t]}]}
                  for k, (n, t, *_) in enumerate(self.outs)]
        return comps

    def links(self, first):
        me = first + len(self.ins)
        links = [{"from": [first + k, 0], "to": [me, pin[2] if len(pin) > 2 else k]} for k, pin in enumerate(self.ins)]
        for k in self.blocked:
            links[k]["blocksTriggers"] = True
        return links + [{"from": [me, pin[2] if len(pin) > 2 else 0], "to": [me + 1 + k, 0]}
                        for k, pin in enumerate(self.outs)]


def combine(groups):
    """One schematic of the groups, the steps of each in turn, and every print: a step changes its
    own group's outputs; every other trigger output prints no trigger since the last print."""
    comps, links = [], []
    for g in groups:
        links += g.links(len(comps))
        comps += g.components(2 + 10 * groups.index(g))
    outputs = [g.label(pin[0]) for g in groups for pin in g.outs]
    state = {g.label(n): v for g in groups for n, v in g.expected[0].items()}
    steps, expected = [], [dict(state)]
    for g in groups:
        for text, prints in zip(g.steps, g.expected[1:]):
            for k, v in state.items():
                if isinstance(v, dict):
                    state[k] = {"trigger": 0}
            state.update({g.label(n): v for n, v in prints.items()})
            steps.append(text)
            expected.append(dict(state))
    return {"type": 1, "label": "generic", "components": comps, "links": links}, outputs, steps, expected


def dump(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


class Case:
    """Schematics of groups, each checked as JSON and as the blob `module build` writes (a save
    and a load), with the pin types of every group's component read from the blob's dump."""

    def __init__(self, tool, work, name):
        self.tool, self.work, self.name, self.problems, self.count = tool, work, name, [], 0

    def check(self, groups, pin_types=None, saved_as=None):
        """pin_types: per group ([input types], [output types]) or None; saved_as: per group the
        type id its component is saved under, or None."""
        self.count += 1
        schematic, outputs, steps, expected = combine(groups)
        base = os.path.join(self.work, f"{self.name}-{self.count}")
        with open(base + ".json", "w") as f:
            json.dump(schematic, f)
        wbrun.call([self.tool, "module", "build", base + ".json", base + ".bin"], check=True)
        kinds = {c["label"]: c for c in dump(self.tool, base + ".bin")["components"]}
        for k, g in enumerate(groups):
            kind = kinds[g.label("kind")]
            if pin_types and pin_types[k]:
                got = [[p["type"] for p in kind["inputs"]], [p["type"] for p in kind["outputs"]]]
                want = [[TYPES[t] for t in pin_types[k][0]], [TYPES[t] for t in pin_types[k][1]]]
                if got != want:
                    self.problems.append(f"{self.count} {g.prefix}: saved pin types {got}, expected {want}")
            if saved_as and saved_as[k] and kind["type"] != saved_as[k]:
                self.problems.append(f"{self.count} {g.prefix}: saved as {kind['type']}, expected {saved_as[k]}")
        want = [(n, block[n]) for block in expected for n in outputs]
        for path in (base + ".json", base + ".bin"):
            lines = run(self.tool, path, steps)
            where = f"{self.count} ({os.path.basename(path)})"
            if [n for n, _ in lines] != [n for n, _ in want]:
                self.problems.append(f"{where}: printed {[n for n, _ in lines]}, expected {[n for n, _ in want]}")
                continue
            for k, ((n, g), (_, e)) in enumerate(zip(lines, want)):
                if not same(e, g):
                    self.problems.append(f"{where}: print {k // len(outputs)} ({steps[k // len(outputs) - 1] if k >= len(outputs) else 'load'}) {n}: got {g!r}, expected {e!r}")


def short(kind):
    return "".join(ch for ch in kind if ch.isupper()).lower() + "_"


# Values fed in turn to the two inputs of a comparison, by type: (input, value).
SEQUENCES = {
    "Float": [("a", 1.0), ("b", 1.0000001), ("b", 1.0), ("a", -2.5), ("b", -3e-30), ("a", 1e30)],
    "Int": [("a", 3), ("b", 3), ("b", -2147483648), ("a", 2147483647), ("b", 2147483647)],
    "String": [("a", "a"), ("b", "B"), ("b", "a"), ("a", "ab"), ("b", "abc"), ("a", "é"), ("b", "z")],
    "Boolean": [("b", True), ("a", True), ("b", False)],
    "FloatArray": [("a", [1, 2]), ("b", [1, 2, 3]), ("a", [1, 2, 3]), ("b", [0, 5, 3]), ("a", []), ("b", [])],
    "IntArray": [("a", [1]), ("b", [2]), ("a", [2, -1]), ("b", [2, -1])],
    "StringArray": [("a", ["a", "B"]), ("b", ["a", "B"]), ("b", ["a", "C"]), ("a", ["b"])],
    "Colour": [("a", 0xFF102030), ("b", 0xFF102030), ("a", NO_COLOUR)],
    "Area": [("a", [0, 0, 10, 10]), ("b", [0, 0, 10, 10]), ("b", [0, 0, 10, 10.5])],
    "Point": [("a", [1, 2]), ("b", [1, 2]), ("a", [1, -2])],
    "PointArray": [("a", [[1, 2]]), ("b", [[1, 2]]), ("b", [[1, 2], [3, 4]])],
}
ORDERED_TYPES = ["Float", "Int", "String", "Boolean", "FloatArray", "IntArray", "StringArray"]


def unset(kind):
    """What a comparison reads from a module input nothing was sent to: no list for list types."""
    return None if kind.endswith("Array") else default(kind)


def compare_or_missing(op, kind, a, b):
    if a is None or b is None:
        return False
    return compare(op, kind, a, b)


def case_compare(tool, work, trigger=False):
    case = Case(tool, work, "compare-trigger" if trigger else "compare")
    out_type = "Trigger" if trigger else "Boolean"
    for op, ids in OPS.items():
        kinds = ORDERED_TYPES + (["Colour", "Area", "Point", "PointArray"] if op == "eq" else [])
        groups = []
        for kind in kinds:
            g = Group(short(kind), ids[1 if trigger else 0], [("a", kind), ("b", kind)], [("out", out_type)],
                      pins=[kind, kind])
            vals = {"a": unset(kind), "b": unset(kind)}
            g.expected.append({"out": {"trigger": 0} if trigger else compare_or_missing(op, kind, vals["a"], vals["b"])})
            for name, v in SEQUENCES[kind]:
                vals[name] = norm(kind, v)
                holds = compare_or_missing(op, kind, vals["a"], vals["b"])
                g.step(name, v, {"out": {"trigger": int(holds)} if trigger else holds})
            groups.append(g)
        case.check(groups, pin_types=[([k, k], [out_type]) for k in kinds])
    return case.problems


# Values fed to one input in turn, by type: the change detector, selector, latch and length.
VALUES = {
    "Float": [0.0, 0.5, 0.5, -0.0, 1e-30, 1e-30],
    "Int": [0, 7, 7, -7, -2147483648],
    "String": ["", "abc", "ABC", "ABC", "abc "],
    "Boolean": [False, True, True, False],
    "Point": [[0, 0], [1, 2], [1, 2], [1, 2.5]],
    "Colour": [NO_COLOUR, 0xFF00FF00, 0xFF00FF00, 0x00000000],
    "Area": [[0, 0, 0, 0], [1, 2, 3, 4], [1, 2, 3, 4], [1, 2, 3, 4.5]],
    "FloatArray": [[], [1, 2], [1, 2], [1, 2, 0], []],
    "IntArray": [[], [5], [5], [5, 5]],
    "StringArray": [[], ["x"], ["x"], ["X"]],
    "PointArray": [[], [[1, 2]], [[1, 2]], [[1, 2], [0, 0]]],
}


STORED_TYPES = list(VALUES)


def case_changed(tool, work):
    case = Case(tool, work, "changed")
    groups = []
    for kind, seq in VALUES.items():
        g = Group(short(kind), 1058, [("in", kind)], [("out", kind), ("t", "Trigger")], pins=[kind])
        # The user's choice of the type took the unlinked input's value.
        held = default(kind)
        g.expected.append({"out": held, "t": {"trigger": 0}})
        for v in seq:
            v = norm(kind, v)
            changed = v != held
            held = v if changed else held
            g.step("in", v, {"out": held, "t": {"trigger": int(changed)}})
        groups.append(g)
    case.check(groups, pin_types=[([k], [k]) for k in VALUES])
    return case.problems


def base_record(ins, outs, pinned_ins=(), pinned_outs=()):
    rec = [{"i32": len(ins)}] + [{"i32": TYPES[t]} for t in ins] + [{"i32": len(outs)}]
    rec += [{"i32": TYPES[t]} for t in outs] + [{"i32": len(pinned_ins)}] + [{"i32": i} for i in pinned_ins]
    return rec + [{"i32": len(pinned_outs)}] + [{"i32": j} for j in pinned_outs]


def case_changed_record(tool, work):
    """Types and the held value come from the record written by hand (no pin types in the JSON):
    the first trigger passes only when the input differs from the saved value."""
    case = Case(tool, work, "changed-record")
    records = [
        ("Int", [{"i32": 5}], 5, [5, 5, 6]),
        ("String", [{"str": "abc"}], "abc", ["abc", "abd"]),
        ("Colour", [{"u32": NO_COLOUR}], NO_COLOUR, [NO_COLOUR, 0xFF0000FF]),
        ("FloatArray", [{"i32": 2}, {"f32": 1.5}, {"f32": -2}], [1.5, -2.0], [[1.5, -2], [1.5]]),
        ("StringArray", [{"i32": 2}, {"str": "a"}, {"str": ""}], ["a", ""], [["a", ""], ["a"]]),
    ]
    groups = []
    for kind, value, held, seq in records:
        data = base_record([kind], [kind], pinned_ins=[0]) + value
        g = Group(short(kind), 1058, [("in", kind)], [("out", kind), ("t", "Trigger")], data=data)
        held = norm(kind, held)
        g.expected.append({"out": held, "t": {"trigger": 0}})
        for v in seq:
            v = norm(kind, v)
            changed = v != held
            held = v if changed else held
            g.step("in", v, {"out": held, "t": {"trigger": int(changed)}})
        groups.append(g)
    case.check(groups, pin_types=[([k], [k]) for k, *_ in records])
    return case.problems


def case_select(tool, work):
    case = Case(tool, work, "select")
    groups = []
    for kind in STORED_TYPES:
        seq = VALUES[kind]
        g = Group(short(kind), 1057, [("a", kind), ("b", kind), ("s", "Boolean")], [("out", kind), ("t", "Trigger")],
                  pins=[kind, kind])
        vals = {"a": default(kind), "b": default(kind), "s": False}
        remembered = False
        g.expected.append({"out": vals["a"], "t": {"trigger": 0}})
        for name, v in [("a", seq[1]), ("b", seq[2]), ("s", True), ("s", True), ("b", seq[3]), ("a", seq[0]),
                        ("s", False), ("b", seq[1])]:
            vals[name] = v if name == "s" else norm(kind, v)
            if name == "a":
                passed = not vals["s"]
            elif name == "b":
                passed = vals["s"]
            else:
                passed = vals["s"] != remembered
                remembered = vals["s"] if passed else remembered
            g.step(name, v, {"out": vals["b"] if vals["s"] else vals["a"], "t": {"trigger": int(passed)}})
        groups.append(g)
    case.check(groups, pin_types=[([k, k, "Boolean"], [k]) for k in STORED_TYPES])
    return case.problems


def case_lswitch(tool, work):
    case = Case(tool, work, "lswitch")
    groups = []
    for kind in STORED_TYPES:
        seq = VALUES[kind]
        # Input b reaches the second input through a link that blocks triggers: its value changes
        # without a trigger, and the latch keeps what it captured.
        g = Group(short(kind), 1054, [("a", kind), ("b", kind)], [("out", kind), ("t", "Trigger")],
                  pins=[kind, kind], blocked=[1])
        vals = {"a": default(kind), "b": default(kind)}
        held = vals["a"]  # the first pull captures the last input (0)
        g.expected.append({"out": held, "t": {"trigger": 0}})
        for name, v in [("a", seq[1]), ("b", seq[2]), ("b", seq[3]), ("a", seq[3]), ("a", seq[0])]:
            vals[name] = norm(kind, v)
            if name == "a":
                held = vals[name]
            g.step(name, v, {"out": held, "t": {"trigger": int(name == "a")}})
        groups.append(g)
        # Both inputs triggering: the latest wins.
        g = Group("2" + short(kind), 1054, [("a", kind), ("b", kind)], [("out", kind)], pins=[kind, kind])
        g.expected.append({"out": default(kind)})
        for name, v in [("b", seq[1]), ("a", seq[2]), ("b", seq[3])]:
            g.step(name, v, {"out": norm(kind, v)})
        groups.append(g)
    case.check(groups, pin_types=[([k, k], [k]) for k in STORED_TYPES for _ in (0, 1)])
    return case.problems


def case_length(tool, work):
    case = Case(tool, work, "length")
    kinds = ["String", "FloatArray", "IntArray", "StringArray", "PointArray"]
    groups = []
    for kind in kinds:
        g = Group(short(kind), 1172, [("in", kind)], [("n", "Int"), ("t", "Trigger")], pins=[kind])
        g.expected.append({"n": 0, "t": {"trigger": 0}})
        for v in VALUES[kind] + (["Grüße"] if kind == "String" else []):
            n = len(v.encode("cp1252")) if kind == "String" else len(v)
            g.step("in", v, {"n": n, "t": {"trigger": 1}})
        groups.append(g)
    # A Float, which it does not take, cannot be linked to it: the link rules refuse that link
    # when the JSON is built (check_link_joins.py).
    case.check(groups, pin_types=[([k], ["Int"]) for k in kinds])
    return case.problems


def case_older_ids(tool, work):
    """Older ids of fixed types make today's kinds with their input types preset, saved under
    today's id."""
    case = Case(tool, work, "older-ids")
    groups, pins, saved = [], [], []
    for old, kind, today, op in [(314, "String", 1048, "eq"), (309, "Int", 1049, "lt"), (317, "Float", 1052, "gte")]:
        g = Group(f"o{old}_", old, [("a", kind), ("b", kind)], [("out", "Boolean")])
        vals = {"a": default(kind), "b": default(kind)}
        g.expected.append({"out": compare(op, kind, vals["a"], vals["b"])})
        for name, v in SEQUENCES[kind]:
            vals[name] = norm(kind, v)
            g.step(name, v, {"out": compare(op, kind, vals["a"], vals["b"])})
        groups.append(g)
        pins.append(([kind, kind], ["Boolean"]))
        saved.append(today)
    g = Group("o434_", 434, [("in", "String")], [("n", "Int")])
    g.expected.append({"n": 0})
    g.step("in", "four", {"n": 4})
    groups.append(g)
    pins.append((["String"], ["Int"]))
    saved.append(1172)
    case.check(groups, pin_types=pins, saved_as=saved)
    return case.problems


# --- arrays ---

ARRAY_OF = {"Float": "FloatArray", "Int": "IntArray", "String": "StringArray", "Point": "PointArray"}
# Three elements of each kind, fed in turn.
ELEMENTS = {"Float": [1.5, -2.25, 1e-3], "Int": [7, -8, 2147483647], "String": ["one", "", "Grüße"],
            "Point": [[1, 2], [0.5, -3], [0, 0]]}


def zero(kind):
    return default(kind)


def shown(array):
    """A list output prints no list as an empty one."""
    return [] if array is None else array


def trig(n):
    return {"trigger": n}


def case_array_store(tool, work):
    case = Case(tool, work, "array-store")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        g = Group(short(kind), 391, [("v", kind, 0), ("i", "Int", 1), ("set", "Trigger", 2), ("clr", "Trigger", 3),
                                     ("arr", arr_type, 4), ("ins", "Trigger", 5), ("rem", "Trigger", 6)],
                  [("a", arr_type, 0), ("t0", "Trigger", 0), ("ch", "Trigger", 1), ("n", "Int", 2), ("t2", "Trigger", 2)],
                  pins=[kind])
        st = {"arr": None, "v": zero(kind), "i": 0}

        def prints(fired=()):
            return {"a": shown(st["arr"]), "t0": trig(int(0 in fired)), "ch": trig(int(1 in fired)),
                    "n": len(st["arr"] or []), "t2": trig(int(2 in fired))}

        g.expected.append(prints())

        def act(name, value=None):
            fired = ()
            if name in ("v", "i"):
                st[name] = norm(kind if name == "v" else "Int", value)
            elif name in ("set", "ins"):
                i = st["i"]
                # The last int is out of reach: its count would pass the int range.
                if 0 <= i < INT_MAX:
                    arr = st["arr"] if st["arr"] is not None else []
                    before = len(arr)
                    if name == "ins" and i < before:
                        arr.insert(i, st["v"])
                    else:
                        arr += [zero(kind)] * max(0, i + 1 - before)
                        arr[i] = st["v"]
                    st["arr"] = arr
                    fired = (0, 1, 2) if len(arr) != before else (0, 1)
            elif name == "clr":
                st["arr"] = None
                fired = (0, 2)
            elif name == "arr":
                st["arr"] = list(norm(arr_type, value))
                fired = (0, 1, 2)
            elif name == "rem":
                i = st["i"]
                if st["arr"] is not None and 0 <= i < len(st["arr"]):
                    del st["arr"][i]
                    fired = (0, 1, 2)
            g.step(name, value, prints(fired))

        for name, value in [("i", 3), ("v", e[0]), ("set", None), ("i", 1), ("v", e[1]), ("set", None), ("i", 0),
                            ("v", e[2]), ("ins", None), ("i", 9), ("rem", None), ("i", 1), ("rem", None),
                            ("i", -1), ("set", None), ("ins", None), ("clr", None), ("rem", None),
                            ("arr", [e[1], e[0]]), ("i", 5), ("ins", None), ("i", INT_MAX), ("set", None),
                            ("ins", None), ("arr", [])]:
            act(name, value)
        groups.append(g)
    case.check(groups, pin_types=[([k, "Int", "Trigger", "Trigger", a, "Trigger", "Trigger"], [a, "Trigger", "Int"])
                                  for k, a in ARRAY_OF.items()])
    return case.problems


def case_array_fixed(tool, work):
    case = Case(tool, work, "array-fixed")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        g = Group(short(kind), 617, [("src", arr_type, 0), ("size", "Int", 1), ("fill", kind, 2), ("go", "Trigger", 3)],
                  [("a", arr_type, 0), ("t", "Trigger", 0)], pins=[arr_type])
        st = {"src": None, "size": 0, "fill": zero(kind), "arr": None}
        g.expected.append({"a": [], "t": trig(0)})
        for name, value in [("src", [e[0], e[1]]), ("fill", e[2]), ("size", 5), ("go", None), ("size", 1), ("go", None),
                            ("size", 0), ("go", None), ("size", -3), ("go", None), ("src", []), ("size", 2), ("go", None)]:
            fired = 0
            if name == "go":
                size = st["size"]
                src = st["src"] or []
                st["arr"] = ([st["fill"]] * size if size >= 1 else [])
                for i in range(min(max(size, 0), len(src))):
                    st["arr"][i] = src[i]
                fired = 1
            else:
                st[name] = norm(arr_type if name == "src" else kind if name == "fill" else "Int", value)
            g.step(name, value, {"a": shown(st["arr"]), "t": trig(fired)})
        groups.append(g)
    case.check(groups, pin_types=[([a, "Int", k, "Trigger"], [a]) for k, a in ARRAY_OF.items()])
    return case.problems


def case_array_lists(tool, work):
    case = Case(tool, work, "array-lists")
    groups = []
    for kind_id, stack in [(620, False), (627, True)]:
        for kind, arr_type in ARRAY_OF.items():
            e = ELEMENTS[kind]
            g = Group(("s" if stack else "q") + short(kind), kind_id,
                      [("v", kind, 0), ("push", "Trigger", 1), ("pop", "Trigger", 2), ("clr", "Trigger", 3),
                       ("arr", arr_type, 4)],
                      [("front", kind, 0), ("n", "Int", 1), ("list", arr_type, 2), ("t", "Trigger", 0)], pins=[kind])
            st = {"list": None, "v": zero(kind)}

            def prints(fired):
                lst = st["list"] or []
                return {"front": lst[0] if lst else zero(kind), "n": len(lst), "list": lst, "t": trig(fired)}

            g.expected.append(prints(0))
            for name, value in [("pop", None), ("clr", None), ("v", e[0]), ("push", None), ("v", e[1]), ("push", None),
                                ("v", e[2]), ("push", None), ("pop", None), ("arr", [e[2], e[0]]), ("clr", None),
                                ("pop", None), ("push", None)]:
                fired = 0
                if name == "v":
                    st["v"] = norm(kind, value)
                elif name == "push":
                    st["list"] = st["list"] if st["list"] is not None else []
                    if stack:
                        st["list"].insert(0, st["v"])
                    else:
                        st["list"].append(st["v"])
                    fired = 1
                elif name == "pop":
                    if st["list"]:
                        del st["list"][0]
                        fired = 1
                elif name == "clr":
                    if st["list"] is not None:
                        st["list"] = []
                    fired = 1
                elif name == "arr":
                    st["list"] = list(norm(arr_type, value))
                    fired = 1
                g.step(name, value, prints(fired))
            groups.append(g)
    case.check(groups, pin_types=[([k, "Trigger", "Trigger", "Trigger", a], [k, "Int", a])
                                  for _ in (0, 1) for k, a in ARRAY_OF.items()])
    return case.problems


def section(arr, length, start):
    start = max(start, 0)
    if arr is None or start >= len(arr):
        return []
    if length > 0:
        return arr[start:min(len(arr), start + length)]
    if length < 0:
        return arr[max(start + length, 0):start]
    return []


def rotate(arr, shift):
    if not arr:
        return []
    r = shift % len(arr)
    return arr[len(arr) - r:] + arr[:len(arr) - r]


def case_array_access(tool, work):
    """Get, section and rotation on the same arrays."""
    case = Case(tool, work, "array-access")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        source = [e[0], e[1], e[2], e[0], e[1]]
        get = Group("g" + short(kind), 392, [("arr", arr_type, 0), ("i", "Int", 1), ("go", "Trigger", 2)],
                    [("e", kind, 0), ("t", "Trigger", 1)], pins=[arr_type])
        st = {"arr": None, "i": 0, "e": zero(kind)}
        get.expected.append({"e": zero(kind), "t": trig(0)})
        for name, value in [("go", None), ("arr", source), ("i", 2), ("go", None), ("i", -1), ("go", None), ("i", 5),
                            ("go", None), ("i", 4), ("go", None)]:
            fired = 0
            if name == "go":
                arr = st["arr"]
                st["e"] = arr[st["i"]] if arr is not None and 0 <= st["i"] < len(arr) else zero(kind)
                fired = 1
            else:
                st[name] = norm(arr_type if name == "arr" else "Int", value)
            get.step(name, value, {"e": st["e"], "t": trig(fired)})
        groups.append(get)
        sec = Group("s" + short(kind), 628, [("arr", arr_type, 0), ("len", "Int", 1), ("start", "Int", 2),
                                             ("go", "Trigger", 3)], [("a", arr_type, 0)], pins=[arr_type])
        st = {"arr": None, "len": 0, "start": 0, "a": None}
        sec.expected.append({"a": []})
        script = [("go", None), ("arr", source)]
        for length, start in [(2, 1), (-2, 3), (2, -4), (1, 5), (10, 3), (0, 1), (-9, 2)]:
            script += [("len", length), ("start", start), ("go", None)]
        for name, value in script:
            if name == "go":
                st["a"] = section(st["arr"], st["len"], st["start"])
            else:
                st[name] = norm(arr_type if name == "arr" else "Int", value)
            sec.step(name, value, {"a": shown(st["a"])})
        groups.append(sec)
        rot = Group("r" + short(kind), 629, [("arr", arr_type, 0), ("shift", "Int", 1), ("go", "Trigger", 2)],
                    [("a", arr_type, 0)], pins=[arr_type])
        st = {"arr": None, "shift": 0, "a": None}
        rot.expected.append({"a": []})
        script = [("arr", source[:4])]
        for shift in [1, -1, 4, 0, 7, -2147483648]:
            script += [("shift", shift), ("go", None)]
        script += [("arr", []), ("go", None)]
        for name, value in script:
            if name == "go":
                st["a"] = rotate(st["arr"], st["shift"])
            else:
                st[name] = norm(arr_type if name == "arr" else "Int", value)
            rot.step(name, value, {"a": shown(st["a"])})
        groups.append(rot)
    pins = []
    for k, a in ARRAY_OF.items():
        pins += [([a, "Int", "Trigger"], [k, "Trigger"]), ([a, "Int", "Int", "Trigger"], [a]), ([a, "Int", "Trigger"], [a])]
    case.check(groups, pin_types=pins)
    return case.problems


def case_array_history(tool, work):
    case = Case(tool, work, "array-history")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        g = Group(short(kind), 619, [("len", "Int", 0), ("v", kind, 1), ("push", "Trigger", 2), ("old", "Boolean", 3)],
                  [("a", arr_type, 0), ("t", "Trigger", 0)], pins=["Int", kind])
        st = {"len": 0, "v": zero(kind), "old": False, "h": None}
        g.expected.append({"a": [], "t": trig(0)})
        for name, value in [("len", 3), ("v", e[0]), ("push", None), ("v", e[1]), ("push", None), ("v", e[2]),
                            ("push", None), ("v", e[0]), ("push", None), ("old", True), ("len", 5), ("old", False),
                            ("len", 5), ("len", 2), ("len", -1), ("push", None)]:
            fired = 0
            if name in ("len", "old", "v"):
                st[name] = norm(kind, value) if name == "v" else value
            length = max(st["len"], 0)
            if name != "v":
                if st["h"] is None:
                    st["h"] = [zero(kind)] * length
                if name == "len":
                    before = len(st["h"])
                    st["h"] = (st["h"] + [zero(kind)] * length)[:length]
                    fired = int(len(st["h"]) != before)
                elif name == "push":
                    if st["h"]:
                        st["h"] = [st["v"]] + st["h"][:-1]
                    fired = 1
                elif name == "old":
                    fired = 1
            h = st["h"]
            shownh = None if h is None else (list(reversed(h)) if st["old"] else h)
            g.step(name, value, {"a": shown(shownh), "t": trig(fired)})
        groups.append(g)
    case.check(groups, pin_types=[(["Int", k, "Trigger", "Boolean"], [a]) for k, a in ARRAY_OF.items()])
    return case.problems


def case_array_loop(tool, work):
    case = Case(tool, work, "array-loop")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        g = Group(short(kind), 152, [("arr", arr_type, 0), ("rev", "Boolean", 1), ("quick", "Boolean", 2),
                                     ("go", "Trigger", 3)],
                  [("e", kind, 0), ("i", "Int", 1), ("each", "Trigger", 2), ("done", "Trigger", 3)], pins=[arr_type])
        st = {"arr": None, "rev": False, "e": zero(kind), "i": 0}
        g.expected.append({"e": zero(kind), "i": 0, "each": trig(0), "done": trig(0)})
        for name, value in [("go", None), ("arr", list(e)), ("go", None), ("rev", True), ("go", None), ("arr", []),
                            ("go", None)]:
            each = done = 0
            if name == "go":
                arr = st["arr"] or []
                for k in range(len(arr)):
                    st["i"] = len(arr) - 1 - k if st["rev"] else k
                    st["e"] = arr[st["i"]]
                if not arr:
                    st["i"], st["e"] = 0, zero(kind)
                each, done = len(arr), 1
            else:
                st[name] = norm(arr_type, value) if name == "arr" else value
            g.step(name, value, {"e": st["e"], "i": st["i"], "each": trig(each), "done": trig(done)})
        groups.append(g)
    case.check(groups, pin_types=[([a, "Boolean", "Boolean", "Trigger"], [k, "Int", "Trigger", "Trigger"])
                                  for k, a in ARRAY_OF.items()])
    return case.problems


def trunc_int(x):
    return int(math.trunc(x))


def case_array_extremes(tool, work):
    case = Case(tool, work, "array-extremes")
    groups = []
    pins = []
    for kind_id, is_max in [(155, False), (161, True)]:
        for arr_type, kind in [("FloatArray", "Float"), ("IntArray", "Int")]:
            g = Group(("max" if is_max else "min") + short(kind), kind_id, [("arr", arr_type, 0)],
                      [("v", kind, 0), ("i", "Int", 1), ("t", "Trigger", 0)], pins=[arr_type])
            g.expected.append({"v": zero(kind), "i": 0, "t": trig(0)})
            lists = [[3, 7, 7, 1], [], [1, 1, 0, 0]] + ([[2.9, -4.5]] if kind == "Float" else [[16777217, 16777216]])
            for lst in lists:
                lst = norm(arr_type, lst)
                if lst:
                    best = max(lst) if is_max else min(lst)
                    i, v = lst.index(best), best
                else:
                    i, v = 0, zero(kind)
                g.step("arr", lst, {"v": v, "i": i, "t": trig(1)})
            groups.append(g)
            pins.append(([arr_type], [kind, "Int"]))
    case.check(groups, pin_types=pins)
    return case.problems


def case_array_append(tool, work):
    case = Case(tool, work, "array-append")
    groups = []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        g = Group(short(kind), 1171, [("a", arr_type, 0), ("b", arr_type, 1)], [("out", arr_type, 0)],
                  pins=[arr_type, arr_type])
        st = {"a": [], "b": []}
        g.expected.append({"out": []})
        for name, value in [("a", [e[0], e[1]]), ("b", [e[2]]), ("a", []), ("b", [])]:
            st[name] = list(norm(arr_type, value))
            g.step(name, value, {"out": st["a"] + st["b"]})
        groups.append(g)
    case.check(groups, pin_types=[([a, a], [a]) for a in ARRAY_OF.values()])
    return case.problems


def case_array_column(tool, work):
    """The builder and the splitter, their columns of pins read from their records."""
    case = Case(tool, work, "array-column")
    groups, pins = [], []
    for kind, arr_type in ARRAY_OF.items():
        e = ELEMENTS[kind]
        # fixed flag, kind, pins beyond the first: three element inputs and the free one.
        data = [{"u8": 0}, {"i32": TYPES[kind]}, {"i32": 3}]
        g = Group("b" + short(kind), 1059, [("x", kind, 0), ("y", kind, 1), ("z", kind, 2)],
                  [("out", arr_type, 0), ("t", "Trigger", 0)], data=data)
        vals = {"x": zero(kind), "y": zero(kind), "z": zero(kind)}
        g.expected.append({"out": [vals["x"], vals["y"], vals["z"]], "t": trig(0)})
        for name, v in [("y", e[0]), ("x", e[1]), ("z", e[2])]:
            vals[name] = norm(kind, v)
            g.step(name, v, {"out": [vals["x"], vals["y"], vals["z"]], "t": trig(1)})
        groups.append(g)
        pins.append(([kind] * 4, [arr_type]))
        data = [{"u8": 1}, {"i32": TYPES[kind]}, {"i32": 2}]
        g = Group("s" + short(kind), 1063, [("arr", arr_type, 0)],
                  [("e0", kind, 0), ("e1", kind, 1), ("t0", "Trigger", 0), ("t1", "Trigger", 1), ("t2", "Trigger", 2)],
                  data=data)
        g.expected.append({"e0": zero(kind), "e1": zero(kind), "t0": trig(0), "t1": trig(0), "t2": trig(0)})
        for v in [[e[0], e[1], e[2]], [e[2]], []]:
            arr = norm(arr_type, v)
            g.step("arr", v, {"e0": arr[0] if len(arr) > 0 else zero(kind), "e1": arr[1] if len(arr) > 1 else zero(kind),
                              "t0": trig(1), "t1": trig(1), "t2": trig(0)})
        groups.append(g)
        pins.append(([arr_type], [kind] * 3))
    case.check(groups, pin_types=pins)
    return case.problems


def g_text(x):
    """%g of a float32 as the system writes it (three-digit exponents), as a Float box shows its
    value."""
    return windows_exponent("%g" % f32(x))


def case_edit(tool, work):
    """Value boxes: a trigger copies the input's value and passes on; outputs of other types read
    the value converted, a String value also as an area, a point and lists; a record written by
    hand gives the value at load."""
    case = Case(tool, work, "edit")
    groups, pins = [], []
    g = Group("f_", 11, [("in", "Float")], [("out", "Float"), ("t", "Trigger")])
    g.expected.append({"out": 0.0, "t": trig(0)})
    for v in [2.5, -1e-3, 123456789]:
        g.step("in", v, {"out": f32(v), "t": trig(1)})
    groups.append(g)
    pins.append((["Float"], ["Float"]))
    g = Group("i_", 29, [("in", "Int")], [("out", "Int"), ("s", "String")],
              data=[{"f32": 10}, {"u8": 0}, {"u8": 0}, {"i32": -7}])
    g.expected.append({"out": -7, "s": "-7"})
    for v in [42, INT_MIN]:
        g.step("in", v, {"out": v, "s": str(v)})
    groups.append(g)
    pins.append((["Int"], ["Int"]))
    g = Group("b_", 406, [("in", "Boolean")], [("out", "Boolean"), ("s", "String")],
              data=[{"f32": 6}, {"u8": 1}, {"u8": 0}, {"u8": 1}])
    g.expected.append({"out": True, "s": "True"})
    g.step("in", False, {"out": False, "s": "False"})
    groups.append(g)
    pins.append((["Boolean"], ["Boolean"]))
    g = Group("s_", 88, [("in", "String")], [("out", "String"), ("area", "Area"), ("p", "Point"),
                                             ("fa", "FloatArray"), ("ia", "IntArray"), ("sa", "StringArray"),
                                             ("pa", "PointArray")],
              data=[{"f32": 10}, {"u8": 0}, {"u8": 0}, {"str": "1,2;3,4"}])

    def c_float(text):
        """strtof/atof: the longest numeric prefix after blanks, 0 for none."""
        m = re.match(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", text)
        return f32(float(m.group(0))) if m else 0.0

    def c_int(text):
        m = re.match(r"\s*[+-]?\d+", text)
        return int(m.group(0)) if m else 0

    def reads(text):
        pieces = [t.strip() for t in text.split(",")] if text.strip() else []
        num = lambda i: c_float(pieces[i]) if i < len(pieces) else 0.0
        pts = []
        for piece in text.split(";") if text else []:
            x, _, y = piece.partition(",")
            pts.append([c_float(x.lstrip()), c_float(y.lstrip())])
        return {"out": text, "area": [num(0), num(1), num(2), num(3)], "p": [num(0), num(1)],
                "fa": [c_float(t) for t in pieces], "ia": [c_int(t) for t in pieces], "sa": pieces, "pa": pts}

    g.expected.append(reads("1,2;3,4"))
    for text in ["10, 20, 30, 40", "5"]:
        g.step("in", text, reads(text))
    groups.append(g)
    pins.append((["String"], ["String"]))
    case.check(groups, pin_types=pins)
    return case.problems


def c_atoi(text):
    """atoi: the longest integer prefix after blanks, 0 for none."""
    m = re.match(r"\s*[+-]?\d+", text)
    return int(m.group(0)) if m else 0


def edit_format(text):
    """A String box's value read as a string format: flags, alignment and line alignment from the
    first three pieces at ",", each a number or words (GDI+'s numbers)."""
    pieces = [t.strip() for t in text.split(",")] if text else []
    piece = lambda i: pieces[i] if i < len(pieces) else ""

    def flags(t):
        u = t.upper()
        return c_atoi(t) or (1 if "RIGHTTO" in u else 0) + (2 if "VERT" in u else 0) + (4096 if "NOWRAP" in u else 0)

    def alignment(t, far):
        u = t.upper()
        return c_atoi(t) or (1 if "CENT" in u else 2 if any(w in u for w in far) else 0)

    return flags(piece(0)), alignment(piece(1), ("RIGHT", "FAR")), alignment(piece(2), ("BOTT", "DOWN", "FAR"))


def described(flags, alignment, line):
    """How the string-format attributes component (383) describes a format in words."""
    words = [w for bit, w in ((1, "righttoleft"), (2, "vertical"), (4096, "nowrap")) if flags & bit]
    f = str(flags) if flags & ~0x1003 else ", ".join(words)
    return [f, {1: "center", 2: "right"}.get(alignment, "left"), {1: "center", 2: "bottom"}.get(line, "top")]


def edit_colour(text):
    """A String box's value read as a colour: '#rrggbb', 'r,g,b' or empty (opaque black)."""
    t = text.strip()
    if not t:
        return NO_COLOUR
    if t.startswith("#"):
        return 0xFF000000 | int(t[1:], 16) if len(t) == 7 else int(t[1:], 16)
    r, g, b = (min(255, max(0, c_atoi(x))) for x in t.split(","))  # three pieces: red, green, blue
    return 0xFF000000 | r << 16 | g << 8 | b


def case_edit_formats(tool, work):
    """A String box read as a string format (described in words by the attributes component 383
    wired to it), also through a last-input latch and a sample and hold of string formats, and as
    a colour, as JSON and after a save and load; a box whose record holds a property editor's layout
    saves it back unchanged; value boxes retyped by the user's choice of a pin type take the new
    type's descriptor and are saved under its id."""
    problems = []
    fmt = {"type": TYPES["StringFormat"]}
    comps = [{"type": 138, "label": "in", "x": 1, "y": 2, "outputs": [{"type": TYPES["String"]}]},
             {"type": 88, "label": "box", "x": 10, "y": 2},
             {"type": 383, "label": "attrs", "x": 20, "y": 2},
             {"type": 1054, "label": "latch", "x": 20, "y": 10, "inputs": [fmt, fmt]},
             {"type": 383, "label": "latch attrs", "x": 30, "y": 10},
             {"type": 1053, "label": "hold", "x": 20, "y": 20, "inputs": [fmt]},
             {"type": 383, "label": "hold attrs", "x": 30, "y": 20}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}, {"from": [1, 0], "to": [3, 0]},
             {"from": [3, 0], "to": [4, 0]}, {"from": [1, 0], "to": [5, 0]}, {"from": [1, 0], "to": [5, 1]},
             {"from": [5, 0], "to": [6, 0]}]
    outs = []
    for prefix, attrs in (("", 2), ("l", 4), ("h", 6)):
        for j, name in enumerate(("flags", "align", "line")):
            outs.append(prefix + name)
            comps.append({"type": 139, "label": prefix + name, "x": 40, "y": 2 * len(outs),
                          "inputs": [{"type": TYPES["String"]}]})
            links.append({"from": [attrs, j], "to": [len(comps) - 1, 0]})
    for name, kind in (("colour", "Colour"), ("text", "String")):
        outs.append(name)
        comps.append({"type": 139, "label": name, "x": 40, "y": 2 * len(outs), "inputs": [{"type": TYPES[kind]}]})
        links.append({"from": [1, 0], "to": [len(comps) - 1, 0]})
    texts = ["0,centre,bottom", "nowrap,far", "RightToLeft vertical, Right, down", "4099,2,1", "x,near,top", "",
             "#102030", "10, 20, 300", "16384,centre"]
    steps = [f"in={json.dumps(t)}" for t in texts]
    want = []
    for t in [""] + texts:
        words = described(*edit_format(t))
        colour = edit_colour(t) if t in ("", "#102030", "10, 20, 300") else None
        want.append(dict(zip(outs, words * 3 + [colour, t])))
    base = os.path.join(work, "edit-formats")
    with open(base + ".json", "w") as f:
        json.dump({"type": 1, "label": "formats", "components": comps, "links": links}, f)
    wbrun.call([tool, "module", "build", base + ".json", base + ".bin"], check=True)
    for path in (base + ".json", base + ".bin"):
        lines = run(tool, path, steps)
        blocks = [dict(lines[k:k + len(outs)]) for k in range(0, len(lines), len(outs))]
        if len(blocks) != len(want):
            problems.append(f"{os.path.basename(path)}: {len(blocks)} prints, expected {len(want)}")
            continue
        for k, (got, exp) in enumerate(zip(blocks, want)):
            for name in outs:
                if exp[name] is not None and got[name] != exp[name]:
                    problems.append(f"{os.path.basename(path)} print {k} ({texts[k - 1] if k else 'load'!r}) "
                                    f"{name}: got {got[name]!r}, expected {exp[name]!r}")

    # A box whose record holds a property editor's layout (one panel with its extra rectangle, two
    # order values) loads, gives its value and saves the record back byte for byte.
    layout = [{"u8": 1}, {"u8": 1}, {"i32": 1}, {"f32": 1.5}, {"f32": 2}, {"i32": 9}, {"i32": 4}, {"f32": 9},
              {"f32": 4}, {"u8": 1}, {"u8": 0}, {"u8": 1}, {"u8": 0}, {"u8": 1}, {"f32": 1}, {"f32": 2}, {"f32": 3},
              {"f32": 4}, {"i32": 2}, {"i16": 7}, {"i16": -1}]
    doc = {"type": 1, "label": "box", "components": [
        {"type": 29, "label": "box", "data": [{"f32": 12}] + layout + [{"i32": -42}]},
        {"type": 139, "label": "out", "x": 20, "y": 2, "inputs": [{"type": TYPES["Int"]}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}]}
    path = os.path.join(work, "edit-layout")
    with open(path + ".json", "w") as f:
        json.dump(doc, f)
    wbrun.call([tool, "module", "build", path + ".json", path + ".bin"], check=True)
    saved = [c.get("data") for c in dump(tool, path + ".bin")["components"] if c["type"] == 29]
    want = struct.pack("<fBBiffiiffBBBBBffffihhi", 12, 1, 1, 1, 1.5, 2, 9, 4, 9, 4, 1, 0, 1, 0, 1, 1, 2, 3, 4, 2, 7, -1,
                       -42).hex()
    if saved != [want]:
        problems.append(f"the box with an editor layout saved as {saved}, expected {[want]}")
    got = run(tool, path + ".bin", [])
    if got != [("out", -42)]:
        problems.append(f"the box with an editor layout gave {got}, expected [('out', -42)]")

    # Retyped boxes: a Float box chosen String, a String box chosen Int, an Int box chosen Boolean.
    case = Case(tool, work, "edit-retyped")
    groups, pins, saved = [], [], []
    g = Group("fs_", 11, [("in", "String")], [("out", "String"), ("area", "Area")], pins=["String"])
    g.expected.append({"out": "0", "area": [0.0, 0.0, 0.0, 0.0]})
    g.step("in", "1, 2.5, x, 4", {"out": "1, 2.5, x, 4", "area": [1.0, 2.5, 0.0, 4.0]})
    groups.append(g)
    pins.append((["String"], ["String"]))
    saved.append(88)
    g = Group("si_", 88, [("in", "Int")], [("out", "Int"), ("s", "String")], pins=["Int"])
    g.expected.append({"out": 0, "s": "0"})
    for v in [12, -3]:
        g.step("in", v, {"out": v, "s": str(v)})
    groups.append(g)
    pins.append((["Int"], ["Int"]))
    saved.append(29)
    g = Group("ib_", 29, [("in", "Boolean")], [("out", "Boolean"), ("s", "String")], pins=["Boolean"])
    g.expected.append({"out": False, "s": "False"})
    g.step("in", True, {"out": True, "s": "True"})
    groups.append(g)
    pins.append((["Boolean"], ["Boolean"]))
    saved.append(406)
    case.check(groups, pin_types=pins, saved_as=saved)
    return problems + case.problems


# --- maths ---

INT_MIN, INT_MAX = -2147483648, 2147483647
F = np.float32


def wrap(v):
    return (v + 2 ** 31) % 2 ** 32 - 2 ** 31


def c_div(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def c_mod(a, b):
    r = abs(a) % abs(b)
    return -r if a < 0 else r


def f_fmod(a, b):
    return float(np.fmod(F(a), F(b)))


# Each member's functions: float (a, b, a present, b present), int, and the extra ones.
MATHS3 = {
    "add": (1042, lambda a, b, av, bv: float(F(a) + F(b)), lambda a, b, av, bv: wrap(a + b)),
    "mul": (1044, lambda a, b, av, bv: float(F(a) * F(b)), lambda a, b, av, bv: wrap(a * b)),
    "div": (1045, lambda a, b, av, bv: math.inf if b == 0 else float(F(a) / F(b)),
            lambda a, b, av, bv: 0 if b == 0 else INT_MIN if (a, b) == (INT_MIN, -1) else c_div(a, b)),
    "mod": (1170, lambda a, b, av, bv: 0.0 if b == 0 else f_fmod(a, b),
            lambda a, b, av, bv: 0 if b in (0, -1) else c_mod(a, b)),
    "max": (1046, lambda a, b, av, bv: b if not av else a if not bv else (b if b > a else a),
            lambda a, b, av, bv: b if not av else (b if bv and b > a else a)),
    "min": (1047, lambda a, b, av, bv: b if not av else a if not bv else (b if b < a else a),
            lambda a, b, av, bv: b if not av else (b if bv and b < a else a)),
    "atan2": (1194, lambda a, b, av, bv: Near(math.atan2(f32(b), f32(a))), None),
    "hypot": (1199, lambda a, b, av, bv: float(np.sqrt(F(a) * F(a) + F(b) * F(b))), None),
}

PAIRS = {
    "Float": [(7, 2), (-7, 2), (7, -3), (5, 0), (0, 0), (-1, 0), (1.5, -0.25), (3, 4), (1, 0), (0, 1)],
    "Int": [(7, 2), (-7, 2), (7, -3), (5, 0), (INT_MIN, -1), (INT_MAX, 1), (INT_MIN, 1), (-7, -7), (65536, 65536)],
}


def elementwise(fn, a, b, scalar_b=False):
    """Two lists (or a list and a scalar) element by element, as long as the longer list."""
    if scalar_b:
        return [fn(x, b, True, True) for x in a]
    n = max(len(a), len(b))
    return [fn(a[i] if i < len(a) else 0, b[i] if i < len(b) else 0, i < len(a), i < len(b)) for i in range(n)]


def point(v):
    return [f32(v[0]), f32(v[1])]


def case_maths3(tool, work):
    case = Case(tool, work, "maths3")
    for name, (kind_id, ff, fi) in MATHS3.items():
        groups, pins = [], []

        def group(tag, ta, tb, tout, pairs, expect):
            g = Group(tag, kind_id, [("a", ta), ("b", tb)], [("out", tout)], pins=[ta, tb])
            va, vb = default(ta), default(tb)
            g.expected.append({"out": expect(va, vb)})
            for a, b in pairs:
                va = norm(ta, a)
                g.step("a", a, {"out": expect(va, vb)})
                vb = norm(tb, b)
                g.step("b", b, {"out": expect(va, vb)})
            groups.append(g)
            pins.append(([ta, tb], [tout]))

        group("f_", "Float", "Float", "Float", PAIRS["Float"], lambda a, b: ff(a, b, True, True))
        group("fa_", "FloatArray", "FloatArray", "FloatArray", [([1, 5, 3], [2, 2]), ([10, -20], [4, 5, 6, 7]), ([], [1])],
              lambda a, b: elementwise(ff, a, b))
        group("fs_", "FloatArray", "Float", "FloatArray", [([1, 2, 3], 10), ([-4.5], 0.5)],
              lambda a, b: elementwise(ff, a, b, True))
        if fi:
            group("i_", "Int", "Int", "Int", PAIRS["Int"], lambda a, b: fi(a, b, True, True))
            group("ia_", "IntArray", "IntArray", "IntArray", [([1, 5, 3], [2, 2]), ([9, -9], [2, -2, 7])],
                  lambda a, b: elementwise(fi, a, b))
            group("p_", "Point", "Float", "Point", [([1, 2], 3), ([-6, 0.5], -2)],
                  lambda a, b: [ff(a[0], b, True, True), ff(a[1], b, True, True)])
            group("pf_", "PointArray", "FloatArray", "PointArray", [([[1, 1], [2, 2]], [10]), ([[3, -4]], [2, 5])],
                  lambda a, b: [[ff(p[0], q, pv, qv), ff(p[1], q, pv, qv)] for p, q, pv, qv in
                                ((a[i] if i < len(a) else [0.0, 0.0], b[i] if i < len(b) else 0.0, i < len(a),
                                  i < len(b)) for i in range(max(len(a), len(b))))])
        if name == "add":
            group("s_", "String", "String", "String", [("ab", "cd"), ("", "x")], lambda a, b: a + b)
            group("sa_", "String", "StringArray", "StringArray", [("x", ["a", "b"]), ("", [])],
                  lambda a, b: [a + t for t in b])
            group("ap_", "Area", "Point", "Area", [([0, 0, 10, 10], [1, 2])],
                  lambda r, p: [f32(r[0] + p[0]), f32(r[1] + p[1]), r[2], r[3]])
        if name in ("add", "mul", "div"):
            def area(r, f):
                r = [F(x) for x in r]
                f = F(f)
                if name == "add":
                    out = [r[0] - f, r[1] - f, r[2] + F(2) * f, r[3] + F(2) * f]
                else:
                    sc = f if name == "mul" else (F(0) if f == 0 else F(1) / f)
                    out = [r[0] + r[2] * (F(1) - sc) / F(2), r[1] + r[3] * (F(1) - sc) / F(2), r[2] * sc, r[3] * sc]
                return [float(x) for x in out]

            group("af_", "Area", "Float", "Area", [([0, 0, 10, 10], 1), ([0, 0, 10, 10], 2), ([0, 0, 10, 10], 0)],
                  area)
            group("fa2_", "Float", "Area", "Area", [(2, [0, 0, 10, 10])], lambda f, r: area(r, f))
        case.check(groups, pin_types=pins)
    return case.problems


SAMPLE_RATE = 48000.0


def pow2(e):
    """2 to a float32 power, rounded to float32 (infinity beyond its range)."""
    return f32(np.power(2.0, float(e)))


def lib(fn):
    return lambda x: Near(fn(f32(x)))


def guarded(test, fn):
    return lambda x: Near(fn(f32(x))) if test(f32(x)) else 0.0


MATHS2 = {
    "sin": (651, lib(math.sin)), "cos": (652, lib(math.cos)),
    "asin": (655, guarded(lambda x: -1 <= x <= 1, math.asin)), "acos": (656, guarded(lambda x: -1 <= x <= 1, math.acos)),
    "atan": (658, lib(math.atan)), "sinh": (659, lib(lambda x: float(np.sinh(np.float64(x))))), "cosh": (664, lib(lambda x: float(np.cosh(np.float64(x))))),
    "ln": (668, guarded(lambda x: x > 0, math.log)), "log10": (666, guarded(lambda x: x > 0, math.log10)),
    "log2": (667, guarded(lambda x: x > 0, math.log2)),
    "inverse": (466, lambda x: -f32(x)),
    "reciprocal": (465, lambda x: 3.4028234663852886e38 if x == 0 else float(F(1) / F(x))),
    "pitch-hz": (671, lambda x: Near(F(pow2(F(F(x) - F(69)) / F(12))) * F(440))),
    "hz-pitch": (672, lambda x: Near(F(12) * F(math.log2(F(x) / F(440))) + F(69)) if f32(x) > 0 else 0.0),
    "freq-hz": (673, lambda x: float(F(x) * F(SAMPLE_RATE) * F(0.5))),
    "hz-freq": (674, lambda x: float((F(x) + F(x)) / F(SAMPLE_RATE))),
    "freq-pitch": (670, lambda x: Near(F(12) * F(math.log2(F(x) * F(SAMPLE_RATE) / F(440))) + F(57))
                   if f32(x) > 0 else 0.0),
    "pitch-freq": (669, lambda x: Near(F(pow2(F(F(x) - F(57)) / F(12))) * F(440) / F(SAMPLE_RATE))),
}
INPUTS = [0.5, -0.5, 1.5, -2, 0, 440, 69, 24000, 1, 1e-3]


def case_maths2(tool, work):
    case = Case(tool, work, "maths2")
    groups, pins = [], []
    for name, (kind_id, fn) in MATHS2.items():
        for ta in ["Float", "FloatArray", "Point"]:
            g = Group(f"{name}_{short(ta)}", kind_id, [("in", ta)], [("out", ta)], pins=[ta])

            def apply(v, ta=ta, fn=fn):
                if ta == "Float":
                    return fn(v)
                if ta == "Point":
                    return [fn(v[0]), fn(v[1])]
                return [fn(x) for x in v]

            g.expected.append({"out": apply(default(ta))})
            values = INPUTS if ta == "Float" else [INPUTS[:5], INPUTS[5:], []] if ta == "FloatArray" else \
                [[INPUTS[k], INPUTS[k + 1]] for k in range(0, len(INPUTS), 2)]
            for v in values:
                g.step("in", v, {"out": apply(norm(ta, v))})
            groups.append(g)
            pins.append(([ta], [ta]))
    # The inverse on ints, the absolute value, decibels to gains.
    g = Group("inv_i_", 466, [("in", "Int")], [("out", "Int")], pins=["Int"])
    g.expected.append({"out": 0})
    for v in [5, -5, INT_MAX, INT_MIN]:
        g.step("in", v, {"out": wrap(-v)})
    groups.append(g)
    pins.append((["Int"], ["Int"]))
    for ta, values, fn in [("Float", [-1.5, 2, -0.0], lambda v: abs(f32(v))),
                           ("Int", [-5, 5, INT_MIN], lambda v: v if v == INT_MIN else abs(v)),
                           ("Point", [[-1.5, 2]], lambda v: [abs(f32(v[0])), abs(f32(v[1]))]),
                           ("FloatArray", [[-1, 0, 3]], lambda v: [abs(f32(x)) for x in v]),
                           ("IntArray", [[-1, INT_MIN, 3]], lambda v: [x if x == INT_MIN else abs(x) for x in v]),
                           ("PointArray", [[[-1, 2], [3, -4]]], lambda v: [[abs(f32(x)), abs(f32(y))] for x, y in v])]:
        g = Group("abs_" + short(ta), 1166, [("in", ta)], [("out", ta)], pins=[ta])
        g.expected.append({"out": fn(default(ta))})
        for v in values:
            g.step("in", v, {"out": fn(v)})
        groups.append(g)
        pins.append(([ta], [ta]))
    for ta in ["Float", "FloatArray"]:
        g = Group("db_" + short(ta), 429, [("in", ta)], [("out", ta)], pins=[ta])
        fn = lambda x: Near(np.power(10.0, float(F(x) / F(20))))
        g.expected.append({"out": fn(0) if ta == "Float" else []})
        for v in ([-20, 0, 6] if ta == "Float" else [[-20, 0, 6], []]):
            g.step("in", v, {"out": fn(v) if ta == "Float" else [fn(x) for x in v]})
        groups.append(g)
        pins.append(([ta], [ta]))
    case.check(groups, pin_types=pins)
    return case.problems


CASES = {"compare": case_compare, "compare-trigger": lambda t, w: case_compare(t, w, True), "changed": case_changed,
         "changed-record": case_changed_record, "select": case_select, "lswitch": case_lswitch,
         "length": case_length, "older-ids": case_older_ids, "array-store": case_array_store,
         "array-fixed": case_array_fixed, "array-lists": case_array_lists, "array-access": case_array_access,
         "array-history": case_array_history, "array-loop": case_array_loop, "array-extremes": case_array_extremes,
         "array-append": case_array_append, "maths3": case_maths3, "maths2": case_maths2,
         "array-column": case_array_column, "edit": case_edit, "edit-formats": case_edit_formats}


if __name__ == "__main__":
    wbrun.main(CASES, limit=40)
