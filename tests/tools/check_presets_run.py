#!/usr/bin/env python3
"""Runs schematics of a preset manager with its preset parameter components through
`wirebench run` and compares every printed line with what a small model of programs computes on
its own: each program keeps one value per component, selecting a program makes its values live,
a value change is written into the current program unless the manager is locked, unlocking
stores the live values, the program count and the selection stay in range. Prints "ok CASE" per
case, or the differences, and exits 1 when any case differs.

    check_presets_run.py TOOL WORK_DIR CASE...

Cases: programs (three programs of a float, a boolean and a string, switched, edited, locked,
renamed), counts (the number of programs from input 0: programs added take the default, a count
below the current program moves it to the last one, counts outside 1 .. 9999 are not taken).
"""
import json
import os
import struct
import subprocess
import sys

STRING, FLOAT, INT, TRIGGER, BOOLEAN = 1, 2, 3, 9, 15
MANAGER, PFLOAT, PBOOL, PSTRING = 190, 189, 462, 536


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def io(label, type_id, x, y, side):
    key = "outputs" if side == "in" else "inputs"
    return {"type": 138 if side == "in" else 139, "label": label, "x": x, "y": y, key: [{"type": type_id}]}


def typed(kind, value):
    return {kind: value}


def manager_record(names, count):
    """The manager's record: the names, the lock flag, the program count."""
    return [typed("i32", len(names))] + [typed("str", n) for n in names] + [typed("u8", 0), typed("i32", count)]


def float_record(values, live):
    """A float's record (file version 175): the values, lock, live value, order, editing flag,
    and its empty automation track (order index, four flag bytes, value, no clips)."""
    track = [typed("i32", -1), typed("u8", 1), typed("u8", 0), typed("u8", 0), typed("u8", 0), typed("f32", 0),
             typed("i32", 0)]
    return ([typed("i32", len(values))] + [typed("f32", v) for v in values] +
            [typed("u8", 0), typed("f32", live), typed("f32", 1.0), typed("u8", 0)] + track)


def bool_record(values, live):
    track = [typed("i32", -1), typed("u8", 1), typed("u8", 0), typed("u8", 0), typed("u8", 0), typed("f32", 0),
             typed("i32", 0)]
    return ([typed("i32", len(values))] + [typed("u8", int(v)) for v in values] +
            [typed("u8", 0), typed("u8", int(live)), typed("f32", 2.0), typed("u8", 0)] + track)


def string_record(values, live):
    return ([typed("i32", len(values))] + [typed("str", v) for v in values] +
            [typed("u8", 0), typed("str", live), typed("f32", 3.0)])


class Model:
    """Programs as the preset manager and its components keep them."""

    def __init__(self, names, count, values, defaults):
        self.names = list(names)
        self.count = count
        self.current = 0
        self.locked = False
        self.stored = {k: list(v) for k, v in values.items()}
        self.defaults = defaults
        self.live = {k: v[0] for k, v in values.items()}

    def name(self, i):
        return self.names[i] if i < len(self.names) and self.names[i] else "Program %d" % (i + 1)

    def select(self, p):
        if 0 <= p < self.count and p != self.current:
            self.current = p
            for k in self.stored:
                self.live[k] = self.stored[k][p]

    def set(self, key, value):
        self.live[key] = value
        if not self.locked:
            self.stored[key][self.current] = value

    def lock(self, on, name_text=None):
        """Unlocking stores the live values; with a linked name input its whole text names the
        current program."""
        if self.locked and not on:
            for k in self.stored:
                self.stored[k][self.current] = self.live[k]
            if name_text is not None:
                self.rename(name_text, cut=False)
        self.locked = on

    def rename(self, text, cut=True):
        text = text[:24] if cut else text
        while len(self.names) <= self.current:
            self.names.append("")
        self.names[self.current] = text

    def set_count(self, n):
        if n < 1 or n > 9999 or n == self.count:
            return
        self.count = n
        for k in self.stored:
            self.stored[k] = (self.stored[k] + [self.defaults[k]] * n)[:n]
        if self.current >= n:
            self.current = n - 1
            for k in self.stored:
                self.live[k] = self.stored[k][self.current]

    def outputs(self):
        return {"Gain": f32(self.live["gain"]), "On": self.live.get("on", False), "Words": self.live.get("words", ""),
                "Current": self.current, "ProgName": self.name(self.current),
                "Names": "\r\n".join(self.name(i) for i in range(self.count))}


