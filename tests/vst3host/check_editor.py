#!/usr/bin/env python3
"""A product's editor view in our test host's own X11 window, under an Xvfb that this script
starts on a free display number (so it runs in CI). The module (tests/vst3host/panel.json: the
gain schematic with a background colour of #2060A0) is bundled with the plain build's
`wirebench bundle`, then `wbvst3host --editor` opens the view in its parent window, saves what
the window shows, resizes it and removes it. Checked: the view takes an X window id, attaches, puts
one child window of the editor size into the parent, the screenshot is the product's panel (its
panel colour, with at most the module's connector marks on the edges), a host resize of the view
resizes the product's window, removal leaves no window behind, a window id that does not exist
takes nothing down; the host exits 0.

    check_editor.py BUILD MODULE_JSON [SCREENSHOT.png]
"""
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

PANEL = (0x20, 0x60, 0xA0)


def main():
    build, module = sys.argv[1:3]
    work = tempfile.mkdtemp()
    shot = sys.argv[3] if len(sys.argv) > 3 else os.path.join(work, "editor.png")
    env = {k: v for k, v in os.environ.items() if not k.endswith("SAN_OPTIONS") and k != "LD_PRELOAD"}
    env["HOME"] = work
    subprocess.run([build + "/bin/wirebench", "module", "build", module, work + "/panel.bin"], check=True, env=env)
    product = subprocess.run([build + "/bin/wirebench", "bundle", work + "/panel.bin", work + "/vst3", "--name",
                              "Editor Check", "--vendor", "Wirebench"], check=True, env=env, capture_output=True,
                             text=True).stdout.strip()
    with XvfbDisplay() as display:
        env["DISPLAY"] = display
        r = subprocess.run([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", "0.3", "--screenshot",
                            shot], env=env, capture_output=True, text=True, timeout=120)
    print(r.stdout + r.stderr, end="")
    problems = []
    if r.returncode:
        problems.append("wbvst3host exited with %d" % r.returncode)
    out = r.stdout
    size = re.search(r"^editor size: (\d+) x (\d+)$", out, re.M)
    if not size:
        problems.append("no editor size")
    else:
        w, h = int(size.group(1)), int(size.group(2))
        expected = ["editor: X11EmbedWindowID supported", "attached: ok", "child windows: 1, %d x %d" % (w, h),
                    "resized: view %d x %d, window %d x %d" % (w + 40, h + 30, w + 40, h + 30),
                    "removed: ok, child windows left: 0", "missing parent: attached ok, removed ok"]
        for line in expected:
            if line not in out.splitlines():
                problems.append("missing line: " + line)
        if not os.path.exists(shot):
            problems.append("no screenshot")
        else:
            picture = Image.open(shot).convert("RGB")
            panel = sum(1 for p in picture.getdata() if p == PANEL)
            if picture.size != (w, h):
                problems.append("screenshot %s, editor %d x %d" % (picture.size, w, h))
            elif panel < 0.9 * w * h:
                problems.append("only %d of %d pixels show the panel colour" % (panel, w * h))
    for p in problems:
        print("FAILED: " + p)
    if not problems:
        print("RESULT: editor check passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
