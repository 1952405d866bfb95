#!/usr/bin/env python3
"""Runs small schematics with `wirebench run` and compares every printed line with what python
computes on its own: float values through numpy's float32, the model's conversions between
connector types as the model defines them (%g for a float shown as text, truncation toward zero
after a nudge of 0.00001 for a float read as an int, the count of a list read as a number), the
ticks of the central tickers as whole periods elapsed, DSP code as a float32 recurrence. Prints
"ok CASE" per case, or the differences, and exits 1 when any case differs.

    check_run.py TOOL WORK_DIR CASE...

Cases: values (a module input straight to a module output of each value type), conversions (a
module input of one type read by a module output of another), tickers (the 10, 25 and 40 ms
tickers driven by wait:), dsp (a DSP code accumulator on a Mono input driven by samples:),
samples-option (the same with --samples), wireless (a Float across a module through a pair of
wireless ends, and through a pair whose output's record names no partner), code-edited (a dump
whose "code" was edited runs the edited code).
"""
import json
import math
import os
import re
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from wbrun import Float32, check, f32, io, module  # noqa: E402  (the shared harness)

def windows_exponent(text):
    """A printf number with its exponent widened to three digits, as the Windows C runtime writes
    it (the system's formatting does): "1e-05" becomes "1e-005"."""
    return re.sub(r"([eE][-+])(\d\d)$", r"\g<1>0\2", text)


def g_text(x):
    """%g of a float32 as the system writes it (what a Float output gives as text)."""
    return windows_exponent("%g" % f32(x))


def float_to_int(x):
    """A Float output read as an Int: nudged away from zero by 0.00001 in float32, truncated."""
    x = np.float32(x)
    nudged = x - np.float32(0.00001) if x < 0 else x + np.float32(0.00001)
    return int(math.trunc(float(nudged)))


def through(pairs):
    """A module whose input i (label, type) goes straight to output i (label, type)."""
    n = len(pairs)
    comps = [io(name, tin, 1, 2 + 2 * k, "in") for k, (name, tin, _) in enumerate(pairs)]
    comps += [io(name, tout, 30, 2 + 2 * k, "out") for k, (name, _, tout) in enumerate(pairs)]
    return module("through", comps, [((k, 0), (n + k, 0)) for k in range(n)])


def case_values(tool, work):
    names = ["s", "f", "i", "b", "p", "a", "c", "fa", "ia", "sa", "pa", "v", "m", "t"]
    kinds = ["String", "Float", "Int", "Boolean", "Point", "Area", "Colour", "FloatArray", "IntArray", "StringArray",
             "PointArray", "Value", "Midi", "Trigger"]
    schematic = through([(n, k, k) for n, k in zip(names, kinds)])
    loaded = {"s": "", "f": Float32(0), "i": 0, "b": False, "p": [Float32(0), Float32(0)], "a": None, "c": None,
              "fa": [], "ia": [], "sa": [], "pa": [], "v": Float32(0), "m": [], "t": {"trigger": 0}}
    steps, expected, state = [], [loaded], dict(loaded)

    def step(text, **changes):
        steps.append(text)
        state.update(m=[], t={"trigger": 0})
        state.update(changes)
        expected.append(dict(state))

    step('s="Grüße, \\"x\\""', s='Grüße, "x"')
    step("f=0.1", f=Float32(0.1))
    step("f=-1e-30", f=Float32(-1e-30))
    step("i=-2147483648", i=-2147483648)
    step("b=true", b=True)
    step("p=[0.1, -2]", p=[Float32(0.1), Float32(-2)])
    step("a=[1, 2.5, 30, 40]", a=[Float32(1), Float32(2.5), Float32(30), Float32(40)])
    step("c=4278255360", c=0xFF00FF00)
    step("fa=[0.1, 1e10, -3]", fa=[Float32(0.1), Float32(1e10), Float32(-3)])
    step("ia=[7, -8, 2147483647]", ia=[7, -8, 2147483647])
    step('sa=["one", "", "three"]', sa=["one", "", "three"])
    step("pa=[[1, 2], [0.3, -4]]", pa=[[Float32(1), Float32(2)], [Float32(0.3), Float32(-4)]])
    step("v=2.75", v=Float32(2.75))
    step('m="90 3C 64"', m=["90 3C 64"])
    step('m="c005"', m=["C0 05"])
    step("t!", t={"trigger": 1})
    step("i!")  # a trigger into a value input: nothing changes, no trigger leaves at t
    step("fa=[]", fa=[])
    return check("values", tool, work, schematic, names, steps, expected)