def schematic(inputs, names, count, gain, on, words):
    """inputs: (label, type, component index, input index) in order; the components: 0 manager,
    1 float, 2 boolean, 3 string."""
    comps = [{"type": MANAGER, "label": "programs", "x": 10, "y": 2, "data": manager_record(names, count)},
             {"type": PFLOAT, "label": "gain", "x": 30, "y": 2, "data": float_record(gain, gain[0])},
             {"type": PBOOL, "label": "on", "x": 30, "y": 20, "data": bool_record(on, on[0])},
             {"type": PSTRING, "label": "words", "x": 30, "y": 40, "data": string_record(words, words[0])}]
    links = [((0, 0), (1, 0)), ((0, 0), (2, 0)), ((0, 0), (3, 0))]
    for k, (label, type_id, target, pin) in enumerate(inputs):
        links.append(((len(comps), 0), (target, pin)))
        comps.append(io(label, type_id, 1, 2 + 4 * k, "in"))
    for label, type_id, source, pin in [("Gain", FLOAT, 1, 0), ("On", BOOLEAN, 2, 0), ("Words", STRING, 3, 0),
                                        ("Current", INT, 0, 1), ("ProgName", STRING, 0, 2), ("Names", STRING, 0, 3)]:
        links.append(((source, pin), (len(comps), 0)))
        comps.append(io(label, type_id, 60, 2 + 4 * len(comps), "out"))
    return {"type": 1, "label": "presets", "components": comps,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}


OUTPUTS = ["Gain", "On", "Words", "Current", "ProgName", "Names"]


def run(tool, work, case, tree, steps):
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    cmd = [tool, "run", path] + [a for s in steps for a in ("--step", s)]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    prints, block = [], {}
    for line in r.stdout.splitlines():
        name, _, value = line.partition(" = ")
        block[name] = json.loads(value)
        if len(block) == len(OUTPUTS):
            prints.append(block)
            block = {}
    return prints


def compare(prints, expected):
    problems = []
    if len(prints) != len(expected):
        return [f"{len(prints)} prints instead of {len(expected)}"]
    for k, (got, want) in enumerate(zip(prints, expected)):
        for name in OUTPUTS:
            g, w = got.get(name), want[name]
            same = f32(g) == w if isinstance(w, float) else (type(g) is type(w) and g == w)
            if not same:
                problems.append(f"print {k} {name}: got {g!r}, expected {w!r}")
    return problems


def case_programs(tool, work):
    inputs = [("Prog", INT, 0, 1), ("Name", STRING, 0, 2), ("Lock", BOOLEAN, 0, 3), ("Value", FLOAT, 1, 1),
              ("Flag", BOOLEAN, 2, 1), ("Text", STRING, 3, 1)]
    names, gain, on, words = ["Soft", "Half", "Full"], [0.25, 0.5, 1.0], [False, True, True], ["a", "b", "c"]
    tree = schematic(inputs, names, 3, gain, on, words)
    model = Model(names, 3, {"gain": gain, "on": on, "words": words}, {"gain": 0.0, "on": False, "words": ""})
    steps = ["Prog=2", "Value=0.75", "Prog=1", "Flag=false", "Text=\"zz\"", "Prog=2", "Prog=1", "Lock=true",
             "Value=0.125", "Prog=0", "Prog=1", "Value=0.375", "Lock=false", "Prog=0", "Prog=1",
             "Name=\"A name longer than twenty-four\"", "Prog=3", "Prog=-1", "Prog=0", "Lock=true", "Lock=false"]
    expected = [model.outputs()]
    name_text = ""  # what the name input holds
    for s in steps:
        key, _, text = s.partition("=")
        value = json.loads(text)
        if key == "Prog":
            model.select(value)
        elif key == "Value":
            model.set("gain", value)
        elif key == "Flag":
            model.set("on", value)
        elif key == "Text":
            model.set("words", value)
        elif key == "Lock":
            model.lock(value, name_text)
        elif key == "Name":
            name_text = value
            model.rename(value)
        expected.append(model.outputs())
    return compare(run(tool, work, "programs", tree, steps), expected)


def case_counts(tool, work):
    # A linked count input decides the count after the load: its source gives 0 then, which
    # counts as one program.
    inputs = [("Count", INT, 0, 0), ("Prog", INT, 0, 1), ("Value", FLOAT, 1, 1)]
    tree = schematic(inputs, [], 1, [0.5], [False], [""])
    model = Model([], 1, {"gain": [0.5], "on": [False], "words": [""]}, {"gain": 0.0, "on": False, "words": ""})
    steps = ["Count=4", "Prog=3", "Value=0.25", "Prog=2", "Value=0.125", "Prog=3", "Count=0", "Count=10000",
             "Count=-2", "Count=2", "Prog=1", "Count=5", "Prog=4"]
    expected = [model.outputs()]
    for s in steps:
        key, _, text = s.partition("=")
        value = json.loads(text)
        if key == "Count":
            model.set_count(value)
        elif key == "Prog":
            model.select(value)
        elif key == "Value":
            model.set("gain", value)
        expected.append(model.outputs())
    return compare(run(tool, work, "counts", tree, steps), expected)


CASES = {"programs": case_programs, "counts": case_counts}


def main():
    tool, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for case in cases:
        problems = CASES[case](tool, work)
        if problems:
            failed = True
            print(f"FAIL {case}:")
            for p in problems:
                print("  " + p)
        else:
            print(f"ok {case}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
