#!/usr/bin/env python3
"""Runs the signal analyser through `wirebench run`: a DSP code component's poly output feeds its
stream input, a trigger analyses, and the printed values are compared with the code's float32
recurrence computed here; the cycle list has one count per sample, the listing has both
sections. Prints "ok CASE" per case, or the differences, and exits 1 when any case differs.

    check_signal_analyser.py TOOL WORK_DIR CASE...

Cases:
  values    an accumulator with an initial value from its stage-0 block: 1 sample for the counts
            0, 1 and -5, then 1000 samples; an unfed input gives zeros.
  oversize  code larger than the 120000-byte buffers: nothing runs, the listing stays empty and
            the message says so; code between 90000 and 120000 bytes runs after its warning.
  voices    the analysed section is also played by voices (MIDI to voices, voices to poly, poly
            to mono, an output): the analysis runs it on a voice of its own (no note: velocity
            0) while the note that plays goes on accumulating undisturbed.
"""
import json
import os

import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)

import numpy as np

INT, TRIGGER, STRING, FLOAT_ARRAY, MIDI, MONO = 3, 9, 1, 23, 4, 6


def run(tool, path, steps):
    cmd = [tool, "run", path] + [a for s in steps for a in ("--step", s)]
    r = wbrun.call(cmd, capture_output=True, text=True, env=dict(os.environ, WIREBENCH_DEBUG="1"))
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd[:3])} exited {r.returncode}: {r.stdout[-2000:]}{r.stderr[-2000:]}")
    lines = []
    for line in r.stdout.splitlines():
        name, _, value = line.partition(" = ")
        lines.append((name, json.loads(value)))
    return lines, r.stderr