def case_conversions(tool, work):
    pairs = [("f2s", "Float", "String"), ("f2i", "Float", "Int"), ("s2f", "String", "Float"),
             ("i2b", "Int", "Boolean"), ("fa2f", "FloatArray", "Float"), ("f2fa", "Float", "FloatArray"),
             ("b2s", "Boolean", "String"), ("s2b", "String", "Boolean")]
    names = [p[0] for p in pairs]
    schematic = through(pairs)
    loaded = {"f2s": g_text(0), "f2i": 0, "s2f": Float32(0), "i2b": False, "fa2f": Float32(0),
              "f2fa": [Float32(0)], "b2s": "False", "s2b": False}
    steps, expected, state = [], [loaded], dict(loaded)
    for text, changes in [
        ("f2s=0.1", {"f2s": g_text(0.1)}),
        ("f2s=123456789", {"f2s": g_text(123456789)}),
        ("f2i=2.9999999", {"f2i": float_to_int(2.9999999)}),
        ("f2i=-7.5", {"f2i": float_to_int(-7.5)}),
        ('s2f="  2.5e3xyz"', {"s2f": Float32(2.5e3)}),
        ('s2f="yes"', {"s2f": Float32(1)}),
        ("i2b=-3", {"i2b": True}),
        ("fa2f=[5, 6, 7]", {"fa2f": Float32(3)}),
        ("f2fa=0.3", {"f2fa": [Float32(0.3)]}),
        ("b2s=true", {"b2s": "True"}),
        ('s2b="On"', {"s2b": True}),
        ('s2b="1"', {"s2b": False}),
    ]:
        steps.append(text)
        state.update(changes)
        expected.append(dict(state))
    return check("conversions", tool, work, schematic, names, steps, expected)


