#!/usr/bin/env python3
"""The polyphony test instrument (tests/tools/check_poly.py) as an instrument product in our test
host: three notes held from the first sample (`wbvst3host --notes`) come out of the first output
channel as sines at their frequencies (numpy's equal temperament), at the level of three voices
of one amplitude. Prints what it measured and "RESULT: instrument check passed", or what
differs, and exits 1.

    check_instrument.py BUILD

BUILD holds bin/wirebench, bin/wbvst3host and the plug-in library that `wirebench bundle` copies
(the tree's own processor: the 32-bit tree makes and plays an i386 product).
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))
import check_poly  # noqa: E402
from product_bundle import report  # noqa: E402

RATE = 48000
NOTES = [57, 64, 69]  # A3, E4, A4


def main():
    build = sys.argv[1]
    tool = os.path.join(build, "bin", "wirebench")
    failed = []
    with tempfile.TemporaryDirectory() as work:
        blob = check_poly.instrument_blob(tool, work)
        product = subprocess.run([tool, "bundle", blob, os.path.join(work, "vst3"), "--name", "Instrument Check",
                                  "--vendor", "Wirebench", "--category", "24"],
                                 check=True, capture_output=True, text=True).stdout.strip()
        print("product:", product)
        record = os.path.join(work, "out.f32")
        host = subprocess.run([os.path.join(build, "bin", "wbvst3host"), product, "--seconds", "1", "--rate",
                               str(RATE), "--notes", ",".join(map(str, NOTES)), "--record", record],
                              capture_output=True, text=True, timeout=120)
        print(host.stdout + host.stderr)
        if host.returncode != 0:
            print(f"FAILED: wbvst3host exited with {host.returncode}")
            return 1
        x = np.fromfile(record, dtype=np.float32).astype(np.float64)
    # The held chord after the attack: each note's peak in the spectrum, nothing louder elsewhere.
    held = x[RATE // 4:RATE // 4 + RATE // 2]
    spectrum = np.abs(np.fft.rfft(held * np.hanning(len(held))))
    freqs = np.fft.rfftfreq(len(held), 1.0 / RATE)
    expected = [440.0 * 2 ** ((n - 69) / 12) for n in NOTES]
    peaks = []
    floor = spectrum.max() * 0.1
    for i in range(1, len(spectrum) - 1):
        if spectrum[i] > floor and spectrum[i] >= spectrum[i - 1] and spectrum[i] >= spectrum[i + 1]:
            peaks.append((freqs[i], spectrum[i]))
    print("peaks (Hz):", ", ".join(f"{f:.1f}" for f, _ in peaks))
    if len(peaks) != len(NOTES) or any(abs(p[0] - f) > 2.0 for p, f in zip(peaks, expected)):
        failed.append(f"the peaks are not at {', '.join(f'{f:.1f}' for f in expected)} Hz")
    elif max(m for _, m in peaks) > 1.2 * min(m for _, m in peaks):
        failed.append("the voices do not sound at one amplitude")
    rms = np.sqrt(np.mean(held ** 2))
    print(f"chord rms {rms:.4f}")
    if rms < 1e-3:
        failed.append("the chord is silent")
    return report(failed, "RESULT: instrument check passed")


if __name__ == "__main__":
    sys.exit(main())
