#!/usr/bin/env python3
"""Runs the logic and data kinds through `wirebench run` (triggers, counters, loops, timers, buses,
routing, memory blocks and the streams that read and write them, host values, the modulation
matrix, dynamic wireless ends) and compares every printed line with what python computes from the
kinds' rules on its own (numpy float32 for floats, whole timer periods for wait: steps, the
engine's sample counter for samples: steps). Prints "ok CASE" per case, or the differences, and
exits 1 when any case differs.

    check_logic_run.py TOOL WORK_DIR CASE...
"""
import json
import math
import os
import re
import sys

import numpy as np
from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from check_run import windows_exponent  # noqa: E402
from wbrun import TYPES, Float32, check, io, module, run  # noqa: E402
from wbrun import main as run_cases  # noqa: E402

INT_MAX = 2**31 - 1
TYPES.setdefault("Bus", 21)


def wrap32(x):
    return (x + 2**31) % 2**32 - 2**31


def kind_module(type_id, ins, outs, data=None, extra=()):
    """One component of type_id; ins: (label, type, input index); outs: (label, type, output
    index). Module input k feeds the component's input, its outputs feed the module outputs."""
    comp = {"type": type_id, "label": "k", "x": 12, "y": 2}
    if data is not None:
        comp["data"] = data
    comps = [io(n, t, 1, 2 + 2 * k, "in") for k, (n, t, _) in enumerate(ins)] + [comp]
    comps += [io(n, t, 40, 2 + 2 * k, "out") for k, (n, t, _) in enumerate(outs)]
    c = len(ins)
    links = [((k, 0), (c, i)) for k, (_, _, i) in enumerate(ins)]
    links += [((c, j), (c + 1 + k, 0)) for k, (_, _, j) in enumerate(outs)]
    return module("kind", comps + list(extra), links)


class Run:
    """Steps and the expected print after the load and after each step."""

    def __init__(self, outputs, loaded):
        self.outputs, self.steps, self.expected = outputs, [], [dict(loaded)] if loaded else []

    def step(self, text, values):
        self.steps.append(text)
        self.expected.append(dict(values))


def trig(n=0):
    return {"trigger": n}


def case_counter(tool, work):
    problems = []
    ins, outs = [("c", "Trigger", 0), ("r", "Trigger", 1)], [("n", "Int", 0)]
    for start in (0, INT_MAX - 1):
        r, n = Run(["n"], {"n": start}), start
        for s in ["c!", "c!", "c!", "r!", "r!", "c!"]:
            n = (0 if n == INT_MAX else n + 1) if s == "c!" else 0  # past the largest i32: 0
            r.step(s, {"n": n})
        problems += check(f"counter{start}", tool, work, kind_module(326, ins, outs, [{"i32": start}]), r.outputs,
                          r.steps, r.expected)
    return problems


def case_updown(tool, work):
    ins = [("step", "Trigger", 0), ("reset", "Trigger", 1), ("max", "Int", 2), ("min", "Int", 3), ("mode", "Int", 4),
           ("rv", "Int", 5)]
    outs = [("n", "Int", 0), ("top", "Trigger", 1), ("bottom", "Trigger", 2)]
    st = {"count": 0, "max": 0, "min": 0, "mode": 0, "up": True, "rv": 0, "vals": {"max": 0, "min": 0, "mode": 0,
                                                                                     "rv": 0}}
    r = Run(["n", "top", "bottom"], {"n": 0, "top": trig(), "bottom": trig()})

    def clamp():
        for k in ("count", "rv"):
            st[k] = min(max(st[k], st["min"]), st["max"])

    def act(text):
        fired = {"top": 0, "bottom": 0}
        old = st["count"]
        name, _, value = text.partition("=")
        name = name.rstrip("!")
        if value:
            st["vals"][name] = int(value)
        if name == "step":
            def up():
                st["count"] += 1
                if st["count"] >= st["max"]:
                    st["count"] = st["max"]
                    fired["top"] += old != st["max"]
                    return True
                return False

            def down():
                st["count"] -= 1
                if st["count"] <= st["min"]:
                    st["count"] = st["min"]
                    fired["bottom"] += old != st["min"]
                    return True
                return False
            if st["mode"] == 0:
                up()
            elif st["mode"] == 1:
                down()
            elif st["mode"] == 2:
                if st["up"]:
                    if up():
                        st["up"] = False
                elif down():
                    st["up"] = True
            st["count"] = max(min(st["count"], st["max"]), st["min"])
        elif name == "reset":
            st["count"] = st["rv"]
            if old != st["rv"]:
                if st["rv"] == st["min"]:
                    fired["bottom"] += 1
                elif st["rv"] == st["max"]:
                    fired["top"] += 1
            if st["mode"] == 2:
                st["up"] = True
        elif name in ("max", "min", "rv"):
            if name != "rv":
                st[name] = st["vals"][name]
            st["rv"] = st["vals"]["rv"]
            clamp()
        elif name == "mode":
            st["mode"] = st["vals"]["mode"]
        r.step(text, {"n": st["count"], "top": trig(fired["top"]), "bottom": trig(fired["bottom"])})

    for s in ["max=3", "step!", "step!", "step!", "step!", "step!", "mode=2", "reset!", "step!", "step!", "step!",
              "step!", "step!", "step!", "step!", "mode=1", "min=-2", "step!", "step!", "step!", "rv=2", "reset!",
              "max=1", "min=5", "mode=7", "step!"]:
        act(s)
    return check("updown", tool, work, kind_module(257, ins, outs), r.outputs, r.steps, r.expected)


def case_divider(tool, work):
    r, count, divisor = Run(["o"], {"o": trig()}), 0, 0
    for s in ["t!", "d=3"] + ["t!"] * 7 + ["d=2", "t!", "t!", "d=0", "t!", "t!"]:
        fired = 0
        if s.startswith("d="):
            divisor, count = int(s[2:]), 0
        else:
            count += 1
            if count >= divisor:
                count, fired = 0, 1
        r.step(s, {"o": trig(fired)})
    return check("divider", tool, work, kind_module(231, [("t", "Trigger", 0), ("d", "Int", 1)], [("o", "Trigger", 0)]),
                 r.outputs, r.steps, r.expected)


def case_edges(tool, work):
    problems = []
    for type_id, edge in ((197, True), (198, False)):
        r, last = Run(["o"], {"o": trig()}), False
        for s in ["b=true", "b=true", "b=false", "b=false", "b=true", "b!"]:
            value = {"b=true": True, "b=false": False}.get(s, last)
            fired = int(last != edge and value == edge)
            last = value
            r.step(s, {"o": trig(fired)})
        problems += check(f"edge{type_id}", tool, work, kind_module(type_id, [("b", "Boolean", 0)], [("o", "Trigger", 0)]),
                          r.outputs, r.steps, r.expected)
    # Negations: values pulled through, triggers passed on.
    extra = [{"type": 256, "label": "not", "x": 12, "y": 10}, io("nb", "Boolean", 40, 10, "out")]
    schematic = kind_module(1023, [("i", "Int", 0)], [("ni", "Int", 0)], extra=extra)
    schematic["components"].insert(0, io("b", "Boolean", 1, 10, "in"))
    # The inserted input shifts every index by one.
    schematic["links"] = [{"from": [a + 1, i], "to": [b + 1, j]} for (a, i), (b, j) in
                          [((l["from"][0], l["from"][1]), (l["to"][0], l["to"][1])) for l in schematic["links"]]]
    schematic["links"] += [{"from": [0, 0], "to": [4, 0]}, {"from": [4, 0], "to": [5, 0]}]
    r = Run(["ni", "nb"], {"ni": -1, "nb": True})
    for s, i, b in [("i=5", 5, False), ("b=true", 5, True), ("i=-2147483648", -2147483648, True), ("b=false", -2147483648, False)]:
        r.step(s, {"ni": wrap32(~i), "nb": not b})
    problems += check("negations", tool, work, schematic, r.outputs, r.steps, r.expected)
    return problems


