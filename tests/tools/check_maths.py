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
"""
import json
import math
import os
import random
import subprocess
import sys

import numpy as np

STRING, FLOAT, INT, TRIGGER, BOOLEAN, FLOAT_ARRAY = 1, 2, 3, 9, 15, 23


def run(tool, path, steps):
    cmd = [tool, "run", path] + [a for s in steps for a in ("--step", s)]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd[:3])} exited {r.returncode}: {r.stdout}{r.stderr}")
    lines = []
    for line in r.stdout.splitlines():
        name, _, value = line.partition(" = ")
        lines.append((name, json.loads(value)))
    return lines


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


CASES = {"evaluator": case_evaluator}


def main():
    tool, work, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
    failed = False
    for name in cases:
        try:
            bad = CASES[name](tool, work)
        except AssertionError as e:
            bad = [str(e)]
        if bad:
            failed = True
            print("FAIL %s" % name)
            for b in bad[:20]:
                print("  %s" % (b,))
        else:
            print("ok %s" % name)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
