#!/usr/bin/env python3
"""Writes module blobs that hold retired component kinds, byte by byte from their record layout
(tests/model/module_records.py), and checks what `wirebench` makes of them: every retired kind
becomes a module and its stored data is consumed so that the rest of the file reads on (a
module input after them keeps its label), the module wrapper kind (1070) gets a module input and
output per stored pin with its type and label and takes links at those pins, a resave holds no
retired id any more, damaged counts are refused with a clear error, and the kinds that sent
triggers once loaded send them out of their modules. Prints "ok CASE" per case
or the differences, and exits 1 when any case differs.

    check_retired.py TOOL WORK_DIR
"""
import json
import os

import numpy as np
import struct
import sys

import wbrun  # the shared harness: one wirebench process per table

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
import module_records as m  # noqa: E402

V = 175
FLOAT, STRING, INT, TRIGGER, FLOAT_ARRAY = 2, 1, 3, 9, 23


def retired(type_id, x, y, label, data):
    return struct.pack("<h", type_id) + m.common(V, x, y, label) + data


def counted(n, size):
    """A stored count and that many elements of `size` bytes."""
    return struct.pack("<i", n) + b"\x07" * (n * size)


def wrapper_data(pins, block=b"", count=None):
    data = m.string("caption") + m.string("note")
    data += struct.pack("<i", len(pins) if count is None else count)
    for type_, label in pins:
        data += struct.pack("<h", type_) + m.string(label)
    data += struct.pack("<B", 1 if block else 0)
    if block:
        data += struct.pack("<I", len(block)) + block
    return data


def schematic(damaged=None):
    slots = [
        m.module_io(V, 138, FLOAT, 1, "", 1, 2, "in"),                                     # 0
        retired(120, 10, 2, "curve", counted(2, 4) + counted(1, 4)),                      # 1
        retired(156, 10, 8, "", counted(2, 8) if damaged != 156 else struct.pack("<i", -1)),  # 2
        retired(1069, 10, 14, "", m.string("a") + m.string("b") + counted(3, 4)),          # 3
        retired(1070, 10, 20, "wrap", wrapper_data([(FLOAT, "x"), (STRING, "name")], b"abc",
                                                     count=0x40000000 if damaged == 1070 else None)),  # 4
        retired(31, 10, 40, "", b""),                                                      # 5
        m.module_io(V, 139, FLOAT, 1, "", 40, 2, "out"),                                   # 6
        m.module_io(V, 138, STRING, 1, "", 1, 6, "after"),                                 # 7
    ]
    links = [m.link(V, 0, 0, 4, 0), m.link(V, 7, 0, 4, 1), m.link(V, 4, 0, 6, 0)]
    return m.blob(V, "old", slots, links)


def tool_run(tool, *args):
    return wbrun.call([tool, *args], capture_output=True, text=True)


def resaved_components(tool, path, again, problems):
    """The components of PATH saved again as AGAIN (`module resave`) and dumped; None, with the
    failure added to PROBLEMS, when either command failed."""
    resave = tool_run(tool, "module", "resave", path, again)
    second = tool_run(tool, "module", "dump", again)
    if resave.returncode != 0 or second.returncode != 0:
        problems.append(f"resave failed: {resave.stderr}{second.stderr}")
        return None
    return json.loads(second.stdout)["components"]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    path = os.path.join(work, "retired.bin")
    with open(path, "wb") as f:
        f.write(schematic())
    dump = tool_run(tool, "module", "dump", path)
    if dump.returncode != 0:
        problems.append(f"dump failed: {dump.stderr}")
    else:
        tree = json.loads(dump.stdout)
        comps = tree["components"]
        labels = [c.get("label") for c in comps]
        if labels != ["in", "curve", "Retired 156", "Retired 1069", "wrap", "Retired 31, 201", "out", "after"]:
            problems.append(f"labels {labels}")
        if [c["type"] for c in comps[1:6]] != [1] * 5:
            problems.append(f"retired kinds are not modules: {[c['type'] for c in comps[1:6]]}")
        wrap = comps[4]
        ios = [(c["type"], c.get("label"), c.get("x"), c.get("y")) for c in wrap.get("components", [])]
        want = [(138, "x", 40, 44), (139, "x", 53, 44), (138, "name", 40, 48), (139, "name", 53, 48)]
        if ios != want:
            problems.append(f"wrapper pins {ios} instead of {want}")
        if len(tree["links"]) != 3:
            problems.append(f"links {tree['links']}")
    # Resaved, no retired id is left and the file reads as before.
    resaved = resaved_components(tool, path, os.path.join(work, "resaved.bin"), problems)
    if resaved is not None and resaved[4].get("label") != "wrap":
        problems.append("the resaved wrapper lost its label")
    # It runs: the wrapper's pins take the links (its inside is not wired, so out reads 0).
    run = tool_run(tool, "run", path, "--step", "in=2.5", "--step", 'after="x"')
    if run.returncode != 0 or run.stdout.splitlines() != ["out = 0"] * 3:
        problems.append(f"run gave {run.returncode}: {run.stdout}{run.stderr}")
    # Damaged counts: refused, naming the retired type.
    for kind in (156, 1070):
        bad = os.path.join(work, f"damaged{kind}.bin")
        with open(bad, "wb") as f:
            f.write(schematic(damaged=kind))
        r = tool_run(tool, "module", "dump", bad)
        if r.returncode == 0 or f"retired type ({kind})" not in r.stderr:
            problems.append(f"damaged {kind}: exit {r.returncode}, {r.stderr.strip()}")
    report("retired", problems)
    report("transforms", transforms(tool, work))
    report("valuecontrols", value_controls(tool, work))
    report("loadtriggers", load_triggers(tool, work))