def case_transition(tool, work):
    ins = [("v", "Int", 0), ("from", "Int", 1), ("to", "Int", 2)]
    r, prev, vals = Run(["o"], {"o": trig()}), None, {"v": 0, "from": 0, "to": 0}
    prev = 0  # after the load: the value on input 0
    for s in ["from=1", "to=2", "v=1", "v=2", "v=3", "v=1", "to=3", "v=3", "v=2", "from=3", "v=2"]:
        name, value = s.split("=")
        vals[name] = int(value)
        fired = 0
        if name == "v":
            fired = int(vals["from"] == prev and vals["to"] == vals["v"])
            prev = vals["v"]
        r.step(s, {"o": trig(fired)})
    return check("transition", tool, work, kind_module(266, ins, [("o", "Trigger", 0)]), r.outputs, r.steps, r.expected)


def case_loop(tool, work):
    problems = []
    for kind, conv in (("Int", int), ("Float", lambda x: Float32(x))):
        ins = [("start", kind, 0), ("step", kind, 1), ("end", kind, 2), ("run", "Trigger", 4)]
        outs = [("counter", kind, 0), ("index", "Int", 1), ("each", "Trigger", 2), ("done", "Trigger", 3)]
        zero = conv(0)
        r = Run([o[0] for o in outs], {"counter": zero, "index": 0, "each": trig(), "done": trig()})
        vals = {"start": 0, "step": 0, "end": 0}
        counter, index = 0, 0
        cases = (["start=0", "step=2", "end=7", "run!", "start=5", "step=1", "end=5", "run!", "step=0", "start=0",
                  "run!", "step=-3", "start=4", "end=-4", "run!"] if kind == "Int" else
                 ["step=0.25", "end=1", "run!", "step=0.1", "start=0.5", "end=0.85", "run!"])
        for s in cases:
            name, _, value = s.partition("=")
            each = done = 0
            if value:
                vals[name] = float(value)
            else:
                dt = np.float32 if kind == "Float" else int
                start, step, end = (dt(vals[k]) for k in ("start", "step", "end"))
                counter, index = 0, 0
                if step != 0 and not (step > 0 and start >= end) and not (step < 0 and start <= end):
                    v, index = start, -1
                    while (v < end) if step > 0 else (v > end):
                        counter, index, each = v, index + 1, each + 1
                        v = dt(v + step)
                    done = 1
            r.step(s, {"counter": conv(float(counter)) if kind == "Float" else int(counter), "index": index,
                       "each": trig(each), "done": trig(done)})
        problems += check(f"loop{kind}", tool, work, kind_module(151, ins, outs), r.outputs, r.steps, r.expected)
    return problems


def strtol(text):
    m = re.match(r"\s*[-+]?\d+", text)
    return int(m.group(0)) if m else 0


def case_ifthenelse(tool, work):
    ins = [("mode", "String", 0), ("value", "String", 1), ("op", "String", 2), ("if", "StringArray", 3),
           ("then", "StringArray", 4), ("else", "String", 5)]
    steps = ['else="none"', 'if=["3","5","9"]', 'then=["a","b","c"]', 'mode="InT"', 'op="<="', 'value="5"',
             'op="!="', 'value="4"', 'op="<"', 'then=["a"]', 'value="3"', 'mode="float"', 'op=">"', 'value="8.5"',
             'mode="text"', 'op=">="', 'value="4"', 'then=["a","b","c"]', 'value="10"']
    vals = {"mode": "", "value": "", "op": "", "if": [], "then": [], "else": ""}
    r = Run(["o"], {"o": ""})
    for s in steps:
        name, _, value = s.partition("=")
        vals[name] = json.loads(value)
        mode, op = vals["mode"].lower(), vals["op"].lower()
        if mode == "int":
            v, conv = strtol(vals["value"]), strtol
        elif mode == "float":
            v, conv = np.float32(float(vals["value"])), lambda e: np.float32(float(e))
        else:
            v, conv = vals["value"].encode(), lambda e: e.encode()
        ops = {"<": lambda a, b: a < b, "<=": lambda a, b: a <= b, ">=": lambda a, b: a >= b, ">": lambda a, b: a > b}
        f = ops.get(op, lambda a, b: a == b)
        answer = vals["else"]
        for e, t in zip(vals["if"], vals["then"]):
            if f(v, conv(e)):
                answer = t
                break
        r.step(s, {"o": answer})
    return check("ifthenelse", tool, work, kind_module(1006, ins, [("o", "String", 0)]), r.outputs, r.steps, r.expected)


def case_timer(tool, work):
    ins = [("period", "Int", 0), ("start", "Trigger", 1), ("stop", "Trigger", 2)]
    r, now, started, period, active = Run(["tick"], {"tick": trig()}), 0, None, 0, False
    for s in ["start!", "wait:50", "period=20", "wait:50", "start!", "wait:70", "period=30", "wait:95", "stop!",
              "wait:100", "period=10", "wait:50", "start!", "wait:35", "period=0", "wait:40"]:
        ticks = 0
        if s.startswith("wait:"):
            ms = int(s[5:])
            if started is not None:
                ticks = (now + ms - started) // period - (now - started) // period
            now += ms
        else:
            name, _, value = s.partition("=")
            name = name.rstrip("!")
            if name == "period":
                period = int(value)
            if name == "stop":
                active = False
            if name == "start":
                active = True
            started = now if active and period > 0 else None
        r.step(s, {"tick": trig(ticks)})
    return check("timer", tool, work, kind_module(327, ins, [("tick", "Trigger", 0)]), r.outputs, r.steps, r.expected)


def case_slide(tool, work):
    ins = [("target", "Float", 0), ("period", "Int", 1), ("step", "Float", 2), ("set", "Float", 3)]
    f32 = np.float32
    value, target, step, period, now, started = f32(0), f32(0), f32(0), 0, 0, None
    r = Run(["v"], {"v": Float32(0)})

    def maybe_start():
        nonlocal started
        if value != target and step != 0 and period != 0 and started is None:
            started = now
    for s in ["period=10", "step=0.3", "target=1", "wait:10", "wait:25", "wait:100", "step=-0.5", "target=-0.2",
              "wait:15", "set=5", "wait:10", "target=0", "wait:1000", "period=0", "target=3", "wait:100"]:
        name, _, text = s.partition("=")
        if name.startswith("wait:"):
            ms = int(name[5:])
            for t in range(now + 1, now + ms + 1):
                if started is not None and (t - started) % period == 0:
                    d = -abs(step) if target < value else abs(step)
                    value = f32(value + d)
                    if (d > 0 and value > target) or (d < 0 and value < target):
                        value = target
                    if value == target or step == 0:
                        started = None
            now += ms
        elif name == "target":
            started, target = None, f32(float(text))
            maybe_start()
        elif name == "period":
            started, period = None, max(int(text), 0)
            maybe_start()
        elif name == "step":
            step = f32(float(text))
            maybe_start()
        elif name == "set":
            value = f32(float(text))
        r.step(s, {"v": Float32(float(value))})
    return check("slide", tool, work, kind_module(328, ins, [("v", "Float", 0)]), r.outputs, r.steps, r.expected)


