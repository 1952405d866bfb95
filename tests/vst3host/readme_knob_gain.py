#!/usr/bin/env python3
"""The README's knob gain: steps 1 to 4 (tests/vst3host/readme_gain.json), then step 5 in one
`wirebench edit --headless --panels` with the steps of check_readme_plugin.py (the toolbox's Knob
linked to `gain`, a Front Panel showing it, the panel laid out), saved as OUT.

    readme_knob_gain.py PLAIN_BUILD OUT
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_readme_plugin import PANEL_EDIT, STEP5  # noqa: E402
from product_bundle import plain_env  # noqa: E402


def make_knob_gain(build, out, env):
    """Writes the knob gain to `out`; answers the editor's output when it did not save it."""
    tool = os.path.join(build, "bin", "wirebench")
    with tempfile.TemporaryDirectory() as work:
        gain = os.path.join(work, "gain.hom")
        subprocess.run([tool, "module", "build", os.path.join(HERE, "readme_gain.json"), gain], check=True, env=env,
                       capture_output=True)
        steps = [a for s in STEP5 + PANEL_EDIT for a in ("--step", s)]
        r = subprocess.run([tool, "edit", "gain.hom", "--headless", "--panels"] + steps, env=env,
                           capture_output=True, text=True, timeout=300, cwd=work)
        if "saved: gain.hom" not in r.stdout:
            return r.stdout + r.stderr
        os.replace(gain, out)
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    home = tempfile.mkdtemp()
    problem = make_knob_gain(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), plain_env(home))
    if problem:
        sys.exit("step 5 in the editor did not save the knob gain:\n" + problem)


if __name__ == "__main__":
    main()
