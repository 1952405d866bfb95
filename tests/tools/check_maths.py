#!/usr/bin/env python3
"""Runs the maths and float-array kinds with `wirebench run` and compares every printed value with
what python computes on its own. Prints "ok CASE" per case, or the differences, and exits 1 when
any case differs.

    check_maths.py TOOL WORK_DIR CASE...

Cases:
  evaluator   the math evaluator component on random expressions (seeded) written in its grammar
              (minimal brackets, every number form and suffix, blanks where the grammar takes
              them), each also written as python and evaluated by python's math module; texts
              that do not compile give 0.
  spectral    the float-array FFT and inverse FFT against numpy.fft (forward scaled by 1/n; a
              length that is not a power of two is cut to the largest power of two below it),
              and the magnitude/phase conversions against numpy in float32.
  normalise   the float-array normaliser against numpy.
  resample    the float-array resampler (nearest, linear, Catmull-Rom; with and without wrap)
              against its rule computed in numpy float32; linear without wrap also against
              numpy.interp.
  biquad      the biquad magnitude (|H|^2, and in dB) and phase responses against
              scipy.signal.freqz at the same frequencies.
  notenames   note names to and from note numbers (single values, lists, the older id 267)
              against the naming rule written out in python.
  passthrough the trigger blocker and the trigger switch: values on every pull, triggers
              counted on a Trigger output.
  goals       teaching goals and the goal-progress report after the engine's clock moved.
  maths       the members of the maths bases (subtract, power, tangent, hyperbolic tangent,
              decibels, and, or, xor, shifts, sort, sum) in one schematic of many small cases,
              each expected value computed in numpy float32 or 32-bit ints.
  sampler     the stream value sampler on a DSP accumulator driven by samples:, against the
              accumulator as a float32 recurrence.
  tswitch     the sample and hold on every value type, a saved value and an older id.
  wavetable   the wave-table builder's tables read back from its block, against numpy.fft; a
              build of the same length and count keeps its block.
  mipmapfft   the mipmap builder's FFT levels read back block by block, against numpy.fft.
"""
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wbrun import run  # noqa: E402

import numpy as np

STRING, FLOAT, INT, TRIGGER, BOOLEAN, FLOAT_ARRAY = 1, 2, 3, 9, 15, 23


def module(components, links):
    return {"type": 1, "label": "maths", "components": components,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}


def source(label, type_id, y):
    return {"type": 138, "label": label, "x": 1, "y": y, "outputs": [{"type": type_id}]}


def sink(label, type_id, y):
    return {"type": 139, "label": label, "x": 40, "y": y, "inputs": [{"type": type_id}]}


def write(work, name, tree):
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    return path


def f32(x):
    return float(np.float32(x))


def close32(expected, got, ulps=1):
    """got (a printed float32) is expected rounded to float32, within ulps float32 steps."""
    e, g = np.float32(expected), np.float32(got)
    if math.isnan(e) or math.isnan(g):
        return math.isnan(e) and math.isnan(g)
    if e == g:
        return True
    return abs(float(e) - float(g)) <= ulps * float(np.spacing(np.float32(max(abs(e), abs(g)))))


def arrays_close(expected, got, atol):
    if got is None:
        return expected is None
    return expected is not None and len(expected) == len(got) and all(
        abs(float(a) - float(b)) <= atol + 1e-6 * abs(float(a)) for a, b in zip(expected, got))


# --- the expression evaluator ---------------------------------------------------------------------

SUFFIXES = {"k": 1e3, "M": 1e6, "m": 1e-3, "n": 1e-9, "G": 1e9, "u": None}
PRECEDENCE = {"+": 1, "-": 1, "*": 2, "/": 2, "%": 2, "^": 3}


def c_round(a):
    f = math.floor(abs(a))
    return math.copysign(f + 1 if abs(a) - f >= 0.5 else f, a)


FUNCTIONS = {
    "sin": (1, math.sin), "cos": (1, math.cos), "tan": (1, math.tan), "atan": (1, math.atan),
    "tanh": (1, math.tanh), "sqrt": (1, math.sqrt), "abs": (1, abs), "exp": (1, math.exp),
    "ln": (1, math.log), "log10": (1, math.log10), "log2": (1, math.log2),
    "floor": (1, lambda a: float(math.floor(a))), "ceil": (1, lambda a: float(math.ceil(a))),
    "round": (1, c_round), "int": (1, lambda a: float(math.trunc(a))),
    "sign": (1, lambda a: -1.0 if a < 0 else (1.0 if a > 0 else 0.0)),
    "rad": (1, lambda a: a * 0.017453292519943295), "deg": (1, lambda a: a * 57.29577951308232),
    "log": (2, lambda a, b: math.log(b) / math.log(a)), "atan2": (2, math.atan2),
    "min": (2, lambda a, b: b if a > b else a), "max": (2, lambda a, b: b if b > a else a),
    "pow": (2, math.pow), "hypot": (2, math.hypot),
}
BINARY = {"+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
          "/": lambda a, b: a / b, "%": math.fmod, "^": math.pow}


class Node:
    """An expression: text in the evaluator's grammar, its precedence (4 for a factor), whether
    blanks may follow it, and its value as python computes it."""

    def __init__(self, text, precedence, blank_after, value, names=frozenset()):
        self.text, self.precedence, self.blank_after, self.value = text, precedence, blank_after, value
        self.names = names


def apply(fn, *nodes):
    """fn of the nodes' values; NaN where python refuses (C gives NaN or an infinity there)."""
    try:
        return float(fn(*(n.value for n in nodes)))
    except (ValueError, ZeroDivisionError, OverflowError):
        return float("nan")


def names_of(*nodes):
    return frozenset().union(*(n.names for n in nodes))


def number(rng):
    kind = rng.randrange(7)
    if kind == 0:
        v = rng.randrange(0, 300)
        return Node("0x%X" % v if rng.random() < 0.5 else "$%x" % v, 4, False, float(v))
    if kind == 1:
        v = rng.randrange(0, 64)
        return Node("0b" + bin(v)[2:], 4, False, float(v))
    if kind == 2:
        v = rng.randrange(0, 64)
        return Node("0o%o" % v, 4, False, float(v))
    if kind == 3:
        letter = rng.choice(["k", "M", "m", "n", "G"])
        base = rng.choice(["2", "1.5", "0.25", "3"])
        blank = " " if rng.random() < 0.3 else ""
        return Node(base + blank + letter, 4, False, float(base) * SUFFIXES[letter])
    if kind == 4:
        name = rng.choice(["pi", "PI", "e", "Pi"])
        return Node(name, 4, True, math.pi if name.lower() == "pi" else math.e)
    text = rng.choice(["2", "0.5", "3.25", "1.5e1", "7", ".75", "10"])
    return Node(text, 4, True, float(text))


