#!/usr/bin/env python3
"""Renders small schematics of the built-in stream kinds with `wirebench module build` and
`wirebench render`, and compares every output sample with a numpy or scipy model of what the kind
computes, in float32 (double kinds in float64, rounded to float32 at the host output). Prints
"ok CASE" per case, or what differs, and exits 1.

    check_stream_kinds.py TOOL WORK_DIR CASE...

The inputs of a kind come from the host audio input (module inputs of type Mono, one WAV channel
each), through a DSP code component where the kind takes a boolean stream; a value input (Int,
Float) takes its value with `render --set NAME=VALUE`; outputs go to module outputs of type Mono.
The band-limited wave tables are read from the cache files that the render writes
(XDG_DATA_HOME points into WORK_DIR).
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from check_render import write_midi_file  # noqa: E402
from wav_files import read_wav, write_wav  # noqa: E402

f32 = np.float32
MONO = 6
RATE = 48000

# Type ids of the kinds.
SINE, SAW, TRIANGLE, RAMP = 33, 27, 165, 32
SINE_D, SAW_D, TRIANGLE_D = 1148, 1149, 1150
BIQUAD, BIQUAD_D, COEFS, COEFS_D = 40, 1157, 41, 1158


class Kind:
    """One component of the schematic: a type id, optional code (DSP text), and its pins as
    (component index, pin) pairs given by the case."""

    def __init__(self, type_id, code=None, label="k"):
        self.type_id, self.code, self.label = type_id, code, label


def to_bool_code():
    return "streamin in; streamboolout out;\r\nout = in > 0;\r\n"


def build(tool, work, name, kinds, inputs, outputs, values=()):
    """kinds: list of Kind; inputs: per host channel a list of (kind, pin) it feeds (a pin given
    as ("bool", kind, pin) goes through a DSP comparison with 0); outputs: (kind, pin) per module
    output; values: (label, connector type, kind, pin) module inputs set with --set."""
    comps, links = [], []
    for i, targets in enumerate(inputs):
        comps.append({"type": 138, "label": f"In{i}", "x": 2, "y": 2 + 4 * i,
                      "outputs": [{"type": MONO, "name": ""}]})
    for label, ctype, _, _ in values:
        comps.append({"type": 138, "label": label, "x": 2, "y": 60, "outputs": [{"type": ctype, "name": ""}]})
    first_kind = len(comps)
    for k, kind in enumerate(kinds):
        c = {"type": kind.type_id, "label": kind.label + str(k), "x": 20, "y": 2 + 6 * k}
        if kind.code is not None:
            c["code"] = kind.code
        comps.append(c)
    for i, targets in enumerate(inputs):
        for t in targets:
            if t[0] == "bool":
                comps.append({"type": 154, "label": "bool", "x": 10, "y": 40, "code": to_bool_code()})
                b = len(comps) - 1
                links.append({"from": [i, 0], "to": [b, 0]})
                links.append({"from": [b, 1], "to": [first_kind + t[1], t[2]]})
            else:
                links.append({"from": [i, 0], "to": [first_kind + t[0], t[1]]})
    for v, (_, _, k, pin) in enumerate(values):
        links.append({"from": [len(inputs) + v, 0], "to": [first_kind + k, pin]})
    for o, (k, pin) in enumerate(outputs):
        comps.append({"type": 139, "label": f"Out{o}", "x": 50, "y": 2 + 4 * o,
                      "inputs": [{"type": MONO, "name": ""}]})
        links.append({"from": [first_kind + k, pin], "to": [len(comps) - 1, 0]})
    tree = {"type": 1, "label": name, "components": comps, "links": links}
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    blob = os.path.join(work, name + ".bin")
    run([tool, "module", "build", path, blob], work)
    return blob


run = wbrun.output_with_data_home


def render(tool, work, blob, signals, frames, sets=()):
    """Renders `frames` samples with the signals (columns) as the host input; the outputs."""
    wav = os.path.join(work, "in.wav")
    out = os.path.join(work, "out.wav")
    x = np.zeros((frames, max(1, len(signals))))
    for i, s in enumerate(signals):
        x[:, i] = np.asarray(s, dtype=np.float32)
    write_wav(wav, x, RATE)
    args = [tool, "render", blob, "--in", wav, "--out", out, "--frames", str(frames)]
    for s in sets:
        args += ["--set", s]
    run(args, work)
    return read_wav(out)[0]


def table(work, name, dtype):
    path = os.path.join(work, "data", "Wirebench", name)
    return np.fromfile(path, dtype=dtype).reshape(1024, 2048)


def compare(case, got, want, exact=True, tol=0.0):
    want = np.asarray(want, dtype=np.float32).astype(np.float64)
    if got.shape != want.shape:
        raise AssertionError(f"{case}: shape {got.shape}, not {want.shape}")
    both_nan = np.isnan(got) & np.isnan(want)
    with np.errstate(invalid="ignore"):
        diff = np.where(both_nan, 0, np.abs(got - want))
    bad = np.argwhere(~(diff <= tol) & ~both_nan) if not exact else np.argwhere((got != want) & ~both_nan)
    if len(bad):
        f = tuple(bad[0])
        raise AssertionError(f"{case}: first difference at frame {f[0]} output {f[1]}: {got[f]!r} instead of "
                             f"{want[f]!r} ({len(bad)} samples differ, largest {diff.max():.3g})")


# ---------------------------------------------------------------------------------------------
# Models

def phase_steps(freq, offset, sync, dtype):
    """The oscillators' read phases: per sample the phase before the advance (0 on a rising sync
    edge) plus the offset."""
    t = np.dtype(dtype).type
    ramp, last, reads = t(0), False, []
    for f, o, s in zip(freq, offset, sync):
        p = t(0) if (s and not last) else ramp
        last = s
        q = t(p + t(f) * t(0.5))
        ramp = t(q - t(np.trunc(q)))
        reads.append(t(p + t(o)))
    return np.array(reads, dtype=dtype)


def sine_model(freq, offset, sync, dtype):
    r = phase_steps(freq, offset, sync, dtype)
    t = np.dtype(dtype).type
    idx = np.array([int(np.rint(t(x * t(65536)))) & 65535 for x in r])
    table = np.sin(2 * np.pi * np.arange(65536) / 65536).astype(dtype)
    return table[idx]


def wave_model(rows, freq, offset, sync, dtype):
    t = np.dtype(dtype).type
    r = phase_steps(freq, offset, sync, dtype)
    out = []
    for f, x in zip(freq, r):
        w = int(np.trunc(min(1.0 / float(t(f)), 1023.0)) if f != 0 else 1023) & 1023
        pos = t(x * t(2048))
        n = int(np.rint(pos))
        weight = t(t(n) - pos)
        s1, s2 = rows[w][n & 2047], rows[w][(n + 1) & 2047]
        out.append(t(s1 + t(t(s1 - s2) * weight)))
    return np.array(out, dtype=dtype)


def ramp_model(freq, sync):
    cnt, last, out = f32(0), False, []
    for f, s in zip(freq, sync):
        c = f32(0) if (s and not last) else cnt
        last = s
        out.append(c)
        n = f32(c + f32(f) * f32(0.5))
        if not n < f32(1):
            n = f32(n - f32(1))
        cnt = n
    return np.array(out, dtype=np.float32)


def held(values, length, frames):
    """Each value held for `length` samples, repeated to `frames`."""
    return np.resize(np.repeat(np.asarray(values, dtype=np.float32), length), frames)


# ---------------------------------------------------------------------------------------------
# Cases

def case_oscillators(tool, work):
    frames = 3000
    # Frequencies whose reciprocal is far from a whole number (the wave choice uses the
    # approximate reciprocal), one negative; offsets; sync rising at 700 and held, again at 2100.
    freq = held([0.0123, 0.0371, -0.0123, 0.21, 0.00437], 600, frames)
    offset = held([0.0, 0.25, -0.1], 1000, frames)
    sync = np.zeros(frames, dtype=np.float32)
    sync[700:760] = 1
    sync[2100] = 1
    kinds = ((SINE, "sine", np.float32), (SAW, "saw", np.float32), (TRIANGLE, "triangle", np.float32),
             (SINE_D, "sine-double", np.float64), (SAW_D, "saw-double", np.float64),
             (TRIANGLE_D, "triangle-double", np.float64))
    count = len(kinds)
    blob = build(tool, work, "oscillators", [Kind(k[0]) for k in kinds],
                 [[(k, 0) for k in range(count)], [(k, 1) for k in range(count)], [("bool", k, 2) for k in range(count)]],
                 [(k, 0) for k in range(count)])
    got = render(tool, work, blob, [freq, offset, sync], frames)
    syncs = sync > 0
    for column, (type_id, name, dtype) in enumerate(kinds):
        if type_id in (SINE, SINE_D):
            want = sine_model(freq, offset, syncs, dtype)
        else:
            wave = "saw" if type_id in (SAW, SAW_D) else "tri"
            rows = table(work, f"wb_1024x2048_{'d' if dtype == np.float64 else 'f'}_{wave}.dat", dtype)
            want = wave_model(rows, freq, offset, syncs, dtype)
        compare(name, got[:, column:column + 1], want[:, None])


def case_ramp(tool, work):
    frames = 400
    freq = held([0.5, 4.0, 0.013, -0.2, 0.07], 80, frames)
    sync = np.zeros(frames, dtype=np.float32)
    sync[100:140] = 1
    sync[300] = 1
    blob = build(tool, work, "ramp", [Kind(RAMP)], [[(0, 0)], [("bool", 0, 1)]], [(0, 0)])
    got = render(tool, work, blob, [freq, sync], frames)
    compare("ramp", got, ramp_model(freq, sync > 0)[:, None])


def coefs_model(cutoff, q, dtype):
    """The coefficient streams: recomputed on samples 0, 4, 8 ...; columns b0 b1 b2 a1 a2. The
    float form's 1 / (K^2 + 1 + K/Q) comes from the approximate reciprocal, so the float model is
    exact up to it."""
    t = np.dtype(dtype).type
    sine = np.sin(2 * np.pi * np.arange(65536 + 16384) / 65536).astype(dtype)
    out, last = [], [t(0)] * 5
    for i, (c, qq) in enumerate(zip(cutoff, q)):
        if i % 4 == 0:
            c = max(min(t(c), t(0.997)), t(0.01))
            k = int(np.rint(t(c * t(16384))))
            kk = t(sine[k] / sine[k + 16384])
            k2 = t(kk * kk)
            kq = t(kk / t(qq))
            n = t(t(1) / t(t(k2 + t(1)) + kq))
            a2 = t(t(t(k2 + t(1)) - kq) * n)
            b0 = t(k2 * n)
            b1 = t(b0 + b0)
            last = [b0, b1, b0, t(t(b1 - n) - n), a2]
        out.append(last)
    return np.array(out, dtype=dtype)


def biquad_model(x, c, dtype):
    """Direct form II in the precision of the kind, in the order of the text's operations."""
    t = np.dtype(dtype).type
    d1 = d2 = t(0)
    y = []
    for xi, (b0, b1, b2, a1, a2) in zip(x, c):
        w = t(t(t(xi) - t(a1 * d1)) - t(a2 * d2))
        y.append(t(t(t(b0 * w) + t(b1 * d1)) + t(b2 * d2)))
        if t is np.float32:
            d1 = t(t(d1 + t(1e-18)) - t(1e-18))
        d2, d1 = d1, w
    return np.array(y, dtype=dtype)


