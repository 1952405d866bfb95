#!/usr/bin/env python3
"""The render corpus of two builds side by side: the WAV files that the stream kinds', render and
polyphony checks wrote under WB_RENDER_CORPUS (tests/tools/wbrun.py) in the 64-bit and the 32-bit
tree, paired by name and compared sample for sample. Both builds compute in SSE registers
(the 32-bit tree is compiled with -mfpmath=sse) and their generated code does the same arithmetic
on either target, so a render must give the same samples, except where a file's name matches
a row of DIFFERENCES, which says why and by how much it may differ. Prints a line per differing
file and a summary, and exits 1 when a file differs beyond its allowance or has no partner.

    compare_render_corpus.py CORPUS_64 CORPUS_32
"""
import fnmatch
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_files import read_wav  # noqa: E402

# (file name pattern, largest difference of a sample, why the builds differ there)
DIFFERENCES = [
]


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
        # Equal samples (infinities of one sign among them) and NaNs in the same places are the same.
        equal = (a == b) | (np.isnan(a) & np.isnan(b))
        if equal.all():
            same += 1
            continue
        differ = ~equal
        diff = float(np.max(np.abs(a[differ].astype(np.float64) - b[differ].astype(np.float64))))
        rule = next((r for r in DIFFERENCES if fnmatch.fnmatch(name, r[0])), None)
        if rule and diff <= rule[1]:
            allowed += 1
            print(f"differs within {rule[1]:g} ({rule[2]}): {name}, largest {diff:.3g}")
            continue
        print(f"FAILED: {name}: samples differ by up to {diff:.3g}")
        failed += 1
    print(f"render corpus: {same} files the same, {allowed} within their stated difference, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