def report(case, problems):
    if problems:
        print(f"FAIL {case}:")
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print(f"ok {case}")


def floats(values):
    return struct.pack("<i", len(values)) + struct.pack(f"<{len(values)}f", *values)


def transforms(tool, work):
    """A retired forward transform (479) holding saved results feeds the old transform (178),
    whose outputs are the schematic's; a marker (405) sits beside them."""
    saved = [1.0, 0.0, 0.0, 0.0]
    slots = [
        retired(479, 10, 2, "", floats(saved) + floats([])),                   # 0
        retired(178, 20, 2, "fft", b""),                                      # 1
        m.module_io(V, 139, FLOAT_ARRAY, 1, "", 40, 2, "re"),                 # 2
        m.module_io(V, 139, FLOAT_ARRAY, 1, "", 40, 4, "im"),                 # 3
        retired(405, 20, 10, "marker", b""),                                  # 4
        m.module_io(V, 138, TRIGGER, 1, "", 1, 6, "go"),                      # 5
    ]
    links = [m.link(V, 0, 0, 1, 0), m.link(V, 0, 1, 1, 1), m.link(V, 1, 0, 2, 0), m.link(V, 1, 1, 3, 0),
             m.link(V, 5, 0, 1, 2)]
    path = os.path.join(work, "transforms.bin")
    with open(path, "wb") as f:
        f.write(m.blob(V, "old", slots, links))
    problems = []
    dump = tool_run(tool, "module", "dump", path)
    if dump.returncode != 0:
        return [f"dump failed: {dump.stderr}"]
    comps = json.loads(dump.stdout)["components"]
    if [c["type"] for c in comps] != [1, 1, 139, 139, 405, 138]:
        problems.append(f"types {[c['type'] for c in comps]}")
    # numpy's forward transform scaled by 1/n, as the transform kinds scale it.
    spectrum = np.fft.fft(np.array(saved)) / len(saved)
    want = [float(np.float32(v)) for v in spectrum.real], [float(np.float32(v)) for v in spectrum.imag]
    run = tool_run(tool, "run", path, "--step", "go!")
    lines = [line.partition(" = ") for line in run.stdout.splitlines()]
    got = [(name, json.loads(value)) for name, _, value in lines]
    expected = [("re", want[0]), ("im", want[1])] * 2
    if run.returncode != 0 or len(got) != len(expected) or any(
            n != en or len(v) != len(ev) or any(abs(a - b) > 1e-7 for a, b in zip(v, ev))
            for (n, v), (en, ev) in zip(got, expected)):
        problems.append(f"run gave {run.returncode}: {got} instead of {expected} {run.stderr}")
    resaved = resaved_components(tool, path, os.path.join(work, "transforms-resaved.bin"), problems)
    if resaved is not None and [c["type"] for c in resaved] != [1, 1, 139, 139, 405, 138]:
        problems.append("the resave changed the kinds")
    return problems