def case_biquad(tool, work):
    from scipy.signal import lfilter
    frames = 2400
    rng = np.random.default_rng(5)
    x = rng.uniform(-1, 1, frames).astype(np.float32)
    # Cutoff changes on samples that are not multiples of 4 (the change shows at the next one);
    # values beyond the limits are held to 0.997 and 0.01.
    cutoff = np.concatenate([np.full(601, 0.05), np.full(598, 0.3), np.full(603, 1.5), np.full(598, -0.2)])
    q = held([0.707, 2.0, 0.5], 800, frames)
    for coefs_id, biquad_id, dtype, name in ((COEFS, BIQUAD, np.float32, "biquad"),
                                             (COEFS_D, BIQUAD_D, np.float64, "biquad-double")):
        links = [[(1, 0)], [(0, 0)], [(0, 1)]]
        kinds = [Kind(coefs_id), Kind(biquad_id)]
        outputs = [(1, 0)] + [(0, i) for i in range(5)]
        blob = build(tool, work, name, kinds, links, outputs)
        # The coefficient outputs also feed the biquad's inputs 1 to 5.
        tree = json.load(open(os.path.join(work, name + ".json")))
        for i in range(5):
            tree["links"].append({"from": [3, i], "to": [4, i + 1]})
        json.dump(tree, open(os.path.join(work, name + ".json"), "w"))
        run([tool, "module", "build", os.path.join(work, name + ".json"), blob], work)
        got = render(tool, work, blob, [x, cutoff, q], frames)
        want = coefs_model(cutoff, q, dtype)
        if dtype == np.float32:
            compare(name + " coefficients", got[:, 1:], want, exact=False, tol=2e-3 * np.abs(want).max())
        else:
            compare(name + " coefficients", got[:, 1:], want)
        # The filter against the coefficients the streams computed: exact in the kind's order of
        # operations, and within float rounding of scipy's lfilter where the coefficients hold.
        c = got[:, 1:] if dtype == np.float32 else want
        y = biquad_model(x, c, dtype)
        compare(name, got[:, :1], y[:, None])
        # While the coefficients hold (samples 0 to 603), scipy's lfilter from rest agrees within
        # float rounding.
        b0, b1, b2, a1, a2 = c[0]
        ref = lfilter([b0, b1, b2], [1.0, a1, a2], x[:604].astype(np.float64))
        diff = np.abs(got[:604, 0] - ref).max()
        if diff > (1e-5 if dtype == np.float32 else 1e-7):
            raise AssertionError(f"{name}: differs from lfilter by {diff:.3g}")