def case_index(tool, work):
    """Three trigger inputs linked, one free: the record holds the count of inputs beyond the first."""
    ins = [("a", "Trigger", 0), ("b", "Trigger", 1), ("c", "Trigger", 2)]
    r = Run(["i", "t"], {"i": 0, "t": trig()})
    for s, i in [("c!", 2), ("a!", 0), ("b!", 1), ("b!", 1)]:
        r.step(s, {"i": i, "t": trig(1)})
    schematic = kind_module(1085, ins, [("i", "Int", 0), ("t", "Trigger", 0)], [{"i32": 3}])
    return check("index", tool, work, schematic, r.outputs, r.steps, r.expected)


def bus_names(text):
    """A names text as the bus ends read it: split at "," and line breaks, each name trimmed."""
    text = text.rstrip()
    if not text:
        return []
    return [piece.strip() for piece in re.split(r",\r\n|,|\r\n", text)]


def bus_extractor_module(kinds):
    """The module "inner" at (30, 2) that takes a bus apart: the extractor of three elements named
    by its input en reads its input bus, and its outputs o0, o1 and o2 carry the elements, of
    KINDS (three type names)."""
    inner = module("inner", [io("en", "String", 1, 2, "in"), io("bus", "Bus", 1, 4, "in"),
                             {"type": 200, "label": "extract", "x": 10, "y": 2, "data": [{"u8": 3}, {"f32": 6}]}] +
                   [io("o%d" % k, kind, 30, 2 + 2 * k, "out") for k, kind in enumerate(kinds)],
                   [((0, 0), (2, 0)), ((1, 0), (2, 1)), ((2, 0), (3, 0)), ((2, 1), (4, 0)), ((2, 2), (5, 0))])
    inner.update(x=30, y=2)
    return inner


def case_bus(tool, work):
    """A bus built at the top and taken apart inside a module: the creator's element inputs a
    (Float), s (String) and t (Trigger) under its names, the extractor's outputs y (String), x
    (Float) and z (Trigger) under its own names, through a module input of type Bus."""
    inner = bus_extractor_module(["String", "Float", "Trigger"])
    comps = [io("cn", "String", 1, 2, "in"), io("en", "String", 1, 4, "in"), io("a", "Float", 1, 6, "in"),
             io("s", "String", 1, 8, "in"), io("t", "Trigger", 1, 10, "in"),
             {"type": 134, "label": "create", "x": 10, "y": 2, "data": [{"u8": 3}, {"f32": 6}]}, inner,
             io("y", "String", 50, 2, "out"), io("x", "Float", 50, 4, "out"), io("z", "Trigger", 50, 6, "out")]
    links = [((0, 0), (5, 0)), ((2, 0), (5, 1)), ((3, 0), (5, 2)), ((4, 0), (5, 3)), ((1, 0), (6, 0)),
             ((5, 0), (6, 1)), ((6, 0), (7, 0)), ((6, 1), (8, 0)), ((6, 2), (9, 0))]
    values = {"a": 0.0, "s": "", "t": None}
    creator, extractor = [], []
    r = Run(["y", "x", "z"], {"y": "", "x": Float32(0), "z": trig()})

    for s in ['cn="x, y ,z"', 'en="y,x,z"', "a=1.5", 's="hi"', "t!", 'en="y,q,z"', "a=2", "t!",
              'cn="z,x,x"', "t!", 'en="y,x,z"', "a=-3", 'cn="x,\\r\\ny"', "t!"]:
        name, _, value = s.partition("=")
        fired = 0
        if name == "cn":
            creator = bus_names(json.loads(value))
        elif name == "en":
            extractor = bus_names(json.loads(value))
            fired = int("z" in extractor[:3] and extractor.index("z") == 2)  # every named output fires
        else:
            # A value or trigger at element input k goes onto the bus under its label.
            k = {"a": 0, "s": 1, "t!": 2}[name]
            label = creator[k] if len(creator) > k else "*not applicable"
            fired = int(len(extractor) > 2 and extractor[2] == label)
            if value:
                values[name] = json.loads(value)

        def pulled(j, neutral):
            if j >= len(extractor):
                return neutral
            k = creator.index(extractor[j]) if extractor[j] in creator else -1
            if k < 0 or k > 2:
                return neutral
            v = [values["a"], values["s"], None][k]
            if v is None:
                return neutral
            if isinstance(neutral, str):
                return v if isinstance(v, str) else windows_exponent("%g" % np.float32(v))
            if isinstance(v, str):
                return float(v) if re.match(r"^\s*-?\d", v) else 0.0
            return v
        r.step(s, {"y": pulled(0, ""), "x": Float32(pulled(1, 0.0)), "z": trig(fired)})
    return check("bus", tool, work, module("top", comps, links), r.outputs, r.steps, r.expected)


def case_routing(tool, work):
    """A Float selector over a, b, c, a Trigger selector over t0, t1, and a String multiplexer from
    s to three outputs, all on one index i; the records give the value connectors beyond the
    symbol's (and the spare) so that the saved links attach."""
    comps = [io("i", "Int", 1, 2, "in"), io("a", "Float", 1, 4, "in"), io("b", "Float", 1, 6, "in"),
             io("c", "Float", 1, 8, "in"), io("t0", "Trigger", 1, 10, "in"), io("t1", "Trigger", 1, 12, "in"),
             io("s", "String", 1, 14, "in"),
             {"type": 137, "label": "sel", "x": 10, "y": 2, "data": [{"i32": 3}, {"i32": 2}]},
             {"type": 444, "label": "tsel", "x": 10, "y": 12, "data": [{"i32": 2}, {"i32": 9}]},
             {"type": 149, "label": "mux", "x": 10, "y": 22, "data": [{"i32": 3}, {"i32": 1}]},
             io("f", "Float", 30, 2, "out"), io("t", "Trigger", 30, 4, "out"), io("o0", "String", 30, 6, "out"),
             io("o1", "String", 30, 8, "out"), io("o2", "String", 30, 10, "out")]
    links = [((0, 0), (7, 0)), ((1, 0), (7, 1)), ((2, 0), (7, 2)), ((3, 0), (7, 3)),
             ((0, 0), (8, 0)), ((4, 0), (8, 1)), ((5, 0), (8, 2)),
             ((0, 0), (9, 0)), ((6, 0), (9, 1)),
             ((7, 0), (10, 0)), ((8, 0), (11, 0)), ((9, 0), (12, 0)), ((9, 1), (13, 0)), ((9, 2), (14, 0))]
    vals = {"i": 0, "a": 0.0, "b": 0.0, "c": 0.0, "s": ""}
    outs = ["f", "t", "o0", "o1", "o2"]
    r = Run(outs, {"f": Float32(0), "t": trig(), "o0": "", "o1": "", "o2": ""})
    sel = {"f": 0, "t": 0, "m": 0}
    for step in ["a=1.5", "b=2.5", "c=3.5", 's="x"', "i=1", "i=-5", "i=7", "t0!", "t1!", "i=0", "t0!", "t1!",
                 "i=1", 's="y"', "i=2"]:
        name, _, value = step.partition("=")
        t = 0
        old = dict(sel)
        if value:
            vals[name] = json.loads(value)
        # The index clamped to the value connectors but the spare.
        sel = {"f": min(max(vals["i"], 0), 2), "t": min(max(vals["i"], 0), 1), "m": min(max(vals["i"], 0), 2)}
        if name == "i" and sel["t"] != old["t"]:
            t = 1  # a new selection: one trigger with a fresh id
        if name in ("t0!", "t1!") and int(name[1]) == sel["t"]:
            t = 1  # only the selected input passes its trigger
        f = [vals["a"], vals["b"], vals["c"]][sel["f"]]
        mux = ["", "", ""]
        mux[sel["m"]] = vals["s"]
        r.step(step, {"f": Float32(f), "t": trig(t), "o0": mux[0], "o1": mux[1], "o2": mux[2]})
    return check("routing", tool, work, module("route", comps, links), outs, r.steps, r.expected)


