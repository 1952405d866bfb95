#!/usr/bin/env python3
"""Two products in one process of our test host: the README's knob gain exported under two names
(KnobGain, KnobGainTwo), `wbvst3host A --also B` in both orders under an Xvfb with openbox. Each
product runs its own Ruby scripts whichever library the process loaded first: each takes its
6 dB (-24.02 dBFS from the -18 dBFS sine, with its knob at 0.5), and each one's editor shows its
knob whole (PIL, as in check_readme_plugin.py).

    check_two_products.py PLAIN_BUILD
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))

from check_readme_plugin import knob_problems, level  # noqa: E402
from product_bundle import plain_env, report  # noqa: E402
from readme_knob_gain import make_knob_gain  # noqa: E402
from xvfb_display import XvfbDisplay  # noqa: E402

NAMES = ("KnobGain", "KnobGainTwo")


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    env = plain_env(os.path.join(work, "home"))
    os.makedirs(env["HOME"])
    knob = os.path.join(work, "knob.hom")
    problem = make_knob_gain(build, knob, env)
    if problem:
        return report(["step 5 in the editor did not save the knob gain:\n" + problem], "")
    vst3 = os.path.join(work, "vst3")
    for k, name in enumerate(NAMES):
        guid = "57425643-484B-0000-0000-00000000B00%d" % (k + 1)
        subprocess.run([build + "/bin/wirebench", "export", "plugin", knob, "--answer", "8801=1", "--answer", "9007=0",
                        "--answer", "9008=1", "--answer", "9009=" + name, "--answer", "9010=5", "--answer",
                        "9020=" + guid, "--answer", "9015=" + vst3, "--answer", "9025=0"],
                       check=True, env=env, capture_output=True, timeout=300)
    bundles = [os.path.join(vst3, name + " (64).vst3") for name in NAMES]
    expected = level(0.5)
    problems = []
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        for first, second in (bundles, bundles[::-1]):
            order = "%s then %s" % (os.path.basename(first), os.path.basename(second))
            shot = os.path.join(work, "shot-%d.png" % len(problems))
            r = subprocess.run([build + "/bin/wbvst3host", first, "--seconds", "0.5", "--editor", "3", "--screenshot",
                                shot, "--also", second], env=env, capture_output=True, text=True, timeout=300)
            found = []
            if r.returncode != 0:
                found.append("wbvst3host: status %d" % r.returncode)
            # What the first product printed comes before the second's level, its editor's after.
            before, _, after = r.stdout.partition("also level out: %s dBFS" % expected)
            if not after:
                found.append("the second product's level out is not %s dBFS" % expected)
            if not re.search(r"^level in: [^,]*, level out: %s dBFS$" % re.escape(expected), before, re.M):
                found.append("the first product's level out is not %s dBFS" % expected)
            for which, text in (("first", before), ("second", after)):
                if "editor level out: %s dBFS" % expected not in text:
                    found.append("the %s product's editor did not hear %s dBFS" % (which, expected))
            found += knob_problems(shot)
            found += knob_problems(shot.replace(".png", "-also.png"))
            problems += ["%s: %s" % (order, p) for p in found]
            if found:
                problems.append("wbvst3host said:\n" + r.stdout + r.stderr)
            else:
                print("RESULT: %s: both at %s dBFS, both knobs shown" % (order, expected))
    return report(problems, "RESULT: two products in one test host passed")


if __name__ == "__main__":
    sys.exit(main())
