#!/usr/bin/env python3
"""What a product's tickers and timers drive reaches the host while it plays. The module
(tests/plugin/fixtures/ticker_counts.json) counts the triggers of the 10, 25 and 40 ms tickers and
of a custom timer of 10 ms that its After Load component starts, each count into an output of
its own as count * 0.001 (the first output carries their sum * 0.00025). It is bundled with the
build's `wirebench bundle` and played in real time by our test host, first with no editor open
(`--realtime`: each output's peak for each half second), then with its editor open under an Xvfb
(`--editor`: the loudest output's peak for each half second), in one process. Each output must
grow from one half second to the next and stand above silence, and the loudest keeps growing
while the editor is open. The counts after about two seconds are printed, read back from the
levels ("RESULT: counts after 2 s: ...").

    check_timers.py BUILD MODULE_JSON
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

from product_bundle import bundle, plain_env, report  # noqa: E402

NAMES = ["sum", "10 ms ticker", "25 ms ticker", "40 ms ticker", "timer"]
SCALES = [0.00025, 0.001, 0.001, 0.001, 0.001]
REALTIME = 2.0
EDITOR = 1.5


def levels(text, prefix):
    """The dBFS values of each line that starts with `prefix`, as lists."""
    rows = []
    for line in text.splitlines():
        if line.startswith(prefix):
            values = line[len(prefix):].removesuffix(" dBFS").split(", ")
            rows.append([float(v) for v in values])
    return rows


def count(db, scale):
    return 0 if db == float("-inf") else round(10 ** (db / 20) / scale)


def main(build, module):
    problems = []
    with tempfile.TemporaryDirectory() as work:
        env = plain_env(work)
        product = bundle(build, module, work, "Timer Check", env)
        with XvfbDisplay() as display:
            env["DISPLAY"] = display
            r = subprocess.run([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--realtime", str(REALTIME),
                                "--editor", str(EDITOR)], env=env, capture_output=True, text=True, timeout=120)
    print(r.stdout, end="")
    print(r.stderr, end="", file=sys.stderr)
    if r.returncode != 0:
        problems.append("wbvst3host exited with %d" % r.returncode)
    played = levels(r.stdout, "realtime level out: ")
    if len(played) < 4 or any(len(row) != len(NAMES) for row in played):
        problems.append("no half-second levels of %d outputs with no editor open" % len(NAMES))
        return report(problems, "")
    # The windows that lasted a whole half second (the last one may be cut short).
    whole = played[:int(REALTIME / 0.5)]
    for c, name in enumerate(NAMES):
        column = [row[c] for row in whole]
        if column[-1] == float("-inf"):
            problems.append("the %s never counted with no editor open: %s" % (name, column))
        elif any(b <= a for a, b in zip(column, column[1:])):
            problems.append("the %s did not count on from one half second to the next: %s" % (name, column))
    print("RESULT: counts after 2 s: " + ", ".join(
        "%s %d" % (name, count(whole[-1][c], SCALES[c])) for c, name in enumerate(NAMES)))
    shown = [row[0] for row in levels(r.stdout, "editor level out: ")]
    if len(shown) < 2:
        problems.append("no half-second levels with the editor open")
    elif any(b <= a for a, b in zip(shown, shown[1:])) or shown[0] <= whole[-1][1]:
        problems.append("the counts did not go on with the editor open: %s" % shown)
    return report(problems, "RESULT: the tickers and the timer count in real time, editor closed and open")


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