def expression(rng, depth, variables):
    if depth <= 0 or rng.random() < 0.25:
        if rng.random() < 0.3:
            name = rng.choice(list(variables))
            return Node(rng.choice([name, name.upper()]), 4, True, variables[name], frozenset([name]))
        return number(rng)
    pick = rng.random()
    if pick < 0.15:
        inner = expression(rng, depth - 1, variables)
        text = inner.text if inner.precedence == 4 else "(" + inner.text + ")"
        return Node("-" + text, 4, inner.blank_after or inner.precedence != 4, -inner.value, inner.names)
    if pick < 0.45:
        name = rng.choice(sorted(FUNCTIONS))
        count, fn = FUNCTIONS[name]
        args = [expression(rng, depth - 1, variables) for _ in range(count)]
        blank = " " if rng.random() < 0.2 else ""
        return Node(name + blank + "(" + ", ".join(a.text for a in args) + ")", 4, True, apply(fn, *args),
                    names_of(*args))
    op = rng.choice(list(BINARY))
    left, right = expression(rng, depth - 1, variables), expression(rng, depth - 1, variables)
    p = PRECEDENCE[op]
    if op == "^":  # its operands are factors
        lt = left.text if left.precedence == 4 else "(" + left.text + ")"
        rt = right.text if right.precedence == 4 else "(" + right.text + ")"
        lb = left.blank_after if left.precedence == 4 else True
    else:
        lt = left.text if left.precedence >= p else "(" + left.text + ")"
        rt = right.text if right.precedence > p else "(" + right.text + ")"
        lb = left.blank_after if left.precedence >= p else True
    gap = " " if lb and rng.random() < 0.5 else ""
    after = " " if rng.random() < 0.5 else ""
    rb = right.blank_after if rt == right.text else True
    return Node(lt + gap + op + after + rt, p, rb, apply(BINARY[op], left, right), names_of(left, right))


def case_evaluator(tool, work):
    comps = [source("expr", STRING, 2), source("x", FLOAT, 4), source("y", FLOAT, 6),
             {"type": 663, "label": "M", "x": 10, "y": 2, "data": [{"u8": 2}, {"f32": 9}, {"f32": 0}]},
             sink("out", FLOAT, 2)]
    path = write(work, "evaluator", module(comps, [((0, 0), (3, 0)), ((1, 0), (3, 1)), ((2, 0), (3, 2)), ((3, 0), (4, 0))]))
    rng = random.Random(31)
    steps, expected = [], [0.0]
    x, y = 0.0, 0.0
    # Fixed texts: a refused text gives 0 (never the value of the part before the fault).
    fixed = [("1+(2*3", 0.0), ("2k + 1", 0.0), ("1u", 0.0), ("max(1, 2, 3)", 0.0), ("foo(1)", 0.0),
             ("2^3^2", 64.0), ("-2^2", 4.0), ("-7 % 3", -1.0), ("0x1F+1", 32.0), ("log(2, 8)", 3.0)]
    for text, value in fixed:
        steps.append("expr=" + json.dumps(text))
        expected.append(value)
    last = None  # the seed of the last random text
    while len(steps) < 260:
        if rng.random() < 0.2:
            name = rng.choice(["x", "y"])
            v = f32(rng.choice([-2.5, -1, -0.75, 0.5, 1.25, 2, 3.5]))
            nx, ny = (v, y) if name == "x" else (x, v)
            value = expected[-1]
            if last is not None:
                value = value_of(last, nx, ny)
                if value is None:
                    continue
            x, y = nx, ny
            steps.append("%s=%r" % (name, v))
            expected.append(value)
            continue
        seed = rng.random()
        value = value_of(seed, x, y)
        if value is None:
            continue
        last = seed
        steps.append("expr=" + json.dumps(expression(random.Random(seed), 4, {"x": x, "y": y}).text))
        expected.append(value)
    got = [v for _, v in run(tool, path, steps)]
    bad = [(s, e, g) for s, e, g in zip(["(load)"] + steps, expected, got) if g is None or not close32(e, g)]
    if len(got) != len(expected):
        bad.append(("line count", len(expected), len(got)))
    return bad


def value_of(seed, x, y):
    """The value python gives the random text of the seed, or None when python refuses it or it
    is not a finite float32. The component's variable inputs take the names in sorted order: input
    1 (linked to x) is y when the text names y alone."""
    names = expression(random.Random(seed), 4, {"x": x, "y": y}).names
    if names == {"y"}:
        y = x
    value = expression(random.Random(seed), 4, {"x": x, "y": y}).value
    return value if math.isfinite(value) and abs(value) < 1e30 else None



# --- float arrays ---------------------------------------------------------------------------------

def kind_module(type_id, inputs, outputs, data=None):
    """A module whose inputs (label, type) feed the kind's inputs in order and whose outputs
    (label, type) take the kind's outputs in order."""
    comps = [source(label, t, 2 + 2 * k) for k, (label, t) in enumerate(inputs)]
    kind = {"type": type_id, "label": "K", "x": 12, "y": 2}
    if data is not None:
        kind["data"] = data
    comps.append(kind)
    n = len(inputs)
    comps += [sink(label, t, 2 + 2 * k) for k, (label, t) in enumerate(outputs)]
    links = [((k, 0), (n, k)) for k in range(n)] + [((n, k), (n + 1 + k, 0)) for k in range(len(outputs))]
    return module(comps, links)


def outputs_after(lines, names):
    """The printed values after the last step, by output name."""
    return dict(lines[-len(names):])


def f32list(values):
    return [float(v) for v in np.asarray(values, dtype=np.float32)]


PAIR = [("a", FLOAT_ARRAY), ("b", FLOAT_ARRAY), ("go", TRIGGER)]
PAIR_OUT = [("first", FLOAT_ARRAY), ("second", FLOAT_ARRAY)]


def run_pair(tool, work, name, type_id, a, b, data=None):
    path = write(work, name, kind_module(type_id, PAIR, PAIR_OUT, data))
    steps = ["a=" + json.dumps(f32list(a)), "b=" + json.dumps(f32list(b)), "go!"]
    lines = run(tool, path, steps)
    return lines, outputs_after(lines, ["first", "second"])


