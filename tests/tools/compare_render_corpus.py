#!/usr/bin/env python3
"""The render corpus of two builds side by side: the WAV files that the stream kinds', render and
polyphony checks wrote under WB_RENDER_CORPUS (tests/tools/wbrun.py) in the 64-bit and the 32-bit
tree, paired by name and compared sample for sample. Both builds compute in SSE registers
(the 32-bit tree is compiled with -mfpmath=sse) and their generated code does the same arithmetic
on either target, so a render must give the same samples, except in the columns of the files
that a row of DIFFERENCES names, which says why and by how much they may differ. Prints a line
per differing file and a summary, and exits 1 when a file differs beyond its allowance or has no
partner.

    compare_render_corpus.py CORPUS_64 CORPUS_32
"""
import fnmatch
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_files import read_wav  # noqa: E402

# The allowed differences: (file name pattern, output columns (None: all), tolerance, measure,
# why the builds differ there). The measure of a sample's difference |a - b|: "absolute" as it
# is, "relative" divided by the larger of |a| and |b|, "peak" divided by the larger of the two
# columns' largest |sample|. A column that no row names must be the same sample for sample.
RCPPS = ("the approximate reciprocal (rcpps), the same instruction in both builds' code: each "
         "processor's approximation lies within 1.5 * 2^-12 of 1 / x, and the user-mode emulator "
         "(qemu) that runs 32-bit programs on a machine whose kernel runs none divides exactly")
DIFFERENCES = [
    ("check_stream_kinds-*-rcp.wav", None, 3 * 2.0 ** -12, "relative", RCPPS),
    ("check_stream_kinds-*-biquad.wav", range(1, 6), 2.0 ** -10, "relative",
     "the float coefficient streams take 1 / (K^2 + 1 + K/Q) from " + RCPPS + "; the steps after it round "
     "that difference on"),
    ("check_stream_kinds-*-biquad.wav", [0], 1.0, "peak",
     "the float filter fed by those coefficient streams follows each build's own coefficients exactly "
     "(check_stream_kinds.py), but at the cutoff 0.997 its poles lie within 0.01 of z = -1 and its "
     "denominator at half the sample rate, 1 - a1 + a2, is about 1e-4: its direct form II state grows to "
     "about 10^4 times the input there, and the coefficients' last bits move the output by up to about half its peak (8.5 of "
     "16.3 measured, an AMD processor against qemu)"),
]


def measured(a, b, measure):
    """The differences of two columns, sample by sample, in a rule's measure (NaN where only one
    sample is a NaN or the two are infinities apart, which no tolerance takes)."""
    a, b = a.astype(np.float64), b.astype(np.float64)
    with np.errstate(invalid="ignore", divide="ignore"):
        diff = np.abs(a - b)
        if measure == "relative":
            return diff / np.maximum(np.abs(a), np.abs(b))
        if measure == "peak":
            return diff / max(np.nanmax(np.abs(a)), np.nanmax(np.abs(b)))
    return diff


def differing_columns(a, b):
    """The columns whose samples differ (equal samples, infinities of one sign among them, and
    NaNs in the same places are the same), each with its differing rows."""
    equal = (a == b) | (np.isnan(a) & np.isnan(b))
    return {c: ~equal[:, c] for c in range(a.shape[1]) if not equal[:, c].all()}


def judge(name, a, b):
    """(failures, allowances) of one file pair: a line per column that no row allows, a line per
    row whose columns differ (within its tolerance or beyond it)."""
    failures, used = [], []
    by_rule = {}
    for column, rows in differing_columns(a, b).items():
        rule = next((r for r in DIFFERENCES if fnmatch.fnmatch(name, r[0]) and (r[1] is None or column in r[1])), None)
        if rule is None:
            largest = np.max(np.abs(a[rows, column].astype(np.float64) - b[rows, column].astype(np.float64)))
            failures.append(f"{name}: column {column}: samples differ by up to {largest:.3g}")
        else:
            worst = float(np.max(measured(a[:, column], b[:, column], rule[3])[rows]))
            by_rule.setdefault(id(rule), (rule, []))[1].append((column, worst))
    for rule, columns in by_rule.values():
        worst = float(np.max([w for _, w in columns]))
        line = (f"{name}: columns {', '.join(str(c) for c, _ in columns)}: {rule[3]} difference up to {worst:.3g}, "
                f"tolerance {rule[2]:.3g}: {rule[4]}")
        # NaN (one build's NaN against the other's number) is beyond every tolerance.
        (used if all(w <= rule[2] for _, w in columns) else failures).append(line)
    return failures, used


def main():
    a_dir, b_dir = sys.argv[1:3]
    a_names = set(os.listdir(a_dir)) if os.path.isdir(a_dir) else set()
    b_names = set(os.listdir(b_dir)) if os.path.isdir(b_dir) else set()
    failed = 0
    if not a_names:
        print(f"FAILED: no corpus in {a_dir}")
        return 1
    for name in sorted(a_names ^ b_names):
        print(f"FAILED: {name} only in {a_dir if name in a_names else b_dir}")
        failed += 1
    same = allowed = 0
    for name in sorted(a_names & b_names):
        a = read_wav(os.path.join(a_dir, name))[0]
        b = read_wav(os.path.join(b_dir, name))[0]
        if a.shape != b.shape:
            print(f"FAILED: {name}: {a.shape} samples against {b.shape}")
            failed += 1
            continue
        failures, used = judge(name, a, b)
        for line in failures:
            print(f"FAILED: {line}")
        for line in used:
            print(f"differs within its tolerance: {line}")
        if failures:
            failed += 1
        elif used:
            allowed += 1
        else:
            same += 1
    print(f"render corpus: {same} files the same, {allowed} within their stated difference, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
