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
rotation), array-history, array-loop, array-extremes, array-append.
"""
import copy
import json
import math
import os
import struct
import subprocess
import sys

TYPES = {"String": 1, "Float": 2, "Int": 3, "Area": 8, "Trigger": 9, "Colour": 13, "Boolean": 15, "FloatArray": 23,
         "IntArray": 24, "PointArray": 29, "StringArray": 33, "Point": 52, "Template": 20}
OPS = {"eq": (1048, 622), "lt": (1049, 623), "lte": (1050, 624), "gt": (1051, 625), "gte": (1052, 626)}
NO_COLOUR = 0xFF000000


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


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


def same(expected, got):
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


def run(tool, path, steps):
    cmd = [tool, "run", path] + [a for s in steps for a in ("--step", s)]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return [(line.partition(" = ")[0], json.loads(line.partition(" = ")[2])) for line in r.stdout.splitlines()]


def dump(tool, path):
    r = subprocess.run([tool, "module", "dump", path], capture_output=True, text=True, check=True)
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
        subprocess.run([self.tool, "module", "build", base + ".json", base + ".bin"], check=True)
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
    # Nothing chosen and nothing linked that it takes: Template, length 0.
    g = Group("x_", 1172, [("in", "Float")], [("n", "Int")])
    g.expected.append({"n": 0})
    g.step("in", 3, {"n": 0})
    groups.append(g)
    case.check(groups, pin_types=[([k], ["Int"]) for k in kinds] + [(["Template"], ["Int"])])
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
                if i >= 0:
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
                            ("arr", [e[1], e[0]]), ("i", 5), ("ins", None), ("arr", [])]:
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


CASES = {"compare": case_compare, "compare-trigger": lambda t, w: case_compare(t, w, True), "changed": case_changed,
         "changed-record": case_changed_record, "select": case_select, "lswitch": case_lswitch,
         "length": case_length, "older-ids": case_older_ids, "array-store": case_array_store,
         "array-fixed": case_array_fixed, "array-lists": case_array_lists, "array-access": case_array_access,
         "array-history": case_array_history, "array-loop": case_array_loop, "array-extremes": case_array_extremes,
         "array-append": case_array_append}


def main():
    tool, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for name in cases:
        problems = CASES[name](tool, work)
        if problems:
            failed = True
            print(f"FAIL {name}:")
            for p in problems[:40]:
                print("  " + p)
        else:
            print(f"ok {name}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