def case_spectral(tool, work):
    bad = []
    rng = np.random.default_rng(31)
    # One module: the inputs feed both transforms, whose four outputs are printed.
    comps = [source(label, t, 2 + 2 * k) for k, (label, t) in enumerate(PAIR)]
    comps += [{"type": 1195, "label": "F", "x": 12, "y": 2}, {"type": 1196, "label": "I", "x": 12, "y": 12}]
    comps += [sink(label, FLOAT_ARRAY, 2 + 2 * k) for k, label in enumerate(["fre", "fim", "ire", "iim"])]
    links = [((k, 0), (kind, k)) for kind in (3, 4) for k in range(3)]
    links += [((3, 0), (5, 0)), ((3, 1), (6, 0)), ((4, 0), (7, 0)), ((4, 1), (8, 0))]
    path = write(work, "transforms", module(comps, links))
    for n_re, n_im in [(8, 0), (8, 3), (64, 64), (1000, 0), (1, 1), (3, 5), (4096, 100)]:
        re = np.asarray(rng.standard_normal(n_re), dtype=np.float32)
        im = np.asarray(rng.standard_normal(n_im), dtype=np.float32)
        e = max(n_re, n_im)
        h = 1 << (e.bit_length() - 1)
        x = np.zeros(h, dtype=np.complex128)
        x.real[:min(h, n_re)] = re[:h]
        x.imag[:min(h, n_im)] = im[:h]
        lines = run(tool, path, ["a=" + json.dumps(f32list(re)), "b=" + json.dumps(f32list(im)), "go!"])
        got = dict(lines[-4:])
        for names, expected in ((("fre", "fim"), np.fft.fft(x) / h), (("ire", "iim"), np.fft.ifft(x) * h)):
            atol = 1e-5 * max(1.0, float(np.max(np.abs(expected))))
            if not arrays_close(f32list(expected.real), got[names[0]], atol) or not arrays_close(
                    f32list(expected.imag), got[names[1]], atol):
                bad.append(("%s, lengths %d and %d" % (names[0], n_re, n_im), len(got[names[0]] or [])))
    # The impulse and back: eight values 0.125, then the impulse again.
    _, got = run_pair(tool, work, "impulse", 1195, [1, 0, 0, 0, 0, 0, 0, 0], [])
    if got != {"first": [0.125] * 8, "second": [0] * 8}:
        bad.append(("impulse", got))
    _, back = run_pair(tool, work, "impulse_back", 1196, got["first"], got["second"])
    if back != {"first": [1, 0, 0, 0, 0, 0, 0, 0], "second": [0] * 8}:
        bad.append(("impulse back", back))
    # Two empty inputs: no trigger, the saved results stay.
    lines, got = run_pair(tool, work, "empty", 1195, [], [], data=[{"i32": 2}, {"f32": 1.5}, {"f32": 2.5},
                                                                   {"i32": 1}, {"f32": -1}])
    if got != {"first": [1.5, 2.5], "second": [-1]}:
        bad.append(("empty inputs keep the saved results", got))
    # The polar conversions, element by element in float32.
    mag = np.asarray(rng.uniform(0, 3, 17), dtype=np.float32)
    phase = np.asarray(rng.uniform(-3, 3, 12), dtype=np.float32)
    ph = np.zeros(17, dtype=np.float32)
    ph[:12] = phase
    _, got = run_pair(tool, work, "frompolar", 1198, mag, phase)
    if not arrays_close(f32list(np.cos(ph) * mag), got["first"], 1e-6) or not arrays_close(
            f32list(np.sin(ph) * mag), got["second"], 1e-6):
        bad.append(("from magnitude and phase", got))
    re, im = np.float32(np.cos(ph) * mag), np.float32(np.sin(ph) * mag)
    _, got = run_pair(tool, work, "topolar", 1197, re, im)
    if not arrays_close(f32list(np.hypot(re, im)), got["first"], 1e-6) or not arrays_close(
            f32list(np.arctan2(im, re)), got["second"], 1e-6):
        bad.append(("to magnitude and phase", got))
    _, got = run_pair(tool, work, "polarempty", 1197, [], [])
    if got != {"first": [], "second": []}:
        bad.append(("polar of empty inputs", got))
    return bad


def case_normalise(tool, work):
    bad = []
    path = write(work, "norm", kind_module(195, [("in", FLOAT_ARRAY)], [("out", FLOAT_ARRAY)]))
    rng = np.random.default_rng(7)
    cases = [[1, -4, 2], [0, 0, 0], [], [3.5], list(rng.standard_normal(50))]
    lines = run(tool, path, ["in=" + json.dumps(f32list(c)) for c in cases])
    for values, (_, got) in zip(cases, lines[1:]):
        v = np.asarray(values, dtype=np.float32)
        peak = np.float32(max(abs(v.max()), abs(v.min()))) if len(v) else np.float32(0)
        expected = f32list(v * (np.float32(1) / peak)) if peak else f32list(np.zeros(len(v)))
        if got is None or f32list(got) != expected:
            bad.append((values[:4], expected[:4], got[:4] if got else got))
    return bad


def resample_rule(s, size, mode, wrap):
    """The resampler's rule, step by step in float32."""
    s = np.asarray(s, dtype=np.float32)
    e = len(s)
    out = np.zeros(size, dtype=np.float32)
    if e == 0:
        return f32list(out)
    out[0] = s[0]
    if size == 1:
        return f32list(out)
    w = np.float32(1 if wrap else 0)
    step = (w + np.float32(e) - np.float32(1)) / (np.float32(size) + w - np.float32(1))
    p = np.float32(0)
    for k in range(1, size):
        p = np.float32(p + step)
        i = int(p)
        f = np.float32(p - np.float32(i))
        if mode == 0:
            out[k] = s[int(np.float32(p + np.float32(0.5))) % e]
        elif mode == 1:
            a, b = s[i % e], s[(i + 1) % e]
            out[k] = a + (b - a) * f
        else:
            if wrap:
                y0, y1, y2, y3 = s[(i - 1) % e], s[i % e], s[(i + 1) % e], s[(i + 2) % e]
            else:
                c = lambda k: s[min(max(k, 0), e - 1)]
                y0, y1, y2, y3 = c(i - 1), c(i), c(i + 1), c(i + 2)
            two = np.float32(2)
            out[k] = y1 + f * ((y2 - y0) / two + f * (two * y2 + y0 - (np.float32(5) * y1 + y3) / two
                                                       + f * (np.float32(3) * (y1 - y2) - y0 + y3) / two))
    return f32list(out)


def case_resample(tool, work):
    bad = []
    inputs = [("src", FLOAT_ARRAY), ("size", INT), ("mode", INT), ("wrap", BOOLEAN)]
    path = write(work, "resample", kind_module(529, inputs, [("out", FLOAT_ARRAY)]))
    rng = np.random.default_rng(5)
    source_values = f32list(rng.standard_normal(13))
    steps, expected = [], []
    state = {"src": [0.0], "size": 0, "mode": 0, "wrap": False}
    # (step, whether it recomputes and so changes what is printed)
    plan = [("src", [0, 1]), ("size", 3), ("mode", 1), ("wrap", True), ("wrap", False),
            ("src", [1, 2, 3, 4]), ("mode", 0), ("size", 2), ("size", 1), ("size", 0), ("size", -5),
            ("src", source_values), ("size", 40), ("mode", 1), ("mode", 2), ("wrap", True), ("mode", 7),
            ("mode", -1), ("size", 7), ("wrap", False), ("mode", 2), ("mode", 2)]
    result = []
    for name, value in plan:
        state[name] = value
        steps.append("%s=%s" % (name, json.dumps(value)))
        size = max(state["size"], 0)
        mode = min(max(state["mode"], 0), 2)
        result = resample_rule(state["src"], size, mode, state["wrap"]) if size else []
        expected.append(result)
    lines = run(tool, path, steps)
    for step, e, (_, got) in zip(steps, expected, lines[1:]):
        if not arrays_close(e, got, 1e-6):
            bad.append((step, e[:6], got[:6] if got else got))
    # Linear without wrap is numpy's interpolation at evenly spaced points.
    lin = resample_rule(source_values, 40, 1, False)
    ref = np.interp(np.linspace(0, 12, 40), np.arange(13), source_values)
    if not arrays_close(f32list(ref), lin, 1e-4):
        bad.append(("linear against numpy.interp", lin[:4], f32list(ref)[:4]))
    return bad