# The maths kinds by type id: (type id, operands, model on float32 or float64 arrays).
def _min(a, b):
    return np.where(a < b, a, b)


def _max(a, b):
    return np.where(a > b, a, b)


def _trunc(x, t):
    big = ~(np.abs(x) < 2147483648.0)
    return np.where(big, t(-2147483648.0), np.trunc(np.where(big, 0, x))).astype(t)


def _nearest(x, t):
    big = ~(np.abs(x) < 2147483648.0)
    return np.where(big, t(-2147483648.0), np.rint(np.where(big, 0, x))).astype(t)


def _floor(x, t):
    r = _trunc(x, t)
    return np.where(x < r, r - 1, r).astype(t)


def _ceil(x, t):
    r = _trunc(x, t)
    return np.where(r < x, r + 1, r).astype(t)


MATH = [(15, 2, lambda a, b: a + b), (295, 2, lambda a, b: a - b), (20, 2, lambda a, b: a * b),
        (294, 2, lambda a, b: a / b), (86, 2, _min), (85, 2, _max), (1133, 1, np.abs),
        (1135, 1, lambda a: 0 - a), (1137, 1, np.sqrt)]
MATH_D = [(522, 2, lambda a, b: a + b), (524, 2, lambda a, b: a - b), (525, 2, lambda a, b: a * b),
          (1114, 2, lambda a, b: a / b), (1118, 2, _min), (1119, 2, _max), (1132, 1, lambda a: 1.0 / a),
          (1134, 1, np.abs), (1136, 1, lambda a: 0 - a), (1138, 1, np.sqrt)]
COMPARE = [(318, lambda a, b: a < b), (319, lambda a, b: a <= b), (320, lambda a, b: ~(a <= b)),
           (321, lambda a, b: ~(a < b)), (1123, lambda a, b: a == b)]
COMPARE_D = [(1125, COMPARE[0][1]), (1126, COMPARE[1][1]), (1127, COMPARE[2][1]), (1128, COMPARE[3][1]),
             (1124, COMPARE[4][1])]
ROUND = [(1122, _trunc), (1106, _floor), (1108, _ceil), (1121, _nearest)]
ROUND_D = [(1120, _trunc), (1105, _floor), (1107, _ceil), (523, _nearest)]


def operands():
    a = np.array([1.5, -1.5, 2.5, -2.5, 0.5, 3.0, 0.0, -0.0, 4.0, 1e10, -1e10, np.nan, 7.0, -3.75, 1e-3,
                  123456.789, 0.25, 2.0], dtype=np.float32)
    b = np.array([2.0, -1.5, 0.5, 3.0, np.nan, -3.0, 0.0, 1.0, 4.0, 3.0, 2.0, 1.0, np.nan, 0.0, -7.0,
                  0.1, 0.25, 2.0], dtype=np.float32)
    return a, b


def math_case(tool, work, name, table, dtype, arity=None, boolean=False):
    a, b = operands()
    t = np.dtype(dtype).type
    kinds = [Kind(e[0]) for e in table]
    two = [i for i, e in enumerate(table) if (arity or e[1]) == 2]
    blob = build(tool, work, name, kinds, [[(i, 0) for i in range(len(kinds))], [(i, 1) for i in two]],
                 [(i, 0) for i in range(len(kinds))])
    got = render(tool, work, blob, [a, b], len(a))
    want = []
    for i, e in enumerate(table):
        f = e[-1]
        x, y = a.astype(dtype), b.astype(dtype)
        with np.errstate(all="ignore"):
            if boolean:
                r = f(x, y).astype(np.float32)
            elif e[0] in [r[0] for r in ROUND + ROUND_D]:
                r = f(x, t)
            else:
                r = f(x, y) if (arity or e[1]) == 2 else f(x)
        want.append(np.asarray(r, dtype=dtype).astype(np.float32))
    compare(name, got, np.stack(want, axis=1))


