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
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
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


def run(cmd, work):
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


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
    diff = np.abs(got - want)
    bad = np.argwhere(diff > tol) if not exact else np.argwhere(got != want)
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
    for type_id, name, dtype in ((SINE, "sine", np.float32), (SAW, "saw", np.float32),
                                 (TRIANGLE, "triangle", np.float32), (SINE_D, "sine-double", np.float64),
                                 (SAW_D, "saw-double", np.float64), (TRIANGLE_D, "triangle-double", np.float64)):
        blob = build(tool, work, name, [Kind(type_id)], [[(0, 0)], [(0, 1)], [("bool", 0, 2)]], [(0, 0)])
        got = render(tool, work, blob, [freq, offset, sync], frames)
        syncs = sync > 0
        if type_id in (SINE, SINE_D):
            want = sine_model(freq, offset, syncs, dtype)
        else:
            wave = "saw" if type_id in (SAW, SAW_D) else "tri"
            rows = table(work, f"wb_1024x2048_{'d' if dtype == np.float64 else 'f'}_{wave}.dat", dtype)
            want = wave_model(rows, freq, offset, syncs, dtype)
        compare(name, got, want[:, None])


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


CASES = {
    "oscillators": case_oscillators,
    "ramp": case_ramp,
    "biquad": case_biquad,
}


def main():
    tool, work = sys.argv[1:3]
    failed = False
    for case in sys.argv[3:]:
        try:
            CASES[case](tool, work)
            print(f"ok {case}")
        except AssertionError as e:
            print(f"FAIL {e}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