def case_biquad(tool, work):
    from scipy import signal
    bad = []
    names = ["b0", "b1", "b2", "a0", "a1", "a2", "f0", "f1"]
    for type_id, extra in ((356, [("db", BOOLEAN), ("log", BOOLEAN)]), (357, [("log", BOOLEAN)])):
        inputs = [(n, FLOAT) for n in names] + [("n", INT), ("sr", FLOAT)] + extra
        path = write(work, "biquad%d" % type_id, kind_module(type_id, inputs, [("out", FLOAT_ARRAY)]))
        # A peaking filter (RBJ cookbook) at 1 kHz, +6 dB, Q 0.7 at 48 kHz.
        A, w0 = 10 ** (6 / 40), 2 * math.pi * 1000 / 48000
        alpha = math.sin(w0) / (2 * 0.7)
        coef = [1 + alpha * A, -2 * math.cos(w0), 1 - alpha * A, 1 + alpha / A, -2 * math.cos(w0), 1 - alpha / A]
        coef = [f32(c) for c in coef]
        for log, db in ((False, False), (True, False), (False, True), (True, True)):
            if type_id == 357 and db:
                continue
            f0, f1, n, sr = 20.0, 20000.0, 64, 48000.0
            steps = ["%s=%r" % (k, v) for k, v in zip(names, coef + [f0, f1])]
            steps += ["n=%d" % n, "sr=%r" % sr, "log=%s" % json.dumps(log)]
            if type_id == 356:
                steps.append("db=%s" % json.dumps(db))
            got = run(tool, path, steps)[-1][1]
            i = np.arange(n)
            freqs = 10 ** (math.log10(f0) + i * (math.log10(f1) - math.log10(f0)) / n) if log else f0 + i * (f1 - f0) / n
            _, h = signal.freqz(coef[:3], coef[3:], worN=np.asarray(freqs), fs=sr)
            if type_id == 356:
                expected = 10 * np.log10(np.abs(h) ** 2) if db else np.abs(h) ** 2
                tol = 1e-4
            else:
                expected, tol = np.angle(h), 1e-5
            if not arrays_close(f32list(expected), got, tol):
                bad.append((type_id, "log" if log else "linear", "dB" if db else "", f32list(expected)[:3], got[:3]))
    # The two-point average at four points: 1, (1 + cos w)/2, 0.5, and (1 + cos w)/2.
    path = write(work, "average", kind_module(356, [(n, FLOAT) for n in names] + [("n", INT), ("sr", FLOAT)],
                                              [("out", FLOAT_ARRAY)]))
    got = run(tool, path, ["b0=0.5", "b1=0.5", "a0=1", "f1=22050", "n=4", "sr=44100"])[-1][1]
    w = 2 * np.pi * np.array([0, 5512.5, 11025, 16537.5]) / 44100
    if not arrays_close(f32list((1 + np.cos(w)) / 2), got, 1e-6):
        bad.append(("two-point average", got))
    got = run(tool, path, ["n=0"])[-1][1]
    if got != []:
        bad.append(("no points", got))
    return bad


# --- type-adaptive kinds --------------------------------------------------------------------------

def typed(in_types, out_types, pinned=()):
    """The type record of a type-adaptive kind, as typed values for "data"."""
    values = [len(in_types)] + list(in_types) + [len(out_types)] + list(out_types) + [len(pinned)] + list(pinned) + [0]
    return [{"i32": v} for v in values]


def note_name(n):
    """C-4 for 60: the twelve two-letter names and the octave n // 12 - 1."""
    if n < 0 or n > 127:
        return ""
    return ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"][n % 12] + str(n // 12 - 1)


def note_number(text):
    text = text.lstrip(" \t\r\n\v\f")
    c = (text[:3].lower() + "   ")[:3]
    n = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}.get(c[0], 0)
    if c[1] == "#":
        n += 1
    elif c[1] == "b":
        n -= 1
    elif c[1].isdigit():
        return n + 12 * (int(c[1]) + 1)
    if c[2].isdigit():
        n += 12 * (int(c[2]) + 1)
    return n


def case_notenames(tool, work):
    bad = []
    to = write(work, "to_note", kind_module(682, [("n", INT)], [("out", STRING)], typed([INT], [STRING])))
    numbers = list(range(-2, 130))
    lines = run(tool, to, ["n=%d" % n for n in numbers])
    names = [v for _, v in lines[1:]]
    bad += [(n, note_name(n), g) for n, g in zip(numbers, names) if g != note_name(n)]
    texts = [note_name(n) for n in range(128)] + ["C4", "c#4", "Db4", "A-1", "C", "Cb4", "cb", "B#9", "C10", "",
                                                  "  e5", "F#3", "  g2", "H4", "x", "9"]
    frm = write(work, "from_note", kind_module(681, [("s", STRING)], [("out", INT)], typed([STRING], [INT])))
    lines = run(tool, frm, ["s=" + json.dumps(t) for t in texts])
    bad += [(t, note_number(t), g) for t, (_, g) in zip(texts, lines[1:]) if g != note_number(t)]
    bad += [(t, n) for n, t in enumerate(texts[:128]) if note_number(t) != n]
    # The lists: IntArray to StringArray and back.
    arrays = kind_module(682, [("n", 24)], [("out", 33)], typed([24], [33]))
    lines = run(tool, write(work, "to_notes", arrays), ["n=[0, 127, 200, 60, -1]"])
    if lines[-1][1] != ["C--1", "G-9", "", "C-4", ""]:
        bad.append(("IntArray", lines[-1][1]))
    back = kind_module(681, [("s", 33)], [("out", 24)], typed([33], [24]))
    lines = run(tool, write(work, "from_notes", back), ["s=" + json.dumps(texts[:20])])
    if lines[-1][1] != [note_number(t) for t in texts[:20]]:
        bad.append(("StringArray", lines[-1][1]))
    # Created as the older id 267 (input 0 String, pinned), it is saved as 681.
    old = kind_module(267, [("s", STRING)], [("out", INT)])
    blob = os.path.join(work, "old.bin")
    wbrun.call([tool, "module", "build", write(work, "old", old), blob], check=True, capture_output=True)
    dump = json.loads(wbrun.call([tool, "module", "dump", blob], check=True, capture_output=True, text=True).stdout)
    kind = [c for c in dump["components"] if c["label"] == "K"][0]
    if kind["type"] != 681 or kind["inputs"][0]["type"] != STRING or kind["outputs"][0]["type"] != INT:
        bad.append(("older id 267", kind["type"], kind["inputs"], kind["outputs"]))
    lines = run(tool, blob, ["s=\"A-4\""])
    if lines[-1][1] != 69:
        bad.append(("older id 267 reads", lines[-1]))
    return bad