def case_maths(tool, work):
    math_case(tool, work, "math", MATH, np.float32)
    math_case(tool, work, "math-double", MATH_D, np.float64)
    # The approximate reciprocal: within its 12 bits.
    a, b = operands()
    blob = build(tool, work, "rcp", [Kind(38)], [[(0, 0)]], [(0, 0)])
    got = render(tool, work, blob, [a], len(a))[:, 0]
    with np.errstate(all="ignore"):
        want = (1 / a.astype(np.float64))
    finite = np.isfinite(want) & (np.abs(want) < 1e30) & (np.abs(want) > 1e-30)
    rel = np.abs(got[finite] - want[finite]) / np.abs(want[finite])
    if rel.max() > 1.5 * 2.0 ** -12:
        raise AssertionError(f"rcp: relative error {rel.max():.3g}")
    # A schematic holding the retired ids 298 (add) and 322 (less than) loads them as the
    # current kinds and saves them under 15 and 318.
    blob = build(tool, work, "retired", [Kind(298), Kind(322)], [[(0, 0), (1, 0)], [(0, 1), (1, 1)]],
                 [(0, 0), (1, 0)])
    dumped = json.loads(run([tool, "module", "dump", blob], work))
    types = sorted(c["type"] for c in dumped["components"] if c["type"] in (15, 318, 298, 322))
    got = render(tool, work, blob, [a, b], len(a))
    with np.errstate(all="ignore"):
        want = np.stack([a + b, (a < b).astype(np.float32)], axis=1)
    if types != [15, 318]:
        raise AssertionError(f"retired ids saved as {types}")
    compare("retired ids", got, want)
    math_case(tool, work, "compare", COMPARE, np.float32, arity=2, boolean=True)
    math_case(tool, work, "compare-double", COMPARE_D, np.float64, arity=2, boolean=True)
    math_case(tool, work, "round", [(i, 1, f) for i, f in ROUND], np.float32)
    math_case(tool, work, "round-double", [(i, 1, f) for i, f in ROUND_D], np.float64)


def trig_model(x, dtype, kind):
    t = np.dtype(dtype).type
    sine = np.sin(2 * np.pi * np.arange(65536 + 16384) / 65536).astype(dtype)
    idx = np.array([int(np.rint(t(t(v) * t(65536)))) & 65535 for v in x])
    s, c = sine[idx], sine[idx + 16384]
    with np.errstate(all="ignore"):
        # x87 division of the two entries, rounded once to the output's precision
        return {"sin": s, "cos": c, "tan": (s.astype(np.float64) / c.astype(np.float64)).astype(dtype)}[kind]