def value_controls(tool, work):
    """The old value controls (108: second value, 110: first, 111: both) and the old panel (146)
    load as modules whose drag accumulator and front panel take their data over, and save as those
    modules (ModuleRetired's tests check the data taken over); the older panel kinds 16 and 400
    load and save their panel record; the rest of the file reads on."""
    # A panel record: view (2, 3), outline 14 x 9, an anchor reference, edges left and top,
    # framed, content (1, 1, 6, 4), enabled.
    panel = struct.pack("<4fB4fB4fB", 2, 3, 14, 9, 0x14, -3, -2, 5, 4, 3, 1, 1, 6, 4, 1)
    stored = {108: struct.pack("<f", 0.25), 110: struct.pack("<f", 5.0), 111: struct.pack("<ff", 5.0, -3.5),
              146: panel, 16: panel, 400: panel}
    slots = [retired(kind, 10, 2 + 10 * k, f"control{kind}", data) for k, (kind, data) in enumerate(stored.items())]
    slots.append(m.module_io(V, 138, FLOAT, 1, "", 1, 2, "after"))
    path = os.path.join(work, "controls.bin")
    with open(path, "wb") as f:
        f.write(m.blob(V, "old", slots, []))
    problems = []
    dump = tool_run(tool, "module", "dump", path)
    if dump.returncode != 0:
        return [f"dump failed: {dump.stderr}"]
    comps = json.loads(dump.stdout)["components"]
    if [(c["type"], c.get("label")) for c in comps] != [
            (1, "control108"), (1, "control110"), (1, "control111"), (1, "control146"), (16, "control16"),
            (400, "control400"), (138, "after")]:
        problems.append(f"components {[(c['type'], c.get('label')) for c in comps]}")
    again = os.path.join(work, "controls-resaved.bin")
    resave = tool_run(tool, "module", "resave", path, again)
    if resave.returncode != 0:
        return problems + [f"resave failed: {resave.stderr}"]
    with open(again, "rb") as f:
        saved = f.read()
    for kind, data in stored.items():
        if kind in (108, 110, 111, 146):
            continue  # saved as the modules they became
        record = struct.pack("<h", kind)
        label = m.string(f"control{kind}") + data
        if record not in saved or label not in saved:
            problems.append(f"the resave lost kind {kind} or its stored values")
    second = tool_run(tool, "module", "dump", again)
    if second.returncode != 0 or [c.get("label") for c in json.loads(second.stdout)["components"]] != [
            "control108", "control110", "control111", "control146", "control16", "control400", "after"]:
        problems.append(f"the resave reads back differently: {second.stdout}{second.stderr}")
    return problems


def load_triggers(tool, work):
    """The kinds that sent triggers once loaded (168 into its input 0 when linked, 230 into 3 and
    into 4 when linked, 446 and 447 into 3 and 4, 618 into 5 when linked): each trigger leaves the
    module by the output of its index, where a counter (326) of the file counts it, once for the
    load; the linked inputs pass later triggers on too."""
    kinds = [(168, "a"), (168, "b"), (230, "a"), (446, "a"), (447, "a"), (618, "a")]
    slots = [m.module_io(V, 138, TRIGGER, 1, "", 1, 2, "go")]
    slots += [retired(kind, 10, 2 + 8 * k, f"r{kind}{tag}", b"") for k, (kind, tag) in enumerate(kinds)]
    # The outputs watched, as (slot of the retired kind, its output).
    watched = {"a168": (1, 0), "b168": (2, 0), "a230_3": (3, 3), "a230_4": (3, 4), "a446_3": (4, 3), "a446_4": (4, 4),
               "a447_3": (5, 3), "a447_4": (5, 4), "a618_5": (6, 5)}
    links = [m.link(V, 0, 0, 1, 0), m.link(V, 0, 0, 6, 5)]  # go into the linked 168 and 618
    for k, (name, (slot, out)) in enumerate(watched.items()):
        counter = len(slots)
        slots.append(struct.pack("<h", 326) + m.common(V, 40, 2 + 2 * k, "") + struct.pack("<i", 0))
        slots.append(m.module_io(V, 139, INT, 1, "", 60, 2 + 2 * k, name))
        links += [m.link(V, slot, out, counter, 0), m.link(V, counter, 0, counter + 1, 0)]
    path = os.path.join(work, "loadtriggers.bin")
    with open(path, "wb") as f:
        f.write(m.blob(V, "old", slots, links))
    run = tool_run(tool, "run", path, "--step", "go!")
    if run.returncode != 0:
        return [f"run failed: {run.stdout}{run.stderr}"]
    got = [line.partition(" = ") for line in run.stdout.splitlines()]
    got = [(name, json.loads(value)) for name, _, value in got]
    loaded = {"a168": 1, "b168": 0, "a230_3": 1, "a230_4": 0, "a446_3": 1, "a446_4": 1, "a447_3": 1, "a447_4": 1,
              "a618_5": 1}
    fired = dict(loaded, a168=2, a618_5=2)
    want = [(name, counts[name]) for counts in (loaded, fired) for name in watched]
    return [] if got == want else [f"run printed {got} instead of {want}"]

if __name__ == "__main__":
    main()