def case_passthrough(tool, work):
    """The trigger blocker and the trigger switch: values pass on every pull, triggers as each
    kind lets them (counted on a Trigger output linked to the kind's output)."""
    bad = []
    for type_id, inputs in ((1056, [("v", FLOAT)]), (1060, [("v", FLOAT), ("g", BOOLEAN)])):
        types = typed([FLOAT] + ([BOOLEAN] if len(inputs) == 2 else []), [FLOAT], pinned=[0])
        tree = kind_module(type_id, inputs, [("out", FLOAT)], types)
        n = len(inputs)
        tree["components"].append(sink("t", TRIGGER, 6))
        tree["links"].append({"from": [n, 0], "to": [n + 2, 0]})
        path = write(work, "pass%d" % type_id, tree)
        steps = ["v=3.5", "v=7", "g=true", "v=1", "v!", "g!", "g=false", "v=2"] if n == 2 else ["v=3.5", "v=7", "v!"]
        gate, value, expected = False, 0.0, [(0.0, 0)]
        for step in steps:
            name, _, text = step.rstrip("!").partition("=")
            fired = 0
            if name == "g" and text:
                gate = text == "true"
            elif name == "v":
                if text:
                    value = float(text)
                fired = 1 if (type_id == 1060 and gate) else 0
            expected.append((value, fired))
        lines = run(tool, path, steps)
        got = [(lines[k][1], lines[k + 1][1]["trigger"]) for k in range(0, len(lines), 2)]
        if got != expected:
            bad.append((type_id, expected, got))
    # Typed Trigger, the switch carries triggers only; an older blocker id presets and pins.
    tree = kind_module(259, [("v", TRIGGER), ("g", BOOLEAN)], [("t", TRIGGER)])
    lines = run(tool, write(work, "switch259", tree), ["v!", "g=true", "v!", "v!"])
    if [v["trigger"] for _, v in lines] != [0, 0, 0, 1, 1]:
        bad.append(("trigger switch typed Trigger", lines))
    tree = kind_module(562, [("v", INT)], [("out", INT)])
    lines = run(tool, write(work, "blocker562", tree), ["v=5"])
    if [v for _, v in lines] != [0, 5]:
        bad.append(("blocker of older id 562", lines))
    return bad


def case_goals(tool, work):
    """Two teaching goals and the goal-progress report (tests/tools/fixtures/teaching_goals.json):
    the first completes on the first trigger after wait: moved the engine's clock, the second was
    saved completed after 42 s; a second trigger changes nothing."""
    def line(label, k, seconds):
        text = label or "Goal%d" % k
        if seconds is not None:
            h = seconds // 3600
            text += ", Completed in %02d:%02d:%02d" % (h, seconds // 60 - 60 * h, seconds % 60)
        return text
    fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "teaching_goals.json")
    waits = [3725400, 10000]
    lines = run(tool, fixture, ["wait:%d" % waits[0], "t!", "wait:%d" % waits[1], "t!"])
    reports = [v for name, v in lines if name == "report"]
    first = waits[0] // 1000
    expected = [line("Find it", 1, None) + "\r\n" + line("", 2, 42)] * 2 + [
        line("Find it", 1, first) + "\r\n" + line("", 2, 42)] * 3
    done = [v for name, v in lines if name == "done"]
    if reports != expected or done[-1] != 2:
        return [("reports", expected, reports, done)]
    return []


AREA, POINT, INT_ARRAY, STRING_ARRAY, POINT_ARRAY = 8, 52, 24, 33, 29


def batch(tool, work, name, cases):
    """Runs many small cases in one schematic: case k has module inputs "k_i" of its input types
    wired into its kind (created as the given id, with the given type record) and the module
    output "out_k". Answers each output's value after every input has its value."""
    comps, links, steps = [], [], []
    y = 2
    for k, case in enumerate(cases):
        type_id, inputs, out_type = case[0], case[1], case[2]
        data = case[4] if len(case) > 4 else typed([t for t, _ in inputs], [out_type])
        first = len(comps)
        for i, (t, value) in enumerate(inputs):
            comps.append(source("%d_%d" % (k, i), t, y + 2 * i))
            if value is not None:
                steps.append("%d_%d=%s" % (k, i, json.dumps(value)))
        kind = {"type": type_id, "label": "K%d" % k, "x": 12, "y": y}
        if data is not None:
            kind["data"] = data
        comps.append(kind)
        comps.append(sink("out_%d" % k, out_type, y))
        n = len(inputs)
        links += [((first + i, 0), (first + n, i)) for i in range(n)] + [((first + n, 0), (first + n + 1, 0))]
        y += 2 * max(n, 1) + 2
    lines = run(tool, write(work, name, module(comps, links)), steps)
    return [v for _, v in lines[-len(cases):]]


class Near:
    """A float32 from a library function: the C library and numpy may differ in the last place."""

    def __init__(self, x):
        self.x = x

    def __repr__(self):
        return "near(%r)" % self.x


def same_value(expected, got):
    """Floats compared as float32, lists element by element, everything else exactly."""
    if isinstance(expected, Near):
        return isinstance(got, (int, float)) and close32(expected.x, got, 1)
    if isinstance(expected, list):
        return isinstance(got, list) and len(got) == len(expected) and all(same_value(e, g) for e, g in zip(expected, got))
    if isinstance(expected, float):
        return isinstance(got, (int, float)) and close32(expected, got, 0)
    return expected == got