def case_tickers(tool, work):
    periods = {"t10": (460, 10), "t25": (459, 25), "t40": (181, 40)}
    comps, links = [], []
    for k, (name, (type_id, _)) in enumerate(periods.items()):
        comps.append({"type": type_id, "label": name, "x": 1, "y": 2 + 4 * k})
    for k, name in enumerate(periods):
        comps.append(io(name, "Trigger", 20, 2 + 4 * k, "out"))
        links.append(((k, 0), (len(periods) + k, 0)))
    waits = [100, 5, 95, 1, 999, 0, 3600]
    steps, expected, now = [], [{n: {"trigger": 0} for n in periods}], 0
    for ms in waits:
        steps.append(f"wait:{ms}")
        expected.append({n: {"trigger": (now + ms) // p - now // p} for n, (_, p) in periods.items()})
        now += ms
    # Rendering audio moves the event clock, not the UI loop: no tick.
    steps.append("samples:4800")
    expected.append({n: {"trigger": 0} for n in periods})
    return check("tickers", tool, work, module("ticks", comps, links), list(periods), steps, expected)


ACCUMULATOR = "streamin a; streamout out; float acc; acc += a; out = acc;"


def accumulator():
    return module("acc", [io("step", "Mono", 1, 2, "in"), {"type": 154, "x": 10, "y": 2, "code": ACCUMULATOR},
                          io("sum", "Mono", 30, 2, "out")], [((0, 0), (1, 0)), ((1, 1), (2, 0))])


def case_dsp(tool, work):
    steps = ["step=0.1", "samples:3", "samples:1", "step=-2.5", "samples:70", "wait:50", "step=0", "samples:1"]
    expected, acc, value, rendered = [{"sum": None}], np.float32(0), np.float32(0), False
    for s in steps:
        if s.startswith("step="):
            value = np.float32(float(s[5:]))
        elif s.startswith("samples:"):
            for _ in range(int(s[8:])):
                acc = np.float32(acc + value)
            rendered = True
        expected.append({"sum": Float32(float(acc)) if rendered else None})
    return check("dsp", tool, work, accumulator(), ["sum"], steps, expected)


def case_samples_option(tool, work):
    steps = ["step=0.5", "step=2", "step!"]
    expected, acc, value = [], np.float32(0), np.float32(0)
    for s in [None] + steps:
        if s and s.startswith("step="):
            value = np.float32(float(s[5:]))
        for _ in range(3):
            acc = np.float32(acc + value)
        expected.append({"sum": Float32(float(acc))})
    return check("samples-option", tool, work, accumulator(), ["sum"], steps, expected, ("--samples", "3"))


def case_wireless(tool, work):
    """Two pairs: "bus" as a new output finds its partner by the search, "stored" reads a record
    (Float type, type flags 1) that names no partner, and is searched for its partners all the same."""
    inner = module("inner", [{"type": 402, "label": "bus", "x": 2, "y": 2, "outputs": [{"type": 2}]},
                             io("o", "Float", 10, 2, "out"),
                             {"type": 402, "label": "stored", "x": 2, "y": 6, "outputs": [{"type": 2}]},
                             io("o2", "Float", 10, 6, "out")], [((0, 0), (1, 0)), ((2, 0), (3, 0))])
    inner.update(x=20, y=2)
    schematic = module("top", [io("in", "Float", 1, 2, "in"),
                               {"type": 401, "label": "bus", "x": 10, "y": 2, "inputs": [{"type": 2}]},
                               inner, io("out", "Float", 40, 2, "out"),
                               {"type": 401, "label": "stored", "x": 10, "y": 6, "inputs": [{"type": 2}],
                                "data": "02000000" "01" + struct.pack("<i", 0).hex()},
                               io("out2", "Float", 40, 6, "out")],
                       [((0, 0), (1, 0)), ((2, 0), (3, 0)), ((0, 0), (4, 0)), ((2, 1), (5, 0))])
    steps = ["in=7.25", "in=-0.1"]
    expected = [{"out": Float32(v), "out2": Float32(v)} for v in (0, 7.25, -0.1)]
    return check("wireless", tool, work, schematic, ["out", "out2"], steps, expected)


def case_code_edited(tool, work):
    """The dump of a built accumulator, its "code" changed to a gain: build takes the new text in
    place of the one its "data" holds, and the run computes the gain."""
    path = os.path.join(work, "edited-source.json")
    with open(path, "w") as f:
        json.dump(accumulator(), f)
    blob = os.path.join(work, "edited-source.bin")
    wbrun.call([tool, "module", "build", path, blob], check=True)
    tree = json.loads(wbrun.call([tool, "module", "dump", blob], check=True, capture_output=True, text=True).stdout)
    assert "data" in tree["components"][1]
    tree["components"][1]["code"] = "streamin a; streamout out; out = a * 3;"
    steps = ["step=0.1", "samples:2"]
    expected = [{"sum": None}, {"sum": None}, {"sum": Float32(float(np.float32(0.1) * np.float32(3)))}]
    return check("code-edited", tool, work, tree, ["sum"], steps, expected)


CASES = {"values": case_values, "conversions": case_conversions, "tickers": case_tickers, "dsp": case_dsp,
         "samples-option": case_samples_option, "wireless": case_wireless, "code-edited": case_code_edited}


def main(cases_by_name=None):
    """Runs the cases named on the command line (all of them when none is named)."""
    wbrun.main(cases_by_name or CASES)


if __name__ == "__main__":
    main()