def analyser_module(work, name, code):
    """Inputs n (Int) and go (Trigger); a DSP code component (when code is given) feeding the
    analyser; outputs values, listing and cycles."""
    comps = [{"type": 138, "label": "n", "x": 1, "y": 2, "outputs": [{"type": INT}]},
             {"type": 138, "label": "go", "x": 1, "y": 4, "outputs": [{"type": TRIGGER}]},
             {"type": 145, "label": "A", "x": 20, "y": 2},
             {"type": 139, "label": "values", "x": 40, "y": 2, "inputs": [{"type": FLOAT_ARRAY}]},
             {"type": 139, "label": "listing", "x": 40, "y": 4, "inputs": [{"type": STRING}]},
             {"type": 139, "label": "cycles", "x": 40, "y": 6, "inputs": [{"type": FLOAT_ARRAY}]}]
    links = [((0, 0), (2, 1)), ((1, 0), (2, 2)), ((2, 0), (3, 0)), ((2, 1), (4, 0)), ((2, 2), (5, 0))]
    if code is not None:
        comps.append({"type": 154, "label": "dsp", "x": 10, "y": 2, "code": code})
        links.append(((6, 1), (2, 0)))  # output 0 of a code component is its message text
    tree = {"type": 1, "label": name, "components": comps,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    return path


def analyses(lines):
    """The printed outputs after each step, as dicts."""
    return [dict(lines[i:i + 3]) for i in range(0, len(lines), 3)]


def accumulator(start, step, n):
    acc, out = np.float32(start), []
    for _ in range(n):
        acc = np.float32(acc + np.float32(step))
        out.append(float(acc))
    return out


def check_analysis(bad, name, got, want_values):
    if got["values"] != want_values:
        bad.append((name, "values", got["values"][:8], want_values[:8]))
    cycles = got["cycles"]
    if len(cycles) != len(want_values) or any(c < 0 for c in cycles):
        bad.append((name, "cycles", len(cycles)))
    text = got["listing"]
    if not text.startswith("***** Init ***** \r\n") or "\r\n***** Sample Rate ***** \r\n" not in text:
        bad.append((name, "listing", text[:80]))


def case_values(tool, work):
    bad = []
    code = "polyout out; float acc; stage(0) { acc = 3; } acc = acc + 0.25; out = acc;"
    path = analyser_module(work, "analyse", code)
    steps = ["n=0", "go!", "n=1", "go!", "n=-5", "go!", "n=1000", "go!"]
    lines, _ = run(tool, path, steps)
    prints = analyses(lines)
    if prints[0] != {"values": [], "listing": "", "cycles": []}:
        bad.append(("before any analysis", prints[0]))
    for k, n in ((2, 1), (4, 1), (6, 1), (8, 1000)):
        # Every analysis starts again from the initial values.
        check_analysis(bad, "%d samples" % n, prints[k], accumulator(3, 0.25, n))
    path = analyser_module(work, "unfed", None)
    lines, _ = run(tool, path, ["n=4", "go!"])
    check_analysis(bad, "unfed input", analyses(lines)[-1], [0.0] * 4)
    return bad


def case_oversize(tool, work):
    bad = []
    # Each statement compiles to a few instructions (about 25 bytes): 1000 of them fit, 4000
    # pass the 90000-byte warning and still fit, 6000 do not fit the 120000-byte buffers.
    def settled(statements, n):
        acc, out = np.float32(0), []
        for _ in range(n):
            for _ in range(statements):
                acc = np.float32(np.float32(acc * np.float32(0.5)) + np.float32(0.25))
            out.append(float(acc))
        return out

    warning = "error: using more than 90000 bytes"
    refusal = "more than the 120000 bytes of its buffer: nothing is run"
    for statements, warned, runs in ((1000, False, True), (4000, True, True), (6000, False, False)):
        code = "polyout out; float acc; " + "acc = acc * 0.5 + 0.25; " * statements + "out = acc;"
        path = analyser_module(work, "size%d" % statements, code)
        lines, err = run(tool, path, ["n=3", "go!"])
        got = analyses(lines)[-1]
        if (warning in err) != warned:
            bad.append((statements, "warning", warned, err[-300:]))
        if (refusal in err) == runs:
            bad.append((statements, "refusal", not runs, err[-300:]))
        if runs:
            check_analysis(bad, "%d statements" % statements, got, settled(statements, 3))
        elif got != {"values": [], "listing": "", "cycles": []}:
            bad.append((statements, "code that does not fit ran", got["listing"][:80], got["values"]))
    return bad


def case_voices(tool, work):
    bad = []
    code = "polyin vel; polyout out; float acc; acc = acc + vel + 0.25; out = acc;"
    comps = [{"type": 138, "label": "n", "x": 1, "y": 2, "outputs": [{"type": INT}]},
             {"type": 138, "label": "go", "x": 1, "y": 4, "outputs": [{"type": TRIGGER}]},
             {"type": 145, "label": "A", "x": 20, "y": 2},
             {"type": 139, "label": "values", "x": 40, "y": 2, "inputs": [{"type": FLOAT_ARRAY}]},
             {"type": 138, "label": "Notes", "x": 1, "y": 8, "outputs": [{"type": MIDI}]},
             {"type": 492, "label": "m2v", "x": 5, "y": 8},
             {"type": 610, "label": "v2p", "x": 10, "y": 8},
             {"type": 154, "label": "dsp", "x": 15, "y": 8, "code": code},
             {"type": 8, "label": "mix", "x": 25, "y": 8},
             {"type": 139, "label": "Out", "x": 40, "y": 8, "inputs": [{"type": MONO}]}]
    links = [((0, 0), (2, 1)), ((1, 0), (2, 2)), ((2, 0), (3, 0)), ((4, 0), (5, 0)), ((5, 0), (6, 0)),
             ((6, 2), (7, 0)),  # the velocity / 127
             ((7, 1), (8, 0)), ((7, 1), (2, 0)), ((8, 0), (9, 0))]
    tree = {"type": 1, "label": "voices", "components": comps,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}
    # The analyser beside the mixer puts poly end points of both kinds in one network: the window
    # makes that link only with Shift held.
    tree["links"][7]["forced"] = True
    path = os.path.join(work, "voices.json")
    with open(path, "w") as f:
        json.dump(tree, f)
    steps = ["n=4", 'Notes="90 3C 7F"', "samples:3", "go!", "samples:2", "go!", "samples:1"]
    lines, _ = run(tool, path, steps)
    prints = [dict(lines[i:i + 2]) for i in range(0, len(lines), 2)]
    analysed = accumulator(0, 0.25, 4)  # no note in the analysed voice
    played = accumulator(0, np.float32(np.float32(1.0) + np.float32(0.25)), 6)  # velocity 127 / 127
    want = [([], None), ([], None), ([], None), ([], played[2]), (analysed, played[2]), (analysed, played[4]),
            (analysed, played[4]), (analysed, played[5])]
    for k, (values, out) in enumerate(want):
        got = prints[k]
        if got["values"] != values or (out is not None and got["Out"] != out):
            bad.append(("after step %d" % k, got, values, out))
    return bad


CASES = {"values": case_values, "oversize": case_oversize, "voices": case_voices}


if __name__ == "__main__":
    wbrun.main(CASES, limit=20)