def case_maths(tool, work):
    """The maths members on the bases: subtract, power, tangent, hyperbolic tangent, decibels,
    the bitwise and boolean kinds, sort and sum, each expected value computed here in float32
    or 32-bit ints."""
    F, I, B, S, FA, IA, SA, PA = FLOAT, INT, BOOLEAN, STRING, FLOAT_ARRAY, INT_ARRAY, STRING_ARRAY, POINT_ARRAY
    f = lambda x: float(np.float32(x))
    i32 = lambda x: int(np.array([x]).astype(np.int64).astype(np.uint32).astype(np.int32)[0])
    cases = [
        # subtract: input 0 minus input 1; areas shrink around their centre or move
        (1043, [(F, 5.5), (F, 2)], F, 3.5),
        (1043, [(I, -2147483648), (I, 1)], I, i32(-2147483648 - 1)),
        (1043, [(FA, [1, 2, 3]), (FA, [10, 20])], FA, [-9.0, -18.0, 3.0]),
        (1043, [(F, 5), (FA, [1, 2])], FA, [4.0, 3.0]),
        (1043, [(FA, [1, 2]), (F, 5)], FA, [-4.0, -3.0]),
        (1043, [(IA, [1, 2]), (F, 0.5)], FA, [0.5, 1.5]),
        (1043, [(I, 7), (IA, [1, 2])], IA, [6, 5]),
        (1043, [(FA, [-2.7, 1.999999]), (I, 0)], FA, [f(-2.7), f(1.999999)]),
        (1043, [(AREA, [0, 0, 10, 10]), (F, 2)], AREA, [2.0, 2.0, 6.0, 6.0]),
        (1043, [(F, 2), (AREA, [0, 0, 10, 10])], AREA, [2.0, 2.0, 6.0, 6.0]),
        (1043, [(AREA, [5, 5, 10, 10]), (POINT, [1, 2])], AREA, [4.0, 3.0, 10.0, 10.0]),
        (1043, [(POINT, [3, 4]), (F, 1)], POINT, [2.0, 3.0]),
        (1043, [(PA, [[1, 1], [2, 2]]), (FA, [1])], PA, [[0.0, 0.0], [2.0, 2.0]]),
        (1043, [(F, 1), (F, 2)], F, -1.0, None),  # no type record: the types follow the links
        (548, [(FA, [1, 2]), (F, 1)], FA, [0.0, 1.0], None),  # older ids preset and pin their inputs
        # power: input 1 raised to input 0
        (675, [(F, 2), (F, 3)], F, 9.0),
        (675, [(F, 0.5), (F, 16)], F, 4.0),
        (675, [(I, 3), (I, 2)], I, 8),
        (675, [(I, -1), (I, 2)], I, 0),
        (675, [(FA, [1, 2, 3]), (F, 2)], FA, [2.0, 4.0, 8.0]),
        (99, [(F, 2), (F, 3)], F, 9.0, None),
        # tangent, hyperbolic tangent, decibels
        (654, [(POINT, [0, 0.7853982])], POINT, [0.0, Near(np.tan(np.float32(0.7853982)))]),
        (654, [(F, 1)], F, Near(np.tan(np.float32(1)))),
        (665, [(FA, [-100, 0, 100, 0.5])], FA, [-1.0, 0.0, 1.0, Near(np.tanh(np.float32(0.5)))]),
        (371, [(F, 0.5)], F, Near(np.float32(20) * np.log10(np.float32(0.5)))),
        (371, [(FA, [1, 10, 100])], FA, [0.0, 20.0, 40.0]),
        (371, [(FA, None)], FA, []),
        # and (a gate with a Boolean), or, xor, shifts
        (676, [(I, 12), (I, 10)], I, 8),
        (676, [(F, 3.5), (B, True)], F, 3.5),
        (676, [(F, 3.5), (B, False)], F, 0.0),
        (676, [(B, True), (S, "abc")], S, "abc"),
        (676, [(S, "abc"), (B, False)], S, ""),
        (676, [(AREA, [1, 2, 3, 4]), (B, False)], AREA, [0.0, 0.0, 0.0, 0.0]),
        (676, [(AREA, [1, 2, 3, 4]), (B, True)], AREA, [1.0, 2.0, 3.0, 4.0]),
        (676, [(B, True), (B, False)], B, False),
        (676, [(IA, [5, 6, 7]), (B, True)], IA, [5, 6, 7]),
        (676, [(FA, [1.5, -2]), (B, True)], FA, [1.5, -2.0]),
        (676, [(POINT, [1, 2]), (B, False)], POINT, [0.0, 0.0]),
        (676, [(SA, ["a", "b"]), (B, True)], SA, ["a", "b"]),
        (676, [(SA, ["a", "b"]), (B, False)], SA, ["", ""]),
        (439, [(B, True), (B, True)], B, True, None),
        (677, [(I, 12), (I, 3)], I, 15),
        (677, [(B, False), (B, False)], B, False),
        (678, [(I, 12), (I, 10)], I, 6),
        (678, [(B, True), (B, True)], B, False),
        (678, [(IA, [1, 2]), (I, 3)], IA, [2, 1]),
        (679, [(I, 1), (I, 4)], I, 16),
        (679, [(I, 1), (I, 31)], I, -2147483648),
        (679, [(I, 1), (I, 32)], I, 1),
        (679, [(I, 1), (I, -1)], I, -2147483648),
        (679, [(IA, [1, 2, 3]), (IA, [1])], IA, [2, 2, 3]),
        (680, [(I, -16), (I, 2)], I, -4),
        (680, [(I, 16), (I, 33)], I, 8),
        # sort and sum
        (1169, [(FA, [3, 1, 2])], FA, [1.0, 2.0, 3.0]),
        (1169, [(IA, [3, -1, 2])], IA, [-1, 2, 3]),
        (1169, [(SA, ["b", "B", "a"])], SA, ["B", "a", "b"]),
        (1169, [(FA, None)], FA, []),
        (1168, [(FA, [1.5, 2.5])], F, 4.0),
        (1168, [(IA, [16777216, 1])], I, 16777216),
        (1168, [(IA, [-1, -2])], I, -3),
        (1168, [(FA, None)], F, 0.0),
    ]
    got = batch(tool, work, "maths", cases)
    return [(c[0], c[1], c[3], g) for c, g in zip(cases, got) if not same_value(c[3], g)]


def case_sampler(tool, work):
    """The stream value sampler on a DSP accumulator (acc += a per sample): nothing before the
    stream is compiled and rendered, then the accumulator's float32 value at each trigger, as a
    Float (Mono), four lanes (Mono4) or a truth (MonoBoolean, any value but 0)."""
    bad = []
    code = "streamin a; streamout out; float acc; acc += a; out = acc;"
    for stream, out_type in ((6, FLOAT), (28, FLOAT_ARRAY), (31, BOOLEAN)):
        comps = [source("t", TRIGGER, 2), {"type": 154, "label": "acc", "x": 10, "y": 2, "code": code},
                 {"type": 1104, "label": "S", "x": 20, "y": 2, "data": [{"u32": stream}]}, sink("v", out_type, 2),
                 sink("Out", 6, 6), source("a", 6, 6)]
        tree = module(comps, [((1, 1), (2, 0)), ((0, 0), (2, 1)), ((2, 0), (3, 0)), ((1, 1), (4, 0)), ((5, 0), (1, 0))])
        path = write(work, "sampler%d" % stream, tree)
        plan = [("a=0.25", 0), ("t!", 0), ("samples:3", 3), ("t!", 0), ("a=-0.75", 0), ("samples:1", 1), ("t!", 0),
                ("samples:2", 2), ("a=0", 0)]
        acc, a, seen, rendered = np.float32(0), np.float32(0), None, False
        expected = []
        for step, samples in plan:
            if step.startswith("a="):
                a = np.float32(float(step[2:]))
            for _ in range(samples):
                acc = np.float32(acc + a)
                rendered = True
            if step == "t!" and rendered:
                seen = float(acc)
            if seen is None:
                value = {FLOAT: 0, FLOAT_ARRAY: [0, 0, 0, 0], BOOLEAN: False}[out_type]
            else:
                value = {FLOAT: seen, FLOAT_ARRAY: [seen] * 4, BOOLEAN: seen != 0}[out_type]
            expected.append(value)
        lines = run(tool, path, [s for s, _ in plan])
        got = [v for name, v in lines[2:] if name == "v"]
        if len(got) != len(expected) or not all(same_value(e, g) for e, g in zip(expected, got)):
            bad.append((stream, expected, got))
    return bad


