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
below the current program moves it to the last one, counts outside 1 .. 9999 are not taken),
tables (the table writer's text against one built here, the reader's values and names, a table
refused for a row nobody takes changes nothing), files (the saver's VST 2 bank file against one
built here, the loader on files built here: a good one, a cut one, another plug-in id, a version
out of range; a save stopped by the file size limit leaves the former file), order (the order
component's list in preset order and in host order).
"""
import json
import os
import struct

import wbrun  # the shared harness: one wirebench process per table

STRING, FLOAT, INT, TRIGGER, BOOLEAN = 1, 2, 3, 9, 15
MANAGER, PFLOAT, PBOOL, PSTRING = 190, 189, 462, 536


f32 = wbrun.f32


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


def run(tool, work, case, tree, steps, outputs=None, preexec=None):
    outputs = outputs or OUTPUTS
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    cmd = [tool, "run", path] + [a for s in steps for a in ("--step", s)]
    r = wbrun.call(cmd, capture_output=True, text=True, preexec_fn=preexec)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    prints, block = [], {}
    for line in r.stdout.splitlines():
        name, _, value = line.partition(" = ")
        block[name] = json.loads(value)
        if len(block) == len(outputs):
            prints.append(block)
            block = {}
    return prints


def compare(prints, expected, outputs=None):
    outputs = outputs or OUTPUTS
    problems = []
    if len(prints) != len(expected):
        return [f"{len(prints)} prints instead of {len(expected)}"]
    for k, (got, want) in enumerate(zip(prints, expected)):
        for name in outputs:
            g, w = got.get(name), want[name]
            same = f32(g) == w if isinstance(w, float) else (type(g) is type(w) and g == w)
            if not same:
                problems.append(f"print {k} {name}: got {g!r}, expected {w!r}")
    return problems


def modelled(model, steps, apply):
    """The outputs the model gives before the steps and after each: APPLY(KEY, VALUE) takes a step
    "KEY=VALUE" (VALUE as JSON) into the model."""
    expected = [model.outputs()]
    for s in steps:
        key, _, text = s.partition("=")
        apply(key, json.loads(text))
        expected.append(model.outputs())
    return expected


def case_programs(tool, work):
    inputs = [("Prog", INT, 0, 1), ("Name", STRING, 0, 2), ("Lock", BOOLEAN, 0, 3), ("Value", FLOAT, 1, 1),
              ("Flag", BOOLEAN, 2, 1), ("Text", STRING, 3, 1)]
    names, gain, on, words = ["Soft", "Half", "Full"], [0.25, 0.5, 1.0], [False, True, True], ["a", "b", "c"]
    tree = schematic(inputs, names, 3, gain, on, words)
    model = Model(names, 3, {"gain": gain, "on": on, "words": words}, {"gain": 0.0, "on": False, "words": ""})
    steps = ["Prog=2", "Value=0.75", "Prog=1", "Flag=false", "Text=\"zz\"", "Prog=2", "Prog=1", "Lock=true",
             "Value=0.125", "Prog=0", "Prog=1", "Value=0.375", "Lock=false", "Prog=0", "Prog=1",
             "Name=\"A name longer than twenty-four\"", "Prog=3", "Prog=-1", "Prog=0", "Lock=true", "Lock=false"]
    name_text = ""  # what the name input holds

    def apply(key, value):
        nonlocal name_text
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
    expected = modelled(model, steps, apply)
    return compare(run(tool, work, "programs", tree, steps), expected)


def case_counts(tool, work):
    # A linked count input decides the count after the load: its source gives 0 then, which
    # counts as one program.
    inputs = [("Count", INT, 0, 0), ("Prog", INT, 0, 1), ("Value", FLOAT, 1, 1)]
    tree = schematic(inputs, [], 1, [0.5], [False], [""])
    model = Model([], 1, {"gain": [0.5], "on": [False], "words": [""]}, {"gain": 0.0, "on": False, "words": ""})
    steps = ["Count=4", "Prog=3", "Value=0.25", "Prog=2", "Value=0.125", "Prog=3", "Count=0", "Count=10000",
             "Count=-2", "Count=2", "Prog=1", "Count=5", "Prog=4"]

    def apply(key, value):
        if key == "Count":
            model.set_count(value)
        elif key == "Prog":
            model.select(value)
        elif key == "Value":
            model.set("gain", value)
    expected = modelled(model, steps, apply)
    return compare(run(tool, work, "counts", tree, steps), expected)


LOAD, SAVE, FROM_TEXT, TO_TEXT, ORDER = 1163, 1164, 1159, 1160, 1161


def storage_schematic(storage, inputs, outputs, names, gain, on, words):
    """The manager (0) and the float (1), boolean (2) and string (3) of `schematic`, then the
    storage components (type ids), each with its Preset output linked to the three; inputs and
    outputs: (label, type, component index, pin)."""
    comps = [{"type": MANAGER, "label": "programs", "x": 10, "y": 2, "data": manager_record(names, len(gain))},
             {"type": PFLOAT, "label": "gain", "x": 30, "y": 2, "data": float_record(gain, gain[0])},
             {"type": PBOOL, "label": "on", "x": 30, "y": 20, "data": bool_record(on, on[0])},
             {"type": PSTRING, "label": "words", "x": 30, "y": 40, "data": string_record(words, words[0])}]
    links = [((0, 0), (k, 0)) for k in (1, 2, 3)]
    for type_id in storage:
        links += [((len(comps), 0), (k, 0)) for k in (1, 2, 3)]
        comps.append({"type": type_id, "label": "s%d" % type_id, "x": 60, "y": 2 + 20 * len(comps)})
    for k, (label, type_id, target, pin) in enumerate(inputs):
        links.append(((len(comps), 0), (target, pin)))
        comps.append(io(label, type_id, 1, 60 + 4 * k, "in"))
    for k, (label, type_id, source, pin) in enumerate(outputs):
        links.append(((source, pin), (len(comps), 0)))
        comps.append(io(label, type_id, 90, 2 + 4 * k, "out"))
    return {"type": 1, "label": "storage", "components": comps,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}


def trig(n):
    return {"trigger": n}


def case_tables(tool, work):
    """The table writer's text against the table built here; the reader's values, names and
    triggers, and a table refused for a row no component takes, which changes nothing."""
    names, gain, on, words = ["Soft", "Half", "Full"], [0.25, 0.5, 1.0], [False, True, True], ["a", "b\tx", "c"]
    inputs = [("Names", STRING, 5, 0), ("Write", TRIGGER, 5, 2), ("Table", STRING, 4, 0), ("Read", TRIGGER, 4, 3),
              ("Prog", INT, 0, 1)]
    outputs = [("Text", STRING, 5, 1), ("ReadNames", STRING, 4, 1), ("Done", TRIGGER, 4, 2), ("Failed", TRIGGER, 4, 3),
               ("Gain", FLOAT, 1, 0), ("On", BOOLEAN, 2, 0)]
    tree = storage_schematic([FROM_TEXT, TO_TEXT], inputs, outputs, names, gain, on, words)
    esc = lambda t: t.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
    table = ("Preset Table Format\r\nNumber of programs = 3\r\nNumber of parameters = 3\r\n\r\nParameter\tType\tA\tB"
             "\tProgram 2\r\n" +
             "Param\tFloat\t" + "\t".join("%.6f" % v for v in gain) + "\r\n" +
             "Param\tBool\t" + "\t".join("1" if v else "0" for v in on) + "\r\n" +
             "\tString\t" + "\t".join(esc(w) for w in words) + "\r\n")
    good = ("Preset Table Format\r\nNumber of programs = 3\r\nNumber of parameters = 2\r\n\r\nParameter\tType\tX\tY\tZ"
            "\r\nParam\tFloat\t0.125\t0.375\r\nParam\tBool\t1\t0\t1\r\nOther\tString\tq\tr\ts\r\n")
    refused = ("preset table format\r\nNumber of programs = 3\r\nNumber of parameters = 2\r\n\r\nParameter\tType\tX"
               "\r\nParam\tFloat\t0.9\t0.9\t0.9\r\nNope\tBool\t1\t1\t1\r\n")
    steps = ["Names=\"A,B\"", "Write!", "Table=" + json.dumps(good), "Read!", "Prog=1", "Table=" + json.dumps(refused),
             "Read!"]
    base = {"Text": "", "ReadNames": "", "Done": trig(0), "Failed": trig(0), "Gain": f32(0.25), "On": False}
    expected = [base, dict(base), dict(base, Text=table), dict(base, Text=table),
                # the float's third value is missing: the default (0)
                dict(base, Text=table, ReadNames="X\r\nY\r\nZ", Done=trig(1), Gain=f32(0.125), On=True),
                dict(base, Text=table, ReadNames="X\r\nY\r\nZ", Gain=f32(0.375), On=False),
                dict(base, Text=table, ReadNames="X\r\nY\r\nZ", Gain=f32(0.375), On=False),
                dict(base, Text=table, Failed=trig(1), Gain=f32(0.375), On=False)]
    labels = [o[0] for o in outputs]
    return compare(run(tool, work, "tables", tree, steps, labels), expected, labels)


def fxb(one, plugin_id, version, names, blocks, current=0):
    """A VST 2 bank (or program) file around the chunk, built here from the layout."""
    data = b"/C/" + struct.pack("<i", version) + (b"WbCc" if one else b"WbCa")
    data += struct.pack("<IIi", 2, len(names), current)
    for n in names:
        data += bytes([len(n)]) + n.encode()
    data += struct.pack("<I", len(blocks))
    for kind, body in blocks:
        data += struct.pack("<I", kind) + body
    head = b"CcnK" + struct.pack(">I", len(data) + (52 if one else 152)) + (b"FPCh" if one else b"FBCh")
    head += struct.pack(">I", 1) + plugin_id.encode() + struct.pack(">II", version, 1 if one else len(names))
    head += (names[0].encode()[:27].ljust(28, b"\0") if one else bytes(128)) + struct.pack(">I", len(data))
    return head + data


def float_block(values):
    return struct.pack("<I", len(values)) + b"".join(struct.pack("<f", v) for v in values)


def bool_block(values):
    return struct.pack("<i", len(values)) + bytes(int(v) for v in values)


def string_block(values):
    return struct.pack("<i", len(values)) + b"".join(bytes([len(v)]) + v.encode() for v in values)


def case_files(tool, work):
    """The saver's file against the file built here (a two-letter id padded with spaces, two
    names and a default one); the loader's values, version and current program from a file built
    here; files refused for a cut, another id, a version out of range: nothing changes."""
    names, gain, on, words = ["Soft", "Half", "Full"], [0.25, 0.5, 1.0], [False, True, True], ["a", "b", "c"]
    saved = os.path.join(work, "saved.fxb")
    good, cut, other = (os.path.join(work, n) for n in ("good.fxb", "cut.fxb", "other.fxb"))
    blocks = [(0, float_block([0.125, 0.75, 0.5])), (3, bool_block([True, False, True])), (2, string_block(["x", "y", "z"]))]
    good_bytes = fxb(False, "WB  ", 9, ["P", "Q", "R"], blocks, current=2)
    with open(good, "wb") as f:
        f.write(good_bytes)
    with open(cut, "wb") as f:
        f.write(fxb(False, "WB  ", 9, ["P", "Q", "R"], blocks)[:-3])
    with open(other, "wb") as f:
        f.write(fxb(False, "XY  ", 9, ["P", "Q", "R"], blocks))
    inputs = [("SavePath", STRING, 5, 0), ("SaveNames", STRING, 5, 1), ("Id", STRING, 5, 3), ("SaveVersion", INT, 5, 4),
              ("Save", TRIGGER, 5, 5), ("LoadPath", STRING, 4, 0), ("LoadId", STRING, 4, 3), ("Low", INT, 4, 4),
              ("Load", TRIGGER, 4, 6)]
    outputs = [("Saved", TRIGGER, 5, 1), ("SaveFailed", TRIGGER, 5, 2), ("LoadNames", STRING, 4, 1),
               ("Loaded", TRIGGER, 4, 2), ("LoadFailed", TRIGGER, 4, 3), ("Version", INT, 4, 4), ("Current", INT, 4, 5),
               ("Gain", FLOAT, 1, 0), ("On", BOOLEAN, 2, 0), ("Words", STRING, 3, 0)]
    tree = storage_schematic([LOAD, SAVE], inputs, outputs, names, gain, on, words)
    steps = ["SavePath=" + json.dumps(saved), "SaveNames=" + json.dumps("A,\r\nB"), "Id=\"WB\"", "SaveVersion=7", "Save!",
             "LoadId=\"WB\"", "LoadPath=" + json.dumps(cut), "Load!", "LoadPath=" + json.dumps(other), "Load!",
             "LoadPath=" + json.dumps(good), "Low=10", "Load!", "Low=9", "Load!"]
    base = {"Saved": trig(0), "SaveFailed": trig(0), "LoadNames": "", "Loaded": trig(0), "LoadFailed": trig(0),
            "Version": 0, "Current": 0, "Gain": f32(0.25), "On": False, "Words": "a"}
    expected = [base] + [dict(base)] * 4 + [dict(base, Saved=trig(1))] + [dict(base)] * 2
    expected += [dict(base, LoadFailed=trig(1)), dict(base), dict(base, LoadFailed=trig(1)), dict(base), dict(base),
                 dict(base, LoadFailed=trig(1)), dict(base), dict(base, Loaded=trig(1), LoadNames="P\r\nQ\r\nR",
                                                                Version=9, Current=2, Gain=f32(0.125), On=True,
                                                                Words="x")]
    labels = [o[0] for o in outputs]
    problems = compare(run(tool, work, "files", tree, steps, labels), expected, labels)
    want = fxb(False, "WB  ", 7, ["A", "B", "Program 2"], [(0, float_block(gain)), (3, bool_block(on)),
                                                          (2, string_block(words))])
    with open(saved, "rb") as f:
        got = f.read()
    if got != want:
        problems.append(f"the saved file differs: {got!r} instead of {want!r}")
    # A save that fails part way (the file size limit stops the write) leaves the former file.
    import resource
    import signal

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))

    prints = run(tool, work, "files-limited", tree, steps[:5], labels, limited)
    if prints[-1]["SaveFailed"] != trig(1):
        problems.append(f"the limited save did not fail: {prints[-1]!r}")
    with open(saved, "rb") as f:
        if f.read() != want:
            problems.append("a failed save changed the former file")
    if any(n.startswith(os.path.basename(saved) + ".tmp.") for n in os.listdir(os.path.dirname(saved))):
        problems.append("a failed save left its temporary file")
    return problems


def case_order(tool, work):
    """The order component lists the names in preset order, or automatable ones first."""
    names, gain, on, words = ["Soft"], [0.25], [False], ["a"]
    inputs = [("Host", BOOLEAN, 4, 0), ("List", TRIGGER, 4, 1), ("NotAuto", BOOLEAN, 1, 5), ("FName", STRING, 1, 2),
              ("BName", STRING, 2, 2), ("SName", STRING, 3, 2)]
    outputs = [("Order", STRING, 4, 1)]
    tree = storage_schematic([ORDER], inputs, outputs, names, gain, on, words)
    steps = ["FName=\"f\"", "BName=\"b\"", "SName=\"s\"", "List!", "Host=true", "List!"]
    # Orders: float 1, boolean 2, string 3; the float is not automatable (its input 5 is false).
    expected = [{"Order": ""}] * 4 + [{"Order": "f\r\nb\r\ns"}] * 2 + [{"Order": "b\r\nf\r\ns"}]
    labels = [o[0] for o in outputs]
    return compare(run(tool, work, "order", tree, steps, labels), expected, labels)


CASES = {"programs": case_programs, "counts": case_counts, "tables": case_tables, "files": case_files,
         "order": case_order}


if __name__ == "__main__":
    wbrun.main(CASES)