def case_memory(tool, work):
    """Blocks from arrays, sections of them read back as floats, bytes, block information and
    min/max curves, and a created block whose saved contents come back with the load."""
    f32 = np.float32
    saved = np.array([0.5, -1.25, 3.0, 7.5], dtype="<f4")
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("ia", "IntArray", 1, 4, "in"), io("off", "Int", 1, 6, "in"),
             io("len", "Int", 1, 8, "in"), io("cut", "Trigger", 1, 10, "in"), io("pos", "Int", 1, 12, "in"),
             io("k", "Int", 1, 14, "in"),
             {"type": 457, "x": 10, "y": 2},                                   # 7: floats -> block
             {"type": 1180, "x": 10, "y": 10},                                 # 8: section
             {"type": 1179, "x": 20, "y": 10},                                 # 9: section -> floats
             {"type": 1182, "x": 20, "y": 20},                                 # 10: section info
             {"type": 490, "x": 10, "y": 30},                                  # 11: ints -> int block
             {"type": 378, "x": 20, "y": 30},                                  # 12: read byte
             {"type": 347, "x": 20, "y": 40},                                  # 13: min/max of the floats
             {"type": 344, "x": 10, "y": 50, "data": [{"i32": 16}, {"i32": 1}, {"hex": saved.tobytes().hex()}]},
             {"type": 1179, "x": 20, "y": 50},                                 # 15: created -> floats
             io("sec", "FloatArray", 40, 2, "out"), io("n", "Int", 40, 4, "out"), io("ch", "Int", 40, 6, "out"),
             io("byte", "Int", 40, 8, "out"), io("mins", "FloatArray", 40, 10, "out"),
             io("maxs", "FloatArray", 40, 12, "out"), io("points", "Int", 40, 14, "out"),
             io("made", "FloatArray", 40, 16, "out")]
    links = [((0, 0), (7, 0)), ((7, 0), (8, 0)), ((2, 0), (8, 1)), ((3, 0), (8, 2)), ((4, 0), (8, 3)),
             ((8, 0), (9, 0)), ((4, 0), (9, 3)), ((8, 0), (10, 0)),
             ((1, 0), (11, 0)), ((11, 0), (12, 0)), ((5, 0), (12, 1)),
             ((7, 0), (13, 0)), ((6, 0), (13, 1)),
             ((14, 0), (15, 0)), ((0, 0), (15, 3)),
             ((9, 0), (16, 0)), ((10, 2), (17, 0)), ((10, 3), (18, 0)), ((12, 0), (19, 0)), ((13, 0), (20, 0)),
             ((13, 1), (21, 0)), ((13, 4), (22, 0)), ((15, 0), (23, 0))]
    outs = ["sec", "n", "ch", "byte", "mins", "maxs", "points", "made"]
    st = {"fa": [], "ia": [], "off": 0, "len": 0, "pos": 0, "k": 0}
    sec, info, made = [], (0, 0), []
    r = Run(outs, None)
    r.expected = []

    def minmax():
        if not st["fa"] or st["k"] <= 0:
            return [], []
        x = [f32(v) for v in st["fa"]]
        k = min(st["k"], len(x))
        groups = [x[i:i + k] for i in range(0, len(x), k)]
        return [Float32(min(g)) for g in groups], [Float32(max(g)) for g in groups]

    def byte():
        if not st["ia"]:
            return -9999
        raw = np.array(st["ia"], dtype="<i4").tobytes()
        return raw[st["pos"]] if 0 <= st["pos"] < len(raw) else 9999

    def snapshot():
        mins, maxs = minmax()
        return {"sec": [Float32(v) for v in sec], "n": info[0], "ch": info[1], "byte": byte(), "mins": mins,
                "maxs": maxs, "points": len(mins), "made": [Float32(v) for v in made]}
    r.expected.append(snapshot())
    for step in ["fa=[1, -2, 3.5, 4, 5]", "off=4", "cut!", "len=8", "cut!", "off=16", "cut!", "off=-3", "len=100",
                 "cut!", "ia=[1, -2, 300]", "pos=4", "pos=11", "pos=12", "pos=-1", "k=2", "k=20", "fa=[]"]:
        name, _, value = step.partition("=")
        name = name.rstrip("!")
        if value:
            st[name] = json.loads(value)
        if name == "cut" or name == "fa":
            # The section of the block made from fa: the whole rest for a length of 0 or less.
            raw = np.array(st["fa"], dtype="<f4").tobytes()
            if name == "cut":
                off = max(0, st["off"])
                if raw and off < len(raw):
                    length = st["len"] if 0 < st["len"] <= len(raw) - off else len(raw) - off
                    chunk = raw[off:off + length]
                    info = (length, 1)
                    sec = list(np.frombuffer(chunk[:len(chunk) // 4 * 4], dtype="<f4"))
                else:
                    info, sec = (0, 0), []
            if name == "fa" or name == "cut":
                made = list(saved) if name == "fa" else made
        r.step(step, snapshot())
    r.outputs = outs
    return check("memory", tool, work, module("mem", comps, links), outs, r.steps, r.expected)


def case_host(tool, work):
    """The sample rate asked for (clamped to 1000..192000; output 0 fires when it is not applied
    as asked) and read back, and a system time whose saved fields come back with the load."""
    saved = [3, 17, 7, 1802, 21, 12, 8, 9]
    comps = [io("rate", "Int", 1, 2, "in"), io("set", "Trigger", 1, 4, "in"),
             {"type": 556, "x": 10, "y": 2}, {"type": 472, "x": 10, "y": 8},
             {"type": 484, "x": 10, "y": 12, "data": [{"u16": v} for v in saved]},
             io("refused", "Trigger", 30, 2, "out"), io("sr", "Float", 30, 4, "out")]
    comps += [io(f"t{k}", "Int", 30, 6 + 2 * k, "out") for k in range(8)]
    links = [((0, 0), (2, 0)), ((1, 0), (2, 1)), ((2, 0), (5, 0)), ((3, 0), (6, 0))]
    links += [((4, k), (7 + k, 0)) for k in range(8)]
    outs = ["refused", "sr"] + [f"t{k}" for k in range(8)]
    times = {f"t{k}": v for k, v in enumerate(saved)}
    current, requested = 48000, 0
    r = Run(outs, dict(refused=trig(), sr=Float32(current), **times))
    for step in ["rate=500", "set!", "rate=44100", "set!", "set!", "rate=250000", "set!", "rate=192000", "set!"]:
        fired = 0
        if step.startswith("rate="):
            requested = int(step[5:])
        else:
            applied = min(max(requested, 1000), 192000)
            if requested != current:
                changed = applied != current
                current = applied
                fired = int(not changed or applied != requested)
        r.step(step, dict(refused=trig(fired), sr=Float32(current), **times))
    return check("host", tool, work, module("host", comps, links), outs, r.steps, r.expected)


def case_matrix(tool, work):
    """Two Mono streams routed by a text into three outputs, rendered with samples: steps; the
    routes change while audio runs, pairs out of range or unpaired are dropped, and a token that
    is no number reads as 0."""
    comps = [io("a", "Mono", 1, 2, "in"), io("b", "Mono", 1, 4, "in"), io("r", "String", 1, 6, "in"),
             {"type": 541, "x": 10, "y": 2, "data": [{"i32": 6}, {"i32": 2}, {"i32": 2}, {"str": ""}]},
             io("o0", "Mono", 30, 2, "out"), io("o1", "Mono", 30, 4, "out"), io("o2", "Mono", 30, 6, "out")]
    links = [((2, 0), (3, 0)), ((0, 0), (3, 1)), ((1, 0), (3, 2)), ((3, 0), (4, 0)), ((3, 1), (5, 0)), ((3, 2), (6, 0))]
    outs = ["o0", "o1", "o2"]
    vals, text, printed = {"a": 0.0, "b": 0.0}, "", {o: None for o in outs}
    r = Run(outs, {o: None for o in outs})

    def mix():
        tokens = [t.strip() for t in text.split(",")] if text.strip() else []
        sums = [np.float32(0)] * 3
        for k in range(0, len(tokens) - 1, 2):
            i, j = (int(m.group(0)) if (m := re.match(r"[-+]?\d+", t)) else 0 for t in tokens[k:k + 2])
            if 0 <= i < 2 and 0 <= j < 3:
                sums[j] = np.float32(sums[j] + np.float32(vals["ab"[i]]))
        return sums
    for step in ["a=0.5", "b=0.25", "samples:2", 'r="0,0,1,0,1,2"', "samples:2", 'r="1,1,a,0,1,0,1,0,0,9,-1,0,5"',
                 "samples:1", "a=-2", "samples:1", 'r=""', "samples:1"]:
        name, _, value = step.partition("=")
        if step.startswith("samples:"):
            # A Mono output prints the last sample rendered.
            printed = {o: Float32(float(v)) for o, v in zip(outs, mix())}
        elif name == "r":
            text = json.loads(value)
        else:
            vals[name] = float(value)
        r.step(step, printed)
    return check("matrix", tool, work, module("matrix", comps, links), outs, r.steps, r.expected)


def case_dynamic(tool, work):
    """A dynamic wireless output (its name on input 1) at the top and two dynamic wireless inputs
    (their names from the top) in a module: a value reaches the inputs whose name is the
    output's, and follows every rename of either end."""
    inner = module("inner", [io("na", "String", 1, 2, "in"), io("nb", "String", 1, 4, "in"),
                             {"type": 703, "x": 10, "y": 2, "outputs": [{"type": 2}]},
                             {"type": 703, "x": 10, "y": 6, "outputs": [{"type": 2}]},
                             io("A", "Float", 30, 2, "out"), io("B", "Float", 30, 4, "out")],
                   [((0, 0), (2, 0)), ((1, 0), (3, 0)), ((2, 0), (4, 0)), ((3, 0), (5, 0))])
    inner.update(x=20, y=2)
    comps = [io("v", "Float", 1, 2, "in"), io("n", "String", 1, 4, "in"), io("na", "String", 1, 6, "in"),
             io("nb", "String", 1, 8, "in"), {"type": 701, "x": 10, "y": 2, "inputs": [{"type": 2}, {"type": 1}]},
             inner, io("A", "Float", 40, 2, "out"), io("B", "Float", 40, 4, "out")]
    links = [((0, 0), (4, 0)), ((1, 0), (4, 1)), ((2, 0), (5, 0)), ((3, 0), (5, 1)), ((5, 0), (6, 0)), ((5, 1), (7, 0))]
    names = {"n": "", "na": "", "nb": "", "v": 0.0}
    r = Run(["A", "B"], {"A": Float32(0), "B": Float32(0)})
    for step in ['na="A"', 'nb="B"', "v=1.5", 'n="A"', "v=2", 'n="B"', 'n="B"', 'na="B"', "v=3", 'n="C"', 'nb="C"']:
        name, _, value = step.partition("=")
        names[name] = json.loads(value)
        r.step(step, {k: Float32(names["v"] if names["n" + k.lower()] == names["n"] else 0) for k in ("A", "B")})
    return check("dynamic", tool, work, module("dynamic", comps, links), ["A", "B"], r.steps, r.expected)


def case_memcode(tool, work):
    """Assembler code reading memory: a memory reference input (the block made from fa; the code
    outputs its second float while there is a block, and keeps its output without one) and a
    memory-array reference input (the split of that block into per-float elements; the code
    outputs the element count). Values reach the code on the triggers of the memory inputs."""
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("per", "Int", 1, 4, "in"),
             {"type": 457, "x": 10, "y": 2}, {"type": 362, "x": 10, "y": 8},
             {"type": 22, "x": 20, "y": 2, "code": "memrefin mem; streamout out; mov rax,mem[0]; cmp rax,0; je none;"
                                                  " movss xmm0,[rax+4]; shufps xmm0,xmm0,0; movaps out,xmm0; none:"},
             {"type": 22, "x": 20, "y": 12, "code": "memarrayrefin arr; streamout n; movaps xmm0,arr[0];"
                                                   " cvtdq2ps xmm0,xmm0; movaps n,xmm0;"},
             io("second", "Mono", 40, 2, "out"), io("count", "Mono", 40, 4, "out")]
    links = [((0, 0), (2, 0)), ((2, 0), (3, 0)), ((1, 0), (3, 1)), ((2, 0), (4, 0)), ((3, 0), (5, 0)),
             ((4, 1), (6, 0)), ((5, 1), (7, 0))]
    fa, per, second, printed = [], 0, 0.0, {"second": None, "count": None}
    r = Run(["second", "count"], printed)
    for step in ["samples:1", "fa=[1.5, 2.5, 3.5]", "samples:1", "per=1", "samples:1", "fa=[7, 8, 9, 10, 11]", "per=2",
                 "samples:1", "fa=[]", "samples:1", "fa=[4]", "samples:1"]:
        name, _, value = step.partition("=")
        if name == "fa":
            fa = json.loads(value)
            if fa:  # a one-float block reads the zeroed rest of its 16 bytes
                second = fa[1] if len(fa) >= 2 else 0.0
        elif name == "per":
            per = int(value)
        else:
            count = len(fa) // per if per > 0 and fa else 0
            printed = {"second": Float32(second), "count": Float32(count)}
        r.step(step, printed)
    return check("memcode", tool, work, module("memcode", comps, links), ["second", "count"], r.steps, r.expected)


def case_wave(tool, work):
    """The wave memory streams: a reader over a mono block made from fa and one over a stereo
    block of four saved frames (index clamped to the block, rounded half to even), a hop reader
    over the stereo block, and mono and stereo writers into blocks read back as float arrays."""
    f32 = np.float32
    frames = np.array([[1, -1], [2, -2], [3, -3], [4, -4]], dtype="<f4")
    stereo = {"type": 344, "x": 10, "y": 10,
              "data": [{"i32": frames.nbytes}, {"i32": 2}, {"hex": frames.tobytes().hex()}]}
    mono10 = {"type": 344, "x": 10, "y": 20, "data": [{"i32": 40}, {"i32": 1}, {"hex": "00" * 40}]}
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("i", "Mono", 1, 4, "in"), io("n", "Int", 1, 6, "in"),
             io("v", "Mono", 1, 8, "in"), io("w", "Mono", 1, 10, "in"), io("rd", "Trigger", 1, 12, "in"),
             {"type": 457, "x": 10, "y": 2}, stereo, mono10,                         # 6, 7, 8
             {"type": 451, "x": 20, "y": 2}, {"type": 451, "x": 20, "y": 8},         # 9 mono, 10 stereo reader
             {"type": 532, "x": 20, "y": 14},                                        # 11 hop reader
             {"type": 355, "x": 20, "y": 20}, {"type": 345, "x": 20, "y": 26},       # 12, 13 writers
             {"type": 1179, "x": 30, "y": 20}, {"type": 1179, "x": 30, "y": 26},     # 14, 15 read back
             io("m", "Mono", 40, 2, "out"), io("sl", "Mono", 40, 4, "out"), io("sr", "Mono", 40, 6, "out"),
             io("hl", "Mono", 40, 8, "out"), io("wm", "Mono", 40, 10, "out"), io("ws", "Mono", 40, 12, "out"),
             io("monodata", "FloatArray", 40, 14, "out"), io("stereodata", "FloatArray", 40, 16, "out")]
    links = [((0, 0), (6, 0)), ((6, 0), (9, 0)), ((1, 0), (9, 1)), ((7, 0), (10, 0)), ((1, 0), (10, 1)),
             ((7, 0), (11, 0)), ((1, 0), (11, 1)), ((2, 0), (11, 2)),
             ((8, 0), (12, 0)), ((1, 0), (12, 1)), ((3, 0), (12, 2)),
             ((7, 0), (13, 0)), ((1, 0), (13, 1)), ((3, 0), (13, 2)), ((4, 0), (13, 3)),
             ((8, 0), (14, 0)), ((5, 0), (14, 3)), ((7, 0), (15, 0)), ((5, 0), (15, 3)),
             ((9, 0), (16, 0)), ((10, 0), (17, 0)), ((10, 1), (18, 0)), ((11, 0), (19, 0)), ((12, 0), (20, 0)),
             ((13, 0), (21, 0)), ((14, 0), (22, 0)), ((15, 0), (23, 0))]
    outs = ["m", "sl", "sr", "hl", "wm", "ws", "monodata", "stereodata"]
    st = {"fa": [], "i": 0.0, "n": 0, "v": 0.0, "w": 0.0}
    mono = np.zeros(10, dtype="<f4")
    stereo_data = frames.reshape(-1).copy()
    printed = {o: None for o in outs}
    printed.update(monodata=[], stereodata=[])
    r = Run(outs, dict(printed))

    def frame(x, last):
        return int(np.rint(min(max(f32(x), f32(0)), f32(last))))
    counter = 0  # the engine's sample counter, which the hop reader tests
    for step in ["fa=[1, 2, 3, 4]", "samples:1", "i=2", "samples:1", "i=-3", "samples:1", "i=2.5", "samples:1",
                 "i=9", "samples:4", "n=2", "i=1", "samples:4", "v=7", "w=8", "i=3.5", "samples:2", "rd!",
                 "i=12", "v=-1", "samples:1", "rd!", "fa=[5]", "i=0", "samples:1"]:
        name, _, value = step.partition("=")
        if name.startswith("samples:"):
            for _ in range(int(name[8:])):
                # The readers first (they come before the writers in the linked code).
                if st["fa"]:
                    printed["m"] = Float32(st["fa"][frame(st["i"], len(st["fa"]) - 1)])
                k = frame(st["i"], 3)
                printed["sl"], printed["sr"] = Float32(stereo_data[2 * k]), Float32(stereo_data[2 * k + 1])
                if counter & ((1 << min(max(st["n"], 0), 12)) - 1) == 0:
                    printed["hl"] = printed["sl"]  # the hop reader holds between its samples
                counter += 1
                # The writers: lane 0 only in this process; outside the block nothing is written.
                x = max(f32(st["i"]), f32(0))
                if x <= 9:
                    mono[int(np.rint(x))] = st["v"]
                if x <= 3:
                    stereo_data[2 * int(np.rint(x))], stereo_data[2 * int(np.rint(x)) + 1] = st["v"], st["w"]
                printed["wm"], printed["ws"] = Float32(st["v"]), Float32(st["v"])
        elif name == "rd!":
            printed["monodata"] = [Float32(v) for v in mono]
            printed["stereodata"] = [Float32(v) for v in stereo_data]
        else:
            st[name] = json.loads(value)
        r.step(step, dict(printed))
    return check("wave", tool, work, module("wave", comps, links), outs, r.steps, r.expected)


def case_wavearray(tool, work):
    """The wave array reader over the split of a block into elements of `per` floats: frame f of
    element w, both clamped and rounded half to even; without elements the outputs hold."""
    f32 = np.float32
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("per", "Int", 1, 4, "in"), io("w", "Mono", 1, 6, "in"),
             io("f", "Mono", 1, 8, "in"), {"type": 457, "x": 10, "y": 2}, {"type": 362, "x": 10, "y": 8},
             {"type": 1183, "x": 20, "y": 2}, io("l", "Mono", 40, 2, "out"), io("r", "Mono", 40, 4, "out")]
    links = [((0, 0), (4, 0)), ((4, 0), (5, 0)), ((1, 0), (5, 1)), ((5, 0), (6, 0)), ((2, 0), (6, 1)),
             ((3, 0), (6, 2)), ((6, 0), (7, 0)), ((6, 1), (8, 0))]
    st = {"fa": [], "per": 0, "w": 0.0, "f": 0.0}
    printed = {"l": None, "r": None}
    r = Run(["l", "r"], dict(printed))
    for step in ["samples:1", "fa=[1, 2, 3, 4, 5, 6, 7, 8, 9]", "per=2", "samples:1", "w=2.5", "f=1", "samples:1",
                 "w=-4", "samples:1", "w=99", "f=7", "samples:1", "per=3", "w=1.5", "f=0.5", "samples:1", "per=0",
                 "samples:1"]:
        name, _, value = step.partition("=")
        if name.startswith("samples:"):
            n = len(st["fa"]) // st["per"] if st["per"] > 0 else 0
            if n:
                w = int(np.rint(min(max(f32(st["w"]), f32(0)), f32(n - 1))))
                k = int(np.rint(min(max(f32(st["f"]), f32(0)), f32(st["per"] - 1))))
                v = st["fa"][w * st["per"] + k]
                printed = {"l": Float32(v), "r": Float32(v)}
            elif printed["l"] is None:
                printed = {"l": Float32(0), "r": Float32(0)}
        else:
            st[name] = json.loads(value)
        r.step(step, dict(printed))
    return check("wavearray", tool, work, module("wavearray", comps, links), ["l", "r"], r.steps, r.expected)