def case_tswitch(tool, work):
    """The sample and hold on every value type: one trigger source samples them all; between
    triggers the outputs keep the sampled values, a trigger is sent on each time; a component
    loaded with a saved value answers it before any trigger; an older id presets its type."""
    F, I, B, S = FLOAT, INT, BOOLEAN, STRING
    values = [  # (type, first value, second value)
        (F, 3.5, 7.0), (I, -4, 12), (S, "abc", "x"), (B, True, False), (POINT, [1.5, 2.0], [3.0, 4.0]),
        (13, 4278190335, 4294901760), (AREA, [1.0, 2.0, 3.0, 4.0], [0.0, 0.0, 1.0, 1.0]),
        (FLOAT_ARRAY, [1.0, 2.5], []), (INT_ARRAY, [3, 2, 1], [9]), (STRING_ARRAY, ["a", "b"], ["c"]),
        (POINT_ARRAY, [[1.0, 2.0]], [[3.0, 4.0], [5.0, 6.0]])]
    comps = [source("t", TRIGGER, 2)]
    links = []
    for k, (t, _, _) in enumerate(values):
        first = len(comps)
        comps.append(source("v%d" % k, t, 4 + 4 * k))
        comps.append({"type": 1053, "label": "T%d" % k, "x": 12, "y": 4 + 4 * k, "data": typed([t, TRIGGER], [t], [0])})
        comps.append(sink("out%d" % k, t, 4 + 4 * k))
        links += [((first, 0), (first + 1, 0)), ((0, 0), (first + 1, 1)), ((first + 1, 0), (first + 2, 0))]
    # One keeps a saved value; one is an older id (IntArray pinned, no record).
    comps += [{"type": 1053, "label": "saved", "x": 12, "y": 80, "data": typed([F, TRIGGER], [F], [0]) + [{"f32": 2.5}]},
              sink("saved", F, 80), source("w", INT_ARRAY, 84), {"type": 497, "label": "old", "x": 12, "y": 84},
              sink("old", INT_ARRAY, 84), sink("ticks", TRIGGER, 88)]
    n = len(comps)
    links += [((n - 6, 0), (n - 5, 0)), ((n - 4, 0), (n - 3, 0)), ((0, 0), (n - 3, 1)), ((n - 3, 0), (n - 2, 0)),
              ((2, 0), (n - 1, 0))]
    for c in comps:  # the TSwitch records: the base record, then the stored value (none yet: default)
        if c["type"] == 1053 and c["label"] != "saved":
            t = c["data"][1]["i32"]
            default = {F: {"f32": 0}, I: {"i32": 0}, S: {"str": ""}, B: {"u8": 0}, POINT: [{"f32": 0}] * 2,
                       13: {"u32": 4278190080}, AREA: [{"f32": 0}] * 4}.get(t, {"i32": 0})
            c["data"] += default if isinstance(default, list) else [default]
    steps = ["v%d=%s" % (k, json.dumps(a)) for k, (_, a, _) in enumerate(values)] + ["w=[4, 5]", "t!"]
    steps += ["v%d=%s" % (k, json.dumps(b)) for k, (_, _, b) in enumerate(values)] + ["w=[6]"]
    after_change = len(steps)
    steps += ["t!", "v0=1.25"]
    lines = run(tool, write(work, "tswitch", module(comps, links)), steps)
    names = ["out%d" % k for k in range(len(values))] + ["saved", "old", "ticks"]
    per_print = len(names)
    prints = [dict(lines[i:i + per_print]) for i in range(0, len(lines), per_print)]
    bad = []
    empty = {F: 0, I: 0, S: "", B: False, POINT: [0, 0], 13: 4278190080, AREA: [0, 0, 0, 0], FLOAT_ARRAY: [],
             INT_ARRAY: [], STRING_ARRAY: [], POINT_ARRAY: []}
    for k, (t, a, b) in enumerate(values):
        got = [p["out%d" % k] for p in prints]
        # Load: the saved default; then a until the second trigger; then b; v0's last change unseen.
        want = [empty[t]] * (len(values) + 2) + [a] * (after_change - len(values) - 1) + [b, b]
        if len(got) != len(want) or not all(same_value(w, g) for w, g in zip(want, got)):
            bad.append(("type %d" % t, want, got))
    if [p["saved"] for p in prints[:3]] != [2.5, 2.5, 2.5]:
        bad.append(("saved value", [p["saved"] for p in prints[:3]]))
    if prints[len(values) + 2]["old"] != [4, 5] or prints[-1]["old"] != [6]:
        bad.append(("older id 497", [p["old"] for p in prints]))
    ticks = [p["ticks"]["trigger"] for p in prints]
    if sum(ticks) != 2:
        bad.append(("triggers sent on", ticks))
    return bad


# --- the wave-table builder -----------------------------------------------------------------------

def wave_tables(period, keep, limits):
    """The tables by numpy.fft: the first d samples (d the largest power of two not above
    min(length, 16384)), their spectrum over d, for each limit h the bins s..h and d-h..d-1 kept
    (s = 0 with the constant part), transformed back unscaled; None without a block."""
    if len(period) < 2:
        return None
    d = 1 << (min(len(period), 16384).bit_length() - 1)
    spectrum = np.fft.fft(np.asarray(period[:d], dtype=np.float32).astype(np.float64)) / d
    e = d // 2
    hs = [min(e, max(v, 0)) for v in limits] if limits else range(e)
    tables = []
    for h in hs:
        kept = np.zeros(d, dtype=np.complex128)
        first = 0 if keep else 1
        kept[first:h + 1] = spectrum[first:h + 1]
        if h > 0:
            kept[d - h:] = spectrum[d - h:]
        tables.append(np.fft.ifft(kept).real * d)
    return np.concatenate(tables)


