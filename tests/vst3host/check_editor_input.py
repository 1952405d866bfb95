#!/usr/bin/env python3
"""Input in a product's editor view (run mode 3) from real X11 events: our test host opens the
view in its own window under an Xvfb that this script starts; xdotool presses, drags and
double-clicks in the product's window and types a key there. Clicks and drags edit nothing (the
host's screenshot is the one of a second run without input, pixel for pixel), and the key that
no component of the product listens to reaches the host's own window, which prints "host key
down VK" and "host key up VK".

    check_editor_input.py BUILD MODULE_JSON
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

from product_bundle import bundle, plain_env, report  # noqa: E402

SECONDS = 4


def host(build, product, shot, env, drive):
    """Runs the host's editor for SECONDS; `drive` (window id of the product's view) acts first."""
    proc = subprocess.Popen([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", str(SECONDS),
                             "--screenshot", shot], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    view = None
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--name", "wbvst3host editor"], capture_output=True, text=True,
                               env=env).stdout.split()
        if found:
            tree = subprocess.run(["xwininfo", "-children", "-id", found[0]], capture_output=True, text=True, env=env).stdout
            child = re.search(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
            if child:
                view = child.group(1)
                break
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    if view and drive:
        drive(view)
    out = proc.communicate(timeout=60)[0]
    return proc.returncode, out, view


def main():
    build, module = sys.argv[1:3]
    work = tempfile.mkdtemp()
    env = plain_env(work)
    product = bundle(build, module, work, "Input Check", env)
    problems = []
    with XvfbDisplay() as display:
        env["DISPLAY"] = display

        def drive(view):
            def xdo(*args):
                subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env)
            xdo("mousemove", "--window", view, 20, 20, "mousedown", 1)
            for k in range(1, 9):
                xdo("mousemove", "--window", view, 20 + 10 * k, 20 + 5 * k)
            xdo("mouseup", 1)
            xdo("mousemove", "--window", view, 60, 40, "click", "--repeat", 2, "--delay", 60, 1)
            xdo("mousemove", "--window", view, 30, 30, "click", 3)
            xdo("windowfocus", "--sync", view)
            xdo("key", "q")

        touched, quiet = os.path.join(work, "touched.png"), os.path.join(work, "quiet.png")
        status, out, view = host(build, product, touched, env, drive)
        if status or not view:
            problems.append("host with input: status %s, view %s:\n%s" % (status, view, out))
        for line in ("host key down 81", "host key up 81"):
            if line not in out.splitlines():
                problems.append("missing line: " + line)
        status, out2, _ = host(build, product, quiet, env, None)
        if status:
            problems.append("host without input: status %s:\n%s" % (status, out2))
    if not problems:
        a, b = Image.open(touched).convert("RGB"), Image.open(quiet).convert("RGB")
        box = ImageChops.difference(a, b).getbbox() if a.size == b.size else "sizes"
        if box:
            problems.append("the input changed the picture within %s" % (box,))
    return report(problems, "RESULT: editor input check passed")


if __name__ == "__main__":
    sys.exit(main())