def case_table(tool, work):
    """The wavetable reader over a block of 4 waves of 8 floats: the wave picked by the frequency
    (round(min(1 / f, 3) - 0.5)), the phase ramp moving by f / 2 a sample, the sample at
    (phase + offset) x 8 interpolated linearly, all in float32."""
    f32 = np.float32
    table = [float(v) for v in np.sin(np.arange(32) * 0.7) * 3]
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("f", "Mono", 1, 4, "in"), io("ph", "Mono", 1, 6, "in"),
             {"type": 457, "x": 10, "y": 2}, {"type": 1184, "x": 20, "y": 2}, io("o", "Mono", 40, 2, "out")]
    links = [((0, 0), (3, 0)), ((3, 0), (4, 0)), ((1, 0), (4, 1)), ((2, 0), (4, 2)), ((4, 0), (5, 0))]
    data = np.array(table, dtype=f32)
    st = {"f": 0.0, "ph": 0.0}
    ramp, out, have = f32(0), None, False
    r = Run(["o"], {"o": None})
    for step in ["samples:1", "fa=" + json.dumps(table), "f=0.4", "samples:1", "samples:3", "ph=0.3", "samples:2",
                 "f=0.7", "samples:5", "ph=-0.45", "samples:3"]:
        name, _, value = step.partition("=")
        if name.startswith("samples:"):
            for _ in range(int(name[8:])):
                if not have:
                    out = f32(0) if out is None else out
                    continue
                f, p = f32(st["f"]), ramp
                w = (int(np.rint(min(f32(1) / f, f32(3)) + f32(-0.5))) & 3) << 3
                q = f32(p + f32(f * f32(0.5)))
                ramp = f32(q - f32(np.trunc(q)))
                pos = f32(f32(p + f32(st["ph"])) * f32(8))
                n = int(np.rint(pos))
                weight = f32(f32(f32(n) - pos) + f32(-0.5))
                lower, upper = data[w + (n & 7)], data[w + ((n + 1) & 7)]
                out = f32(lower + f32(f32(lower - upper) * weight))
            r.step(step, {"o": Float32(float(out))})
            continue
        if name == "fa":
            have = True
        else:
            st[name] = json.loads(value)
        r.step(step, {"o": None if out is None else Float32(float(out))})
    return check("table", tool, work, module("table", comps, links), ["o"], r.steps, r.expected)