def case_lanes(tool, work):
    a, b = operands()
    a = np.nan_to_num(a)
    frames = len(a)
    sel = np.array([0, 1] * (frames // 2), dtype=np.float32)
    # Select: in2 from a comparison with 0 (an all-bits-set mask or 0).
    for type_id, name in ((1139, "select"), (1140, "select-double")):
        blob = build(tool, work, name, [Kind(type_id)], [[(0, 0)], [(0, 1)], [("bool", 0, 2)]], [(0, 0)])
        got = render(tool, work, blob, [a, b, sel], frames)
        want = np.where(sel > 0, b, a)
        compare(name, got, want[:, None])
    # Sin1, Cos1, Tan1 of phases in cycles, float and double.
    phase = np.array([0, 0.25, 0.125, 0.1, -0.3, 0.75, 1.37, 0.5, 0.3333, -0.125, 2.6, 0.01], dtype=np.float32)
    for ids, dtype, name in (((42, 43, 44), np.float32, "trig"), ((1145, 1146, 1147), np.float64, "trig-double")):
        blob = build(tool, work, name, [Kind(i) for i in ids], [[(0, 0), (1, 0), (2, 0)]], [(0, 0), (1, 0), (2, 0)])
        got = render(tool, work, blob, [phase], len(phase))
        want = np.stack([trig_model(phase, dtype, k).astype(np.float32) for k in ("sin", "cos", "tan")], axis=1)
        compare(name, got, want)
    # Pack four Mono streams into the lanes of one, unpack them again: each output is its input;
    # the same through double precision (to double, pack, unpack, back to float).
    rng = np.random.default_rng(3)
    x = rng.uniform(-2, 2, (64, 4)).astype(np.float32)
    blob = build(tool, work, "pack", [Kind(205), Kind(206)], [[(0, k)] for k in range(4)], [(1, k) for k in range(4)])
    tree_path = os.path.join(work, "pack.json")
    tree = json.load(open(tree_path))
    tree["links"].append({"from": [4, 0], "to": [5, 0]})
    json.dump(tree, open(tree_path, "w"))
    run([tool, "module", "build", tree_path, blob], work)
    compare("pack", render(tool, work, blob, list(x.T), 64), x)
    kinds = [Kind(520), Kind(520), Kind(520), Kind(520), Kind(1130), Kind(1131)] + [Kind(521)] * 4
    blob = build(tool, work, "pack-double", kinds, [[(k, 0)] for k in range(4)], [(6 + k, 0) for k in range(4)])
    tree_path = os.path.join(work, "pack-double.json")
    tree = json.load(open(tree_path))
    base = 4
    tree["links"] += [{"from": [base + k, 0], "to": [base + 4, k]} for k in range(4)]
    tree["links"].append({"from": [base + 4, 0], "to": [base + 5, 0]})
    tree["links"] += [{"from": [base + 5, k], "to": [base + 6 + k, 0]} for k in range(4)]
    json.dump(tree, open(tree_path, "w"))
    run([tool, "module", "build", tree_path, blob], work)
    compare("pack-double", render(tool, work, blob, list(x.T), 64), x)


def pitch_model_float(pitch, rate):
    a = [f32(v) for v in (1, 0.693147034, 0.2402295, 0.055484164, 0.009678109, 0.001243999, 0.000217193)]
    out = []
    for p in pitch:
        x = f32(f32(f32(p) - f32(69)) * f32(0.0833333))
        n = int(np.rint(f32(x - f32(0.5))))
        f = f32(x - f32(n))
        acc = a[6]
        for k in range(5, -1, -1):
            acc = f32(f32(acc * f) + a[k])
        out.append(f32(f32(acc * f32(2.0 ** n)) * f32(880.0 / rate)))
    return np.array(out, dtype=np.float32)


def pitch_model_double(pitch, rate):
    ln2over12 = float("%.10f" % (np.log(2.0) / 12.0))
    c = [0, 0, 0.5] + [float("%.10f" % (1.0 / np.prod(np.arange(1, k + 1, dtype=np.float64)))) for k in range(3, 13)]
    out = []
    for p in pitch:
        y = (float(f32(p)) - 57.0) * ln2over12
        total, power = 1.0 + y, y
        for k in range(2, 13):
            power *= y
            total += power * c[k]
        out.append(total * (440.0 / rate))
    return np.array(out, dtype=np.float64).astype(np.float32)


def case_generators(tool, work):
    # Pitch to frequency at two rates, float and double, against their own arithmetic and 2^x.
    pitch = np.array([69, 81, 57, 60, 0, 127, 68.5, 33.3, -20, 100.25, 70, 45], dtype=np.float32)
    for rate in (44100, 48000):
        blob = build(tool, work, "pitch", [Kind(35), Kind(1151)], [[(0, 0), (1, 0)]], [(0, 0), (1, 0)])
        wav_in = os.path.join(work, "in.wav")
        out = os.path.join(work, "out.wav")
        write_wav(wav_in, pitch[:, None].astype(np.float64), rate)
        run([tool, "render", blob, "--in", wav_in, "--out", out, "--rate", str(rate)], work)
        got = read_wav(out)[0]
        compare(f"pitch float at {rate}", got[:, :1], pitch_model_float(pitch, rate)[:, None])
        compare(f"pitch double at {rate}", got[:, 1:], pitch_model_double(pitch, rate)[:, None])
        exact = 2.0 ** ((pitch.astype(np.float64) - 69) / 12) * 880.0 / rate
        # The float form holds over the whole range; the double form's series only near pitch 57.
        near = np.abs(pitch - 57) <= 30
        rel = np.abs(got - exact[:, None]) / exact[:, None]
        if rel[:, 0].max() > 5e-6 or rel[near, 1].max() > 5e-6:
            raise AssertionError(f"pitch at {rate}: {rel[:, 0].max():.3g}, {rel[near, 1].max():.3g} from 2^x")
    # The impulse: 1 on the first sample, then 0.
    blob = build(tool, work, "impulse", [Kind(36)], [], [(0, 0)])
    want = np.zeros(200, dtype=np.float32)
    want[0] = 1
    compare("impulse", render(tool, work, blob, [], 200), want[:, None])
    # Counters, float and double: 0, 1, 2 ... from the start, restarted by the trigger at input 0.
    tree = {"type": 1, "label": "c", "components": [
        {"type": 138, "label": "Reset", "x": 2, "y": 2, "outputs": [{"type": 9, "name": ""}]},
        {"type": 343, "label": "cnt", "x": 10, "y": 2}, {"type": 1144, "label": "cntd", "x": 10, "y": 8},
        {"type": 139, "label": "Out", "x": 40, "y": 4, "inputs": [{"type": MONO, "name": ""}]},
        {"type": 139, "label": "OutD", "x": 40, "y": 8, "inputs": [{"type": MONO, "name": ""}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [0, 0], "to": [2, 0]}, {"from": [1, 0], "to": [3, 0]},
                  {"from": [2, 0], "to": [4, 0]}]}
    path = os.path.join(work, "counter.json")
    json.dump(tree, open(path, "w"))
    steps = ["samples:100", "Reset!", "samples:5", "samples:3", "Reset!", "Reset!", "samples:1"]
    args = [tool, "run", path]
    for st in steps:
        args += ["--step", st]
    lines = run(args, work).splitlines()
    count, want = 0, ["Out = null", "OutD = null"]
    for st in steps:
        if st.startswith("samples:"):
            count += int(st.split(":")[1])
        else:
            count = 0
        # A reset shows at the next rendered sample; until then the outputs hold the last one.
        if count:
            want += [f"Out = {count - 1}", f"OutD = {count - 1}"]
        else:
            want += want[-2:]
    if lines != want:
        raise AssertionError(f"counter: {lines} instead of {want}")


def dezip_model(target, times):
    """Dezip and Glide: a calculation point every 128 samples."""
    cnt, prev, step, o, out = f32(-1), f32(0), f32(0), f32(0), []
    for i, (x, time) in enumerate(zip(target, times)):
        x = f32(x)
        if i % 128 == 0:
            changed = not (x == prev)
            prev = x
            diff = f32(x - o)
            t = f32(time) if f32(0) <= cnt else f32(0)
            r = f32(cnt - f32(128))
            r = r if r > 0 else f32(0)
            cnt = t if changed else r
            s = f32(diff / (f32(128) if f32(128) > cnt else cnt))
            s = s if f32(0) < cnt else f32(0)
            s = f32(f32(s + f32(1e-18)) - f32(1e-18))
            step = s
            if s == 0:
                o = f32(o + diff)
        o = f32(o + step)
        out.append(o)
    return np.array(out, dtype=np.float32)


def run_lines(tool, work, tree, steps, rate=48000):
    path = os.path.join(work, "run.json")
    json.dump(tree, open(path, "w"))
    args = [tool, "run", path, "--rate", str(rate)]
    for st in steps:
        args += ["--step", st]
    return run(args, work).splitlines()


def g9(x):
    return "%.9g" % x


def smoother_tree(label, type_id, target_type, kind_label):
    """A smoother of the kind fed with Target (of the type given), Time and Reset, into Out."""
    return {"type": 1, "label": label, "components": [
        {"type": 138, "label": "Target", "x": 2, "y": 2, "outputs": [{"type": target_type, "name": ""}]},
        {"type": 138, "label": "Time", "x": 2, "y": 6, "outputs": [{"type": 2, "name": ""}]},
        {"type": 138, "label": "Reset", "x": 2, "y": 10, "outputs": [{"type": 9, "name": ""}]},
        {"type": type_id, "label": kind_label, "x": 10, "y": 2},
        {"type": 139, "label": "Out", "x": 40, "y": 4, "inputs": [{"type": MONO, "name": ""}]}],
        "links": [{"from": [0, 0], "to": [3, 0]}, {"from": [1, 0], "to": [3, 1]}, {"from": [2, 0], "to": [3, 2]},
                  {"from": [3, 0], "to": [4, 0]}]}


def case_smoothers(tool, work):
    frames = 4000
    target = held([0.5, -1.0, 2.0, 2.0, 0.25, 3.0, -0.5], 600, frames)
    # Dezip: time in milliseconds as a value (0 means 40), at 48000 Hz.
    for ms in (10, 0, 1.5):
        blob = build(tool, work, "dezip", [Kind(535)], [[(0, 0)]], [(0, 0)], values=[("Time", 2, 0, 1)])
        got = render(tool, work, blob, [target], frames, sets=[f"Time={ms}"])
        samples = f32(f32(48000) * f32(ms or 40)) / f32(1000)
        compare(f"dezip {ms} ms", got, dezip_model(target, np.full(frames, samples))[:, None])
    # Glide: time in samples as a stream, below one period too.
    times = held([1000, 50, 300, 0, 777], 800, frames)
    blob = build(tool, work, "glide", [Kind(533)], [[(0, 0)], [(0, 1)]], [(0, 0)])
    got = render(tool, work, blob, [target, times], frames)
    compare("glide", got, dezip_model(target, times)[:, None])
    # Dezip's reset: at the next calculation point the output jumps to the target.
    tree = smoother_tree("d", 535, 39, "dz")
    lines = run_lines(tool, work, tree, ["Time=100", "Target=1", "samples:128", "Target=3", "samples:130",
                                          "Reset!", "samples:126", "samples:1"])
    # 1 at once (the first value after initialisation), then a ramp towards 3 over 4800 samples
    # from the calculation point at 128; the reset takes the target at the point at 384.
    seq = np.concatenate([np.full(128, 1.0), np.full(257, 3.0)]).astype(np.float32)
    model = dezip_model(seq, np.full(len(seq), f32(4800)))
    want = ["null"] * 3 + [g9(model[127]), g9(model[127]), g9(model[257]), g9(model[257]), g9(model[383]), "3"]
    got = [l.split(" = ")[1] for l in lines]
    if got != want or model[384] == 3:
        raise AssertionError(f"dezip reset: {got} instead of {want}")
    # The float dezipper: a jump of 2.0 with 10 ms at 44100 Hz takes 882 samples; a reset lands at
    # once.
    tree = smoother_tree("f", 594, 2, "fd")
    lines = run_lines(tool, work, tree, ["Time=10", "samples:4", "Target=2", "samples:881", "samples:1",
                                          "samples:5", "Target=-1", "samples:3", "Reset!", "samples:1"], rate=44100)
    step = f32(f32(1000) / f32(f32(44100) * f32(10)))
    o, trace = f32(0), []
    for _ in range(882):
        o = f32(o + min(max(f32(2 - o), -step), step))
        trace.append(o)
    after = f32(2)
    for _ in range(3):
        after = f32(after + min(max(f32(-1 - after), -step), step))
    got = [l.split(" = ")[1] for l in lines[3:]]
    want = ["0", g9(trace[880]), "2", "2", "2", g9(after), g9(after), "-1"]
    if got != want or trace[880] == 2:
        raise AssertionError(f"float dezip: {got} instead of {want}")


def delayed(x, n):
    y = np.zeros_like(x)
    if n < len(x):
        y[n:] = x[:len(x) - n]
    return y


def case_delays(tool, work):
    rng = np.random.default_rng(9)
    frames = 1500
    x = rng.uniform(-1, 1, frames).astype(np.float32)
    # Length n delays by n + 1; below 1 it is 1; no link reads 0 (a delay of 2). All in one
    # schematic: a delay per length and precision, each with its own length input.
    lengths = [(100, 101), (1, 2), (0, 2), (-7, 2), (1000, 1001)]
    kinds, values, sets, want = [], [], [], []
    for type_id in (77, 1141):
        for n, want_delay in lengths:
            values.append((f"L{len(kinds)}", 3, len(kinds), 1))
            sets.append(f"L{len(kinds)}={n}")
            kinds.append(Kind(type_id))
            want.append(delayed(x, want_delay))
        kinds.append(Kind(type_id))  # unlinked length
        want.append(delayed(x, 2))
    blob = build(tool, work, "delays", kinds, [[(k, 0) for k in range(len(kinds))]],
                 [(k, 0) for k in range(len(kinds))], values=values)
    compare("delays", render(tool, work, blob, [x], frames, sets=sets), np.stack(want, axis=1))
    # The longest line: 262143 and more delay by 262144 samples.
    long_frames = 262144 + 300
    pulse = np.zeros(long_frames, dtype=np.float32)
    pulse[[0, 5, 200]] = [1, -0.5, 0.25]
    blob = build(tool, work, "delay-long", [Kind(77)], [[(0, 0)]], [(0, 0)], values=[("Length", 3, 0, 1)])
    got = render(tool, work, blob, [pulse], long_frames, sets=["Length=999999"])
    compare("delay 999999", got, delayed(pulse, 262144)[:, None])
    # One-sample delays, float and double, and a feedback loop through one: y[n] = x[n] + y[n - 1].
    for type_id, name in ((30, "delay-sample"), (1143, "delay-sample-double")):
        blob = build(tool, work, name, [Kind(type_id)], [[(0, 0)]], [(0, 0)])
        compare(name, render(tool, work, blob, [x], frames), delayed(x, 1)[:, None])
    blob = build(tool, work, "feedback", [Kind(15), Kind(30)], [[(0, 0)]], [(0, 0)])
    tree_path = os.path.join(work, "feedback.json")
    tree = json.load(open(tree_path))
    tree["links"] += [{"from": [1, 0], "to": [2, 0]}, {"from": [2, 0], "to": [1, 1]}]
    json.dump(tree, open(tree_path, "w"))
    run([tool, "module", "build", tree_path, blob], work)
    small = (x[:300] * 0.01).astype(np.float32)
    acc, want = f32(0), []
    for v in small:
        acc = f32(acc + v)
        want.append(acc)
    compare("feedback", render(tool, work, blob, [small], 300), np.array(want)[:, None])


def case_midi_transport(tool, work):
    # Controller 7 scaled into -1..1 with default 0.5, channel pressure and pitch bend, from one
    # MIDI file; values hold until the next matching message.
    tree = {"type": 1, "label": "m", "components": [
        {"type": 138, "label": "Midi", "x": 2, "y": 2, "outputs": [{"type": 4, "name": ""}]},
        {"type": 138, "label": "Controller", "x": 2, "y": 6, "outputs": [{"type": 3, "name": ""}]},
        {"type": 138, "label": "Min", "x": 2, "y": 10, "outputs": [{"type": 2, "name": ""}]},
        {"type": 138, "label": "Max", "x": 2, "y": 14, "outputs": [{"type": 2, "name": ""}]},
        {"type": 138, "label": "Default", "x": 2, "y": 18, "outputs": [{"type": 2, "name": ""}]},
        {"type": 1186, "label": "cc", "x": 10, "y": 2}, {"type": 1187, "label": "at", "x": 10, "y": 10},
        {"type": 1188, "label": "pb", "x": 10, "y": 16}]
        + [{"type": 139, "label": f"Out{i}", "x": 40, "y": 2 + 4 * i, "inputs": [{"type": MONO, "name": ""}]}
           for i in range(3)],
        "links": [{"from": [0, 0], "to": [5, 0]}, {"from": [0, 0], "to": [6, 0]}, {"from": [0, 0], "to": [7, 0]},
                  {"from": [1, 0], "to": [5, 1]}, {"from": [2, 0], "to": [5, 2]}, {"from": [3, 0], "to": [5, 3]},
                  {"from": [4, 0], "to": [5, 4]}, {"from": [5, 0], "to": [8, 0]}, {"from": [6, 0], "to": [9, 0]},
                  {"from": [7, 0], "to": [10, 0]}]}
    path = os.path.join(work, "midi.json")
    json.dump(tree, open(path, "w"))
    blob = os.path.join(work, "midi.bin")
    run([tool, "module", "build", path, blob], work)
    events = [(2, [0xB3, 7, 127]), (4, [0xB0, 8, 0]), (6, [0xD5, 64]), (8, [0xE0, 0, 64]), (10, [0xB0, 7, 0]),
              (12, [0xE1, 0, 0]), (14, [0xE0, 5, 0]), (16, [0xD0, 127]), (18, [0xE2, 127, 127])]
    mid = os.path.join(work, "in.mid")
    write_midi_file(mid, events)  # 120 quarter notes a minute: a tick is 50 samples at 48000 Hz
    out = os.path.join(work, "out.wav")
    run([tool, "render", blob, "--midi", mid, "--out", out, "--frames", "1000", "--set", "Controller=7",
         "--set", "Min=-1", "--set", "Max=1", "--set", "Default=0.5"], work)
    got = read_wav(out)[0]
    want = np.zeros((1000, 3), dtype=np.float32)
    cc, at, pb = f32(0.5), f32(0), f32(0)
    by_frame = {tick * 50: data for tick, data in events}
    for i in range(1000):
        d = by_frame.get(i)
        if d:
            kind, d1, d2 = d[0] & 0xF0, (d[1] if len(d) > 1 else 0), (d[2] if len(d) > 2 else 0)
            if kind == 0xB0 and d1 == 7:
                cc = f32(f32(-1) + f32(2) * f32(f32(d2) / f32(127)))
            if kind == 0xD0:
                at = f32(f32(d1) / f32(127))
            if kind == 0xE0:
                pb = f32(f32(d2 * 128 + d1) / f32(8192) - f32(1))
        want[i] = [cc, at, pb]
    compare("midi values", got, want)
    # The transport as the render leaves it: tempo 120, position and bar start 0, 4/4, stopped.
    kinds = [Kind(470), Kind(1156), Kind(467), Kind(1153), Kind(468), Kind(1154), Kind(469), Kind(1155), Kind(1142)]
    outs = [(0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0), (6, 1), (7, 0), (7, 1), (8, 0)]
    blob = build(tool, work, "transport", kinds, [], outs)
    got = render(tool, work, blob, [], 10)
    compare("transport", got, np.tile([120, 120, 0, 0, 0, 0, 4, 4, 4, 4, 0], (10, 1)))


def case_arrays_positions(tool, work):
    # Float array read: round(index) AND 2047 into the copy of the array on input 0; past the
    # array's end the copy holds zeros.
    values = [0.5, -1.25, 3.0, 7.75, 100.0, -0.125]
    index = np.array([0, 1, 2, 3, 4, 5, 6, 2048 + 1, -2047, 2.5, 3.5, -1, 1.4999], dtype=np.float32)
    blob = build(tool, work, "far", [Kind(1129)], [[(0, 1)]], [(0, 0)], values=[("Array", 23, 0, 0)])
    got = render(tool, work, blob, [index], len(index), sets=["Array=" + json.dumps(values)])
    table = np.zeros(2048, dtype=np.float32)
    table[:len(values)] = values
    compare("float array read", got, table[np.rint(index).astype(np.int64) & 2047][:, None])
    # Stream to float array: the last N samples of the stream, oldest first, on each grab.
    tree = {"type": 1, "label": "g", "components": [
        {"type": 138, "label": "In", "x": 2, "y": 2, "outputs": [{"type": 39, "name": ""}]},
        {"type": 138, "label": "Length", "x": 2, "y": 6, "outputs": [{"type": 3, "name": ""}]},
        {"type": 138, "label": "Grab", "x": 2, "y": 10, "outputs": [{"type": 9, "name": ""}]},
        {"type": 233, "label": "rec", "x": 10, "y": 2},
        {"type": 139, "label": "Out", "x": 40, "y": 4, "inputs": [{"type": 23, "name": ""}]},
        # an audio output, so that the engine renders at all
        {"type": 36, "label": "imp", "x": 10, "y": 20},
        {"type": 139, "label": "Mono", "x": 40, "y": 20, "inputs": [{"type": MONO, "name": ""}]}],
        "links": [{"from": [0, 0], "to": [3, 0]}, {"from": [1, 0], "to": [3, 1]}, {"from": [2, 0], "to": [3, 2]},
                  {"from": [3, 0], "to": [4, 0]}, {"from": [5, 0], "to": [6, 0]}]}
    steps = ["Length=4"]
    for v in range(1, 7):
        steps += [f"In={v}", "samples:1"]
    steps += ["Grab!", "Length=0", "In=9", "samples:1", "Grab!", "Length=50000", "Grab!"]
    lines = run_lines(tool, work, tree, steps)
    outs = [l for l in lines if l.startswith("Out = ")]
    grabs = [outs[1 + i] for i, st in enumerate(steps) if st == "Grab!"]  # the line after each grab
    if grabs[0] != "Out = [3, 4, 5, 6]" or grabs[1] != "Out = [9]" or grabs[2].count(",") != 44099:
        raise AssertionError(f"stream to float array: {grabs[0]}, {grabs[1]}, {grabs[2][:40]}")
    # The envelope stage outside a poly section: 1 on the first sample, then 3; 5 from the
    # sample on which done is true, and it stays there; the fast-release output stays 0.
    done = np.zeros(40, dtype=np.float32)
    done[[20, 21, 30]] = 1
    blob = build(tool, work, "envelope", [Kind(481)], [[("bool", 0, 0)]], [(0, 0), (0, 1)])
    got = render(tool, work, blob, [done], 40)
    stage, want = 1.0, []
    for d in done:
        want.append([stage, 0])
        if 0.5 <= stage <= 2.5:
            stage += 2
        if d:
            stage = 5
    compare("envelope", got, np.array(want))


def case_capture(tool, work):
    # One run of the stream-to-array kinds of 2, 4 and 8 channels (553, 554, 555) and the sample
    # positions (180, 1152): every kind records stream inputs 0 .. C - 1, each set to a new value
    # before every sample, and a grab after the last sample gives the last N samples of each
    # channel, oldest first (a grab comes from a trigger, which reaches a run at its steps, not in
    # the middle of a render). The transport stands still, so the play position, and with it
    # both sample positions, stays 0.
    n, samples = 5, 12
    x = np.random.default_rng(5).uniform(-1, 1, size=(samples, 8)).astype(np.float32)
    comps = [{"type": 138, "label": f"In{i}", "x": 2, "y": 2 + 4 * i, "outputs": [{"type": 39, "name": ""}]}
             for i in range(8)]
    comps += [{"type": 138, "label": "Length", "x": 2, "y": 40, "outputs": [{"type": 3, "name": ""}]},
              {"type": 138, "label": "Grab", "x": 2, "y": 44, "outputs": [{"type": 9, "name": ""}]}]
    length, grab = 8, 9
    links, outputs = [], []  # outputs: (label, component, pin, connector type)
    for kind, channels in ((553, 2), (554, 4), (555, 8)):
        comps.append({"type": kind, "label": f"rec{channels}", "x": 14, "y": 2 + 6 * channels})
        k = len(comps) - 1
        links += [{"from": [c, 0], "to": [k, c]} for c in range(channels)]
        links += [{"from": [length, 0], "to": [k, channels]}, {"from": [grab, 0], "to": [k, channels + 1]}]
        outputs += [(f"C{channels}_{c}", k, c, 23) for c in range(channels)]
    for kind in (180, 1152):
        comps.append({"type": kind, "label": f"pos{kind}", "x": 24, "y": 80 + 4 * kind % 7})
        outputs.append((f"Pos{kind}", len(comps) - 1, 0, MONO))
    for o, (label, c, pin, ctype) in enumerate(outputs):
        comps.append({"type": 139, "label": label, "x": 50, "y": 2 + 4 * o, "inputs": [{"type": ctype, "name": ""}]})
        links.append({"from": [c, pin], "to": [len(comps) - 1, 0]})
    tree = {"type": 1, "label": "capture", "components": comps, "links": links}
    steps = [f"Length={n}"]
    for k in range(samples):
        steps += [f"In{c}={g9(x[k, c])}" for c in range(8)] + ["samples:1"]
    steps.append("Grab!")
    lines = run_lines(tool, work, tree, steps)
    last = {}
    for line in lines[-len(outputs):]:  # the lines printed after the grab
        name, _, value = line.partition(" = ")
        last[name] = json.loads(value)
    problems = []
    for channels in (2, 4, 8):
        for c in range(channels):
            want = x[samples - n:, c]
            got = np.asarray(last.get(f"C{channels}_{c}", []), dtype=np.float32)  # "%.9g" reads back exactly
            if got.shape != want.shape or not np.array_equal(got, want):
                problems.append(f"kind of {channels} channels, channel {c}: {got} instead of {want}")
    for kind in (180, 1152):
        if last.get(f"Pos{kind}") != 0:
            problems.append(f"sample position {kind}: {last.get(f'Pos{kind}')} instead of 0")
    if problems:
        raise AssertionError("stream to float arrays and sample positions: " + "; ".join(problems))


CASES = {
    "maths": case_maths,
    "lanes": case_lanes,
    "generators": case_generators,
    "smoothers": case_smoothers,
    "delays": case_delays,
    "midi-transport": case_midi_transport,
    "arrays-positions": case_arrays_positions,
    "capture": case_capture,
    "oscillators": case_oscillators,
    "ramp": case_ramp,
    "biquad": case_biquad,
}


def main():
    tool, work = sys.argv[1:3]
    sys.exit(wbrun.run_asserting(CASES, tool, work, sys.argv[3:]))


if __name__ == "__main__":
    main()