def case_wavetable(tool, work):
    """The wave-table builder read back through a memory reader (all samples, on the built
    trigger) and the block information (length, address), against numpy.fft."""
    bad = []
    comps = [source("period", FLOAT_ARRAY, 2), source("dc", BOOLEAN, 4), source("limits", INT_ARRAY, 6),
             source("build", TRIGGER, 8),
             {"type": 1178, "label": "W", "x": 12, "y": 2},                      # 4
             {"type": 1179, "label": "R", "x": 24, "y": 2},                      # 5: all samples
             {"type": 1182, "label": "M", "x": 24, "y": 12},                     # 6: length, address
             sink("tables", FLOAT_ARRAY, 2), sink("bytes", INT, 4), sink("lo", INT, 6), sink("built", TRIGGER, 8)]
    links = [((k, 0), (4, k)) for k in range(4)]
    links += [((4, 0), (5, 0)), ((4, 1), (5, 3)), ((4, 0), (6, 0)),
              ((5, 0), (7, 0)), ((6, 2), (8, 0)), ((6, 1), (9, 0)), ((4, 1), (10, 0))]
    path = write(work, "wavetable", module(comps, links))
    rng = np.random.default_rng(1178)
    sine = np.sin(2 * np.pi * np.arange(64) / 64)
    square = np.where(np.arange(32) < 16, 1.0, -1.0)
    noise = rng.standard_normal(1000) + 0.25
    cases = [("sine, limits 0 1 5", sine, False, [0, 1, 5]),
             ("square, default tables", square, False, []),
             ("square with its constant part", square + 0.5, True, []),
             ("1000 samples, limits", noise, True, [3, 0, 256, 1000, -2]),
             ("1000 samples, no constant part", noise, False, [3, 0, 256, 1000, -2]),
             ("100 samples, default tables", noise[:100], False, []),
             ("3000 samples, a full table and a short one", rng.standard_normal(3000), True, [1024, 7]),
             ("one sample", [0.5], True, []),
             ("no samples", [], True, [])]
    steps = []
    for _, period, keep, limits in cases:
        steps += ["period=" + json.dumps(f32list(period)), "dc=" + json.dumps(keep), "limits=" + json.dumps(limits),
                  "build!"]
    lines = run(tool, path, steps)
    names = ["tables", "bytes", "lo", "built"]
    prints = [dict(lines[i:i + len(names)]) for i in range(0, len(lines), len(names))]
    if prints[0]["bytes"] != 0 or prints[0]["tables"]:
        bad.append(("after the load: no block", prints[0]))
    addresses = {}
    for k, (name, period, keep, limits) in enumerate(cases):
        got = prints[4 * (k + 1)]
        want = wave_tables(list(period), keep, limits)
        if got["built"] != {"trigger": 1}:
            bad.append((name, "built trigger", got["built"]))
        if want is None:
            if got["bytes"] != 0 or got["tables"]:
                bad.append((name, "a block where none is due", got["bytes"]))
            continue
        if got["bytes"] != 4 * len(want):
            bad.append((name, "length", got["bytes"], 4 * len(want)))
            continue
        atol = 2e-6 * max(1.0, float(np.max(np.abs(want))))
        if not arrays_close(f32list(want), got["tables"], atol):
            bad.append((name, "tables differ from numpy"))
        addresses[name] = got["lo"]
    # The sine of one cycle: table 0 silent, tables 1 and 2 the sine itself.
    first = prints[4]["tables"]
    if any(first[:64]) or not arrays_close(f32list(np.concatenate([sine, sine])), first[64:], 1e-6):
        bad.append(("sine tables", first[:8]))
    # The two 1000-sample builds have the same length and count: the same block, overwritten.
    if addresses["1000 samples, limits"] != addresses["1000 samples, no constant part"]:
        bad.append(("a build of the same shape makes a new block", addresses))
    return bad


def mipmap_fft_levels(source, n, h):
    """The mipmap builder's FFT levels by numpy.fft: per level k and wave, the wave zero-padded
    to D = 2^ceil(log2 n), bins U .. K-1 cleared (K = trunc((1 - 1/2^(k/h + 1)) n) - 1 and
    U = (n - K + 1) // 2 in float32), the first n values of the inverse."""
    f = np.float32
    levels = int(f(f(np.log10(f(22050) / (f(44100) / f(n)))) / f(np.log10(f(2)))) * f(h))
    d = 1 << math.ceil(math.log10(n) / math.log10(2))
    out = []
    for k in range(levels):
        keep = f(1) - f(1) / f(2) ** (f(k) / f(h) + f(1))
        cut = int(keep * f(n)) - 1
        low = (n - cut + 1) // 2
        for w in range(len(source) // n):
            x = np.zeros(d)
            x[:n] = np.asarray(source[w * n:(w + 1) * n], dtype=np.float32)
            spectrum = np.fft.fft(x)
            spectrum[max(low, 0):min(cut, d)] = 0
            out.append(np.fft.ifft(spectrum).real[:n])
    return out


def case_mipmapfft(tool, work):
    """The mipmap builder's FFT mode on two waves (of 16 samples, and of 24 padded to 32),
    every level block picked and read back, against numpy.fft; the one-pole inputs have no
    effect there."""
    bad = []
    comps = [source("fa", FLOAT_ARRAY, 2), source("n", INT, 4), source("h", FLOAT, 6), source("k", INT, 8),
             source("pick", TRIGGER, 10),
             {"type": 457, "label": "M", "x": 10, "y": 2}, {"type": 448, "label": "P", "x": 15, "y": 2},
             {"type": 346, "label": "G", "x": 22, "y": 2}, {"type": 1179, "label": "R", "x": 30, "y": 2},
             source("fft", BOOLEAN, 12), source("fc", FLOAT, 14), source("st", INT, 16),
             sink("wave", FLOAT_ARRAY, 2)]
    links = [((0, 0), (5, 0)), ((5, 0), (6, 0)), ((1, 0), (6, 1)), ((2, 0), (6, 3)), ((9, 0), (6, 5)),
             ((10, 0), (6, 2)), ((11, 0), (6, 4)), ((6, 0), (7, 0)), ((3, 0), (7, 1)), ((4, 0), (7, 2)),
             ((7, 0), (8, 0)), ((4, 0), (8, 3)), ((8, 0), (12, 0))]
    path = write(work, "mipmapfft", module(comps, links))
    rng = np.random.default_rng(448)
    for n, h in ((16, 1.3), (24, 1.3), (64, 1.5)):
        wave = rng.standard_normal(2 * n)
        want = mipmap_fft_levels(list(wave), n, h)
        steps = ["fa=" + json.dumps(f32list(wave)), "n=%d" % n, "h=%r" % h, "fc=3000", "st=3", "fft=true"]
        for k in range(len(want) + 1):
            steps += ["k=%d" % k, "pick!"]
        lines = run(tool, path, steps)
        got = [v for name, v in lines if name == "wave"][-(len(want) + 1) * 2:][1::2]
        if got[-1] != []:
            bad.append((n, "past the last block", got[-1][:4]))
        for k, expected in enumerate(want):
            if not arrays_close(f32list(expected), got[k], 1e-5 * max(1.0, float(np.max(np.abs(expected))))):
                bad.append((n, "block %d" % k, got[k][:4], f32list(expected)[:4]))
        if not want:
            bad.append((n, "no levels"))
    return bad


CASES = {"evaluator": case_evaluator, "spectral": case_spectral, "normalise": case_normalise,
         "resample": case_resample, "biquad": case_biquad,
         "notenames": case_notenames, "passthrough": case_passthrough, "goals": case_goals, "maths": case_maths, "sampler": case_sampler, "tswitch": case_tswitch,
         "wavetable": case_wavetable, "mipmapfft": case_mipmapfft}


if __name__ == "__main__":
    wbrun.main(CASES, limit=20)
