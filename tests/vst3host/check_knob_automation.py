#!/usr/bin/env python3
"""The README's knob moved by the host: the knob gain product (tests/plugin/fixtures/knob_gain.json,
the toolbox's Knob of this build on a front panel, giving the DSP code its gain) bundled, and
`wbvst3host --editor` run on it under an Xvfb this script starts, with the knob's host parameter
set to 1 in a process call (`--set`, as a host's automation sets it) before the editor opens.
Checked: the gain follows (the -18 dBFS sine comes out at -18.00 dBFS, in the process call and
while the editor shows), and the editor shows the knob turned to 1 as the knob draws it: its blue
arc runs from the lower left through the top to the lower right, so that the quarter right of and
below the knob's centre holds blue arc and the light pointer, which at 0.5 (the knob's first value)
stand above the centre and to the left.

    check_knob_automation.py BUILD KNOB_GAIN_JSON
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
sys.path.insert(0, os.path.join(here, "..", "plugin"))
from xvfb_display import XvfbDisplay  # noqa: E402

from product_bundle import bundle, plain_env, report  # noqa: E402
import toolbox_modules  # noqa: E402

KNOB = 40  # the knob's panel in the product's editor, in pixels each way (5 grid units of 8)


def main():
    build, fixture = os.path.abspath(sys.argv[1]), sys.argv[2]
    work = tempfile.mkdtemp()
    env = plain_env(os.path.join(work, "home"))
    os.makedirs(env["HOME"])
    module = os.path.join(work, "knob_gain.json")
    toolbox_modules.main(build, fixture, module)
    library = bundle(build, module, work, "Knob Automation", env)
    shot = os.path.join(work, "knob.png")
    with XvfbDisplay() as display:
        env["DISPLAY"] = display
        r = subprocess.run([build + "/bin/wbvst3host", library, "--seconds", "0.1", "--set", "1048576=1",
                            "--editor", "1", "--screenshot", shot], env=env, capture_output=True, text=True,
                           timeout=240)
    lines = r.stdout.splitlines()
    problems = []
    if r.returncode != 0:
        problems.append("wbvst3host: status %d" % r.returncode)
    if "set: level out: -18.00 dBFS" not in lines:
        problems.append("the knob set to 1 by the host is not heard")
    if "editor level out: -18.00 dBFS" not in lines:
        problems.append("the editor's levels are not those of the knob at 1")
    if not problems:
        pixels = np.asarray(Image.open(shot).convert("RGB"), dtype=int)[:KNOB, :KNOB]
        blue = (pixels[..., 0] < 140) & (pixels[..., 1] > 150) & (pixels[..., 2] > 220)
        # The pointer: light pixels on the knob's body (within 2/3 of its radius, 18 pixels).
        y, x = np.mgrid[:KNOB, :KNOB] + 0.5
        light = (pixels.min(axis=2) > 200) & (np.hypot(x - KNOB / 2, y - KNOB / 2) < 12)
        lower_right = (x > KNOB / 2 + 2) & (y > KNOB / 2 + 2)
        if (blue & lower_right).sum() < 10 or (light & lower_right).sum() < 3:
            problems.append("the editor does not show the knob at 1 (blue %d, pointer %d pixels right of and "
                            "below its centre)" % ((blue & lower_right).sum(), (light & lower_right).sum()))
    if problems:
        problems.append("wbvst3host said:\n" + r.stdout + r.stderr)
    return report(problems, "RESULT: the host's value turns the knob")


if __name__ == "__main__":
    sys.exit(main())
