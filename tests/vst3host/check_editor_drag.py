#!/usr/bin/env python3
"""Clicks and drags in a product's editor view change what the host hears: our test host opens
the view of a product bundled from MODULE_JSON in its own window under an Xvfb that this script
starts, keeps a -18 dBFS sine going through in real time and prints the peak out of each half
second; xdotool drags on the panel (8 pixels a grid unit).

    check_editor_drag.py BUILD MODULE_JSON

The product multiplies the sine by a and b. a comes from a Ruby control on the left half of the
panel (x < 8 units): a press captures the mouse, a held move sets a = a0 - 0.1 x (units moved
down), kept in 0..1, and the release lets the mouse go; a starts at 1. b is the x of an
accumulating drag behind a mouse area on the right half (10 .. 20 units), starting at 0.5 and
moving 0.05 a unit. So the levels, from 20 log10(10^(-18/20) x a x b):
  - at first a = 1, b = 0.5: -24.02 dBFS;
  - the Ruby control dragged 5 units down: a = 0.5, -30.04 dBFS;
  - the accumulator dragged 4 units right: b = 0.7, -27.12 dBFS.
A press on a view that has just shown may be lost on a loaded machine: a drag whose level does not
come is given once more (a lost press changes nothing).
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

from product_bundle import bundle, plain_env, report  # noqa: E402

SECONDS = 15
S = 8


def level(a, b):
    return "%.2f" % (20 * math.log10(10 ** (-18 / 20) * a * b))


def main():
    build, module = sys.argv[1:3]
    work = tempfile.mkdtemp()
    env = plain_env(work)
    product = bundle(build, module, work, "Drag Check", env)
    product = product[:product.index(".vst3") + 5]
    problems = []
    with XvfbDisplay() as display:
        env["DISPLAY"] = display
        host = subprocess.Popen([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", str(SECONDS)],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        lines, levels = [], []
        seen = threading.Condition()

        def read():
            for line in host.stdout:
                with seen:
                    lines.append(line.rstrip("\n"))
                    m = re.match(r"editor level out: (\S+) dBFS", line)
                    if m:
                        levels.append(m.group(1))
                    seen.notify_all()

        reader = threading.Thread(target=read)
        reader.start()

        def heard(value, seconds):
            """Whether a half second's level is the value, within the time."""
            end = time.monotonic() + seconds
            with seen:
                start = len(levels)
                while time.monotonic() < end and host.poll() is None:
                    if value in levels[max(0, start - 1):]:
                        return True
                    seen.wait(0.1)
            return False

        def xdo(*args):
            subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env)

        def view():
            found = subprocess.run(["xdotool", "search", "--name", "wbvst3host editor"], capture_output=True,
                                   text=True, env=env).stdout.split()
            tree = subprocess.run(["xwininfo", "-children", "-id", found[0]], capture_output=True, text=True,
                                  env=env).stdout if found else ""
            child = re.search(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
            return child.group(1) if child else None

        def drag(wid, x, y, dx, dy):
            xdo("mousemove", "--window", wid, x, y, "mousedown", 1)
            for k in range(1, 11):
                xdo("mousemove", "--window", wid, x + dx * k // 10, y + dy * k // 10)
            xdo("mouseup", 1)

        wid = view() if heard(level(1, 0.5), SECONDS / 2) else None
        steps = (((4 * S, 5 * S, 0, 5 * S), level(0.5, 0.5), "the Ruby control's drag"),
                 ((12 * S, 5 * S, 4 * S, 0), level(0.5, 0.7), "the accumulator's drag"))
        if not wid:
            problems.append("no view, or no level of %s dBFS at first" % level(1, 0.5))
        else:
            for args, want, what in steps:
                drag(wid, *args)
                if not heard(want, 3) and not (drag(wid, *args) or heard(want, 3)):
                    problems.append("%s: no level of %s dBFS" % (what, want))
                    break
        try:
            host.wait(timeout=SECONDS + 60)
        except subprocess.TimeoutExpired:
            host.kill()
        reader.join()
        if host.returncode != 0:
            problems.append("host: status %s" % host.returncode)
        if problems:
            problems.append("host said:\n" + "\n".join(lines))
    return report(problems, "RESULT: editor drag check passed")


if __name__ == "__main__":
    sys.exit(main())