class Near(Float32):
    """An expected float within a relative 1e-5 (filters whose coefficients go through powf)."""

    def matches(self, got):
        return isinstance(got, (int, float)) and abs(got - self.x) <= 1e-5 * max(1.0, abs(self.x))


def mipmap_levels(source, n, fc, h, stages, fft=False):
    """The levels of the mipmap builder: T levels (single precision count), each wave of a level
    through the one-pole cascade, or in FFT mode with the bins U..K-1 of its numpy transform
    (length n rounded up to a power of two) cleared, K shrinking by the level's octave."""
    f32 = np.float32
    levels = int(np.log10(f32(22050) / (f32(44100) / f32(n))) / np.log10(f32(2)) * f32(h))
    size = 2 ** math.ceil(math.log10(n) / math.log10(2))
    out = []
    for k in range(levels):
        level = [float(v) for v in source]
        if stages and not fft:
            c = math.exp(float(f32(fc) / (f32(2) ** (f32(k) / f32(h)))) * -6.28318 / 44100.0)
            p, q = [0.0] * stages, [0.0] * stages
            for i, x in enumerate(level):
                for j in range(stages):
                    p[j] += (1 - c) * (x - p[j])
                    q[j] += (1 - c) * (p[j] - q[j])
                    x = q[j]
                level[i] = float(f32(x))
        waves = [level[w * n:(w + 1) * n] for w in range(len(source) // n)]
        if fft:
            top = int(f32(f32(1) - f32(1) / (f32(2) ** (f32(f32(k) / f32(h)) + f32(1)))) * f32(n)) - 1
            bottom = (n - top + 1) // 2
            for w, wave in enumerate(waves):
                spectrum = np.fft.fft(np.array(wave + [0.0] * (size - n))) / size
                spectrum[max(bottom, 0):max(top, 0)] = 0
                waves[w] = [float(f32(v)) for v in (np.fft.ifft(spectrum) * size).real[:n]]
        out += waves
    return out


def case_mipmap(tool, work):
    """Levels of two waves of 16 floats, h = 1.3 (3 levels), picked one by one and read back; 0
    stages copy the source; in FFT mode (cutoff and stages unused) each wave is cut in its
    spectrum; no source, no levels."""
    source = [float(v) for v in np.cos(np.arange(32) * 0.9)]
    comps = [io("fa", "FloatArray", 1, 2, "in"), io("n", "Int", 1, 4, "in"), io("fc", "Float", 1, 6, "in"),
             io("h", "Float", 1, 8, "in"), io("st", "Int", 1, 10, "in"), io("k", "Int", 1, 12, "in"),
             io("pick", "Trigger", 1, 14, "in"),
             {"type": 457, "x": 10, "y": 2}, {"type": 448, "x": 15, "y": 2}, {"type": 346, "x": 22, "y": 2},
             {"type": 1179, "x": 30, "y": 2}, io("wave", "FloatArray", 40, 2, "out"),
             io("fft", "Boolean", 1, 16, "in")]
    links = [((0, 0), (7, 0)), ((7, 0), (8, 0)), ((1, 0), (8, 1)), ((2, 0), (8, 2)), ((3, 0), (8, 3)),
             ((4, 0), (8, 4)), ((8, 0), (9, 0)), ((5, 0), (9, 1)), ((6, 0), (9, 2)), ((9, 0), (10, 0)),
             ((6, 0), (10, 3)), ((10, 0), (11, 0)), ((12, 0), (8, 5))]
    st = {"fa": [], "n": 0, "fc": 0.0, "h": 0.0, "st": 0, "k": 0, "fft": False}
    shown = []
    r = Run(["wave"], {"wave": []})
    steps = ["fa=" + json.dumps(source), "n=16", "fc=3000", "h=1.3", "st=2"]
    steps += [s for k in range(7) for s in (f"k={k}", "pick!")]
    steps += ["st=0", "k=3", "pick!", "fft=true"]
    steps += [s for k in range(6) for s in (f"k={k}", "pick!")]
    steps += ["st=4", "fc=100", "k=5", "pick!", "fft=false", "pick!", "fa=[]", "pick!"]
    for step in steps:
        name, _, value = step.partition("=")
        if name == "pick!":
            levels = mipmap_levels(st["fa"], st["n"], st["fc"], st["h"], min(max(st["st"], 0), 5), st["fft"]) \
                if st["fa"] and st["n"] > 0 else []
            shown = levels[st["k"]] if 0 <= st["k"] < len(levels) else []
        else:
            st[name] = json.loads(value)
        r.step(step, {"wave": [Near(v) for v in shown]})
    return check("mipmap", tool, work, module("mipmap", comps, links), ["wave"], r.steps, r.expected)


def case_busstream(tool, work):
    """Mono streams carried over a bus into a module: the creator's element inputs a and b, the
    extractor's outputs under its own names (one the creator lacks, which carries zeros), renamed
    at either end while audio runs; each output rendered with samples: steps."""
    inner = bus_extractor_module(["Mono", "Mono", "Mono"])
    comps = [io("cn", "String", 1, 2, "in"), io("en", "String", 1, 4, "in"), io("a", "Mono", 1, 6, "in"),
             io("b", "Mono", 1, 8, "in"),
             {"type": 134, "label": "create", "x": 10, "y": 2, "data": [{"u8": 2}, {"f32": 6}]}, inner,
             io("o0", "Mono", 50, 2, "out"), io("o1", "Mono", 50, 4, "out"), io("o2", "Mono", 50, 6, "out")]
    links = [((0, 0), (4, 0)), ((2, 0), (4, 1)), ((3, 0), (4, 2)), ((1, 0), (5, 0)), ((4, 0), (5, 1)),
             ((5, 0), (6, 0)), ((5, 1), (7, 0)), ((5, 2), (8, 0))]
    outs = ["o0", "o1", "o2"]
    vals, creator, extractor = {"a": 0.0, "b": 0.0}, [], []
    printed = {o: None for o in outs}
    r = Run(outs, dict(printed))
    for step in ['cn="a,b"', 'en="b,a,z"', "a=0.5", "b=0.25", "samples:2", 'en="a,b,z"', "samples:1", "a=-2",
                 "samples:1", 'cn="x,b"', "samples:1", 'cn="b, a"', "samples:1"]:
        name, _, value = step.partition("=")
        if step.startswith("samples:"):
            def element(j):
                if j >= len(extractor) or extractor[j] not in creator[:2]:
                    return 0.0
                return vals["ab"[creator.index(extractor[j])]]
            printed = {o: Float32(element(j)) for j, o in enumerate(outs)}
        elif name == "cn":
            creator = bus_names(json.loads(value))
        elif name == "en":
            extractor = bus_names(json.loads(value))
        else:
            vals[name] = float(value)
        r.step(step, dict(printed))
    return check("busstream", tool, work, module("busstream", comps, links), outs, r.steps, r.expected)


def case_streamroute(tool, work):
    """A Mono selector over a and b and a Mono multiplexer from a to two outputs, switched while
    audio runs: the selected stream passes, unselected multiplexer outputs carry zeros."""
    comps = [io("i", "Int", 1, 2, "in"), io("a", "Mono", 1, 4, "in"), io("b", "Mono", 1, 6, "in"),
             {"type": 137, "x": 10, "y": 2, "data": [{"i32": 2}, {"i32": 6}]},
             {"type": 149, "x": 10, "y": 12, "data": [{"i32": 2}, {"i32": 6}]},
             io("s", "Mono", 30, 2, "out"), io("m0", "Mono", 30, 4, "out"), io("m1", "Mono", 30, 6, "out")]
    links = [((0, 0), (3, 0)), ((1, 0), (3, 1)), ((2, 0), (3, 2)), ((3, 0), (5, 0)), ((0, 0), (4, 0)),
             ((1, 0), (4, 1)), ((4, 0), (6, 0)), ((4, 1), (7, 0))]
    st = {"i": 0, "a": 0.0, "b": 0.0}
    printed = {"s": None, "m0": None, "m1": None}
    r = Run(["s", "m0", "m1"], dict(printed))
    for step in ["a=0.5", "b=0.25", "samples:1", "i=1", "samples:1", "i=-2", "samples:1", "a=2", "i=5",
                 "samples:2", "i=0", "samples:1"]:
        name, _, value = step.partition("=")
        if name.startswith("samples:"):
            k = min(max(st["i"], 0), 1)
            printed = {"s": Float32([st["a"], st["b"]][k]), "m0": Float32(st["a"] if k == 0 else 0),
                       "m1": Float32(st["a"] if k == 1 else 0)}
        else:
            st[name] = json.loads(value)
        r.step(step, dict(printed))
    return check("streamroute", tool, work, module("streamroute", comps, links), ["s", "m0", "m1"], r.steps,
                 r.expected)


def case_drawing(tool, work):
    """Drawn as the editor draws them, a modulation matrix shows a line per route: a text with
    routes changes the picture, one whose pairs are all out of range draws as the empty text."""
    pictures = {}
    for name, text in (("none", ""), ("routed", "0,1,1,0"), ("outside", "5,5,0,9")):
        # Every component restored from its record, as a file holds them: a link drawn to the
        # matrix would relink it, and it reads its unlinked routing input again.
        def end(kind, label, x, y):
            return {"type": kind, "label": label, "x": x, "y": y, "data": [{"i32": 6}, {"u8": 1}, {"str": ""}]}
        comps = [end(138, "a", 1, 2), end(138, "b", 1, 4),
                 {"type": 541, "x": 10, "y": 2, "data": [{"i32": 6}, {"i32": 2}, {"i32": 2}, {"str": text}]},
                 end(139, "o0", 30, 2), end(139, "o1", 30, 4)]
        links = [((0, 0), (2, 1)), ((1, 0), (2, 2)), ((2, 0), (3, 0)), ((2, 1), (4, 0))]
        path, blob, png = (os.path.join(work, f"draw-{name}.{ext}") for ext in ("json", "bin", "png"))
        with open(path, "w") as f:
            json.dump(module("draw", comps, links), f)
        wbrun.call([tool, "module", "build", path, blob], check=True, capture_output=True)
        wbrun.call([tool, "draw", "module", blob, png, "--scale", "2"], check=True, capture_output=True)
        pictures[name] = Image.open(png).convert("RGB")
    problems = []
    if ImageChops.difference(pictures["none"], pictures["outside"]).getbbox() is not None:
        problems.append("routes out of range were drawn")
    if ImageChops.difference(pictures["none"], pictures["routed"]).getbbox() is None:
        problems.append("the routes were not drawn")
    return problems


def case_busdrawing(tool, work):
    """Drawn as the editor draws them, bus ends show a label per element pin ("*n/a" while no
    names are read) on a body as wide as their stored width."""
    pictures = {}
    for kind in (134, 200):
        for name, count, width in (("none", 0, 6), ("two", 2, 6), ("wide", 2, 12)):
            comps = [{"type": kind, "x": 10, "y": 2, "data": [{"u8": count}, {"f32": width}]}]
            path, blob, png = (os.path.join(work, f"bus-{kind}-{name}.{ext}") for ext in ("json", "bin", "png"))
            with open(path, "w") as f:
                json.dump(module("draw", comps, []), f)
            wbrun.call([tool, "module", "build", path, blob], check=True, capture_output=True)
            wbrun.call([tool, "draw", "module", blob, png, "--scale", "2"], check=True, capture_output=True)
            pictures[kind, name] = Image.open(png).convert("RGB")
    problems = []
    for kind in (134, 200):
        if ImageChops.difference(pictures[kind, "none"], pictures[kind, "two"]).getbbox() is None:
            problems.append(f"{kind}: the element pins' labels were not drawn")
        if pictures[kind, "two"].size == pictures[kind, "wide"].size and ImageChops.difference(
                pictures[kind, "two"], pictures[kind, "wide"]).getbbox() is None:
            problems.append(f"{kind}: the body did not follow its width")
    return problems


def case_rand(tool, work):
    """Random integers from the runtime's linear congruential generator (state * 214013 + 2531011,
    bits 16..30), seeded by input 1: the same seed gives the same sequence."""
    comps = [io("next", "Trigger", 1, 2, "in"), io("seed", "Int", 1, 4, "in"), {"type": 483, "x": 10, "y": 2},
             io("v", "Int", 30, 2, "out")]
    links = [((0, 0), (2, 0)), ((1, 0), (2, 1)), ((2, 0), (3, 0))]
    state, value = 0, None
    steps = ["seed=5", "next!", "next!", "next!", "seed=5", "next!", "seed=-7", "next!", "next!"]
    expected = []
    for step in steps:
        if step.startswith("seed="):
            state = int(step[5:]) & 0xFFFFFFFF
        else:
            state = (state * 214013 + 2531011) & 0xFFFFFFFF
            value = state >> 16 & 0x7FFF
        expected.append({"v": value})
    # Until the first draw the value is the one made at construction, wherever the generator
    # stood then: it is not compared.
    path = os.path.join(work, "rand.json")
    with open(path, "w") as f:
        json.dump(module("rand", comps, links), f)
    lines = run(tool, path, steps)[1:]
    got = [{"v": v} for _, v in lines][1:]
    return [] if got == expected[1:] else [f"got {got}, expected {expected[1:]}"]


CASES = {
    "counter": case_counter,
    "updown": case_updown,
    "divider": case_divider,
    "edges": case_edges,
    "transition": case_transition,
    "loop": case_loop,
    "ifthenelse": case_ifthenelse,
    "timer": case_timer,
    "slide": case_slide,
    "index": case_index,
    "bus": case_bus,
    "routing": case_routing,
    "memory": case_memory,
    "host": case_host,
    "matrix": case_matrix,
    "dynamic": case_dynamic,
    "memcode": case_memcode,
    "wave": case_wave,
    "wavearray": case_wavearray,
    "table": case_table,
    "mipmap": case_mipmap,
    "streamroute": case_streamroute,
    "busstream": case_busstream,
    "busdrawing": case_busdrawing,
    "drawing": case_drawing,
    "rand": case_rand,
}


if __name__ == "__main__":
    run_cases(CASES)
