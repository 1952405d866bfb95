#!/usr/bin/env python3
"""A product's editor view in our test host on a desktop with a window manager: the host holds
the view in a window 24 pixels inside its own (`wbvst3host --editor S --inset 24`), openbox places
the host's window, and the host's window is moved after the view opened. The product (MODULE_JSON)
passes a -18 dBFS sine through a gain that a Ruby control on its panel chooses from a drop list
("a,b,c": 1, 0.5, 0.25), shown at the press point; the control's tooltip reads "Gain: a, b or c".
Each time (where openbox put the window, then after `xdotool windowmove` away from it):
  - the pointer resting on the control shows its tip as a window no window manager frames, 8
    pixels right of and 24 below the pointer on the screen, measured for its text (wider than the
    14 pixels of an empty tip);
  - a press in the view shows the menu as a window no window manager frames (override-redirect)
    whose corner is at the pointer on the screen;
  - a click on its second or third row picks it: the host hears the gain (-24.02, then -30.04
    dBFS), so the menu's rows lie where they are drawn.
Then the menu opened once more closes at an Escape typed while the host's window has the focus
(the menu takes the keyboard), and the gain stays. The host's window is titled after the product,
whose name is not ASCII ("Desktop Check € - wbvst3host editor": _NET_WM_NAME that title in
UTF-8, WM_NAME the same once decoded) and named for the desktop: WM_CLASS "wbvst3host",
"Wbvst3host" and _NET_WM_PID the host's process.

    check_editor_desktop.py BUILD MODULE_JSON
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import (XvfbDisplay, close_box, desktop_names, move_away, pointer, popups,  # noqa: E402
                          wait_for_popup, window_titles)

from product_bundle import bundle, plain_env, report  # noqa: E402

INSET = 24
ROW = 20  # a menu row's height; the first starts 1 pixel below the menu's top
TIP_OFFSET = (8, 24)  # where a tooltip's corner lies from the point the pointer rested at
REST = (60, 50)  # a point of the view on the Ruby control, away from where its menu opens
NAME = "Desktop Check \u20ac"  # the product's name, not ASCII


def main():
    build, module = sys.argv[1:3]
    work = tempfile.mkdtemp()
    env = plain_env(work)
    product = bundle(build, module, work, NAME, env)
    problems = []
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        host = subprocess.Popen([build + "/bin/wbvst3host", product, "--seconds", "0.1", "--editor", "120",
                                 "--inset", str(INSET)], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(line.rstrip("\n") for line in host.stdout))
        reader.start()

        def heard(level, seconds=30):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if "editor level out: %s dBFS" % level in lines[-2:]:
                    return True
                time.sleep(0.1)
            return False

        def xdo(*args):
            subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env, timeout=60)

        top = view = None
        end = time.monotonic() + 120
        while not view and time.monotonic() < end and host.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                    "^Desktop Check .* - wbvst3host editor$"],
                                   capture_output=True, text=True, env=env).stdout.split()
            if found:
                top = found[0]
                tree = subprocess.run(["xwininfo", "-tree", "-id", top], capture_output=True, text=True, env=env).stdout
                # The host's inner window, then the view inside it.
                ids = re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
                view = ids[1] if len(ids) >= 2 else None
            time.sleep(0.05)
        if not view or not heard("-18.00"):
            problems.append("no view in the test host's inner window titled after the product, or no level of "
                            "-18.00 dBFS at first")
        else:
            names = desktop_names(display, top)
            if names != (("wbvst3host", "Wbvst3host"), host.pid):
                problems.append("the host's window: WM_CLASS and _NET_WM_PID %s, not %s" %
                                (names, (("wbvst3host", "Wbvst3host"), host.pid)))
            titles = window_titles(display, top)
            if titles != (NAME + " - wbvst3host editor",) * 2:
                problems.append("the host's window: _NET_WM_NAME and WM_NAME read %s, not %r" %
                                (titles, NAME + " - wbvst3host editor"))
            for where, row, level in (("where openbox put it", 1, "-24.02"), ("moved", 2, "-30.04")):
                if where == "moved":
                    move_away(display, top)
                # The tip: a move onto the control, then a rest (any tip shown before goes at the
                # move, so only one at the rested point counts).
                xdo("mousemove", "--window", view, REST[0] - 4, REST[1] - 4)
                xdo("mousemove", "--window", view, REST[0], REST[1])
                at = pointer(display)
                want = (at[0] + TIP_OFFSET[0], at[1] + TIP_OFFSET[1])
                tip, end = None, time.monotonic() + 15
                while not tip and time.monotonic() < end:
                    tip = next((place for place in popups(display).values() if place[:2] == want), None)
                    time.sleep(0.1)
                if not tip:
                    problems.append("%s: no unmanaged tip at %s after resting at %s; shown: %s" %
                                    (where, want, at, popups(display)))
                elif tip[2] <= 14 + 20:
                    problems.append("%s: the tip at %s is %d x %d pixels, not measured for its text" %
                                    ((where, want) + tip[2:]))
                before = popups(display)
                # A press on a view that has just shown may be lost on a loaded machine: given
                # once more when no menu comes (a lost press changes nothing).
                shown = None
                for _ in range(2):
                    xdo("mousemove", "--window", view, 40, 40, "click", 1)
                    shown = wait_for_popup(display, before, 15)
                    if shown:
                        break
                at = pointer(display)
                if not shown:
                    problems.append("%s: no unmanaged menu after a press in the view" % where)
                    continue
                corner = shown[1][:2]
                if corner != at:
                    problems.append("%s: the menu's corner is at %s, the pointer at %s" % (where, corner, at))
                    xdo("key", "Escape")
                    continue
                xdo("mousemove", corner[0] + 40, corner[1] + 1 + row * ROW + ROW // 2, "click", 1)
                if not heard(level):
                    problems.append("%s: row %d of the menu picked, no level of %s dBFS" % (where, row + 1, level))
            before = popups(display)
            xdo("mousemove", "--window", view, 40, 40, "click", 1)
            shown = wait_for_popup(display, before, 15)
            if not shown:
                problems.append("no menu after a press in the view for the Escape")
            else:
                xdo("windowfocus", "--sync", top)
                xdo("key", "Escape")
                end = time.monotonic() + 15
                while shown[0] in popups(display) and time.monotonic() < end:
                    time.sleep(0.1)
                if shown[0] in popups(display):
                    problems.append("the menu stayed open after an Escape typed with the host's window focused")
                    xdo("mousemove", shown[1][0] + 40, shown[1][1] + 1 + 2 * ROW + ROW // 2, "click", 1)
                elif not heard("-30.04", 2):
                    problems.append("the gain changed when the menu closed at an Escape")
        if top:
            close_box(display, top)
        try:
            host.wait(timeout=60)
        except subprocess.TimeoutExpired:
            host.kill()
        reader.join()
        if problems:
            problems.append("wbvst3host said:\n" + "\n".join(lines))
    return report(problems, "RESULT: editor on a desktop check passed")


if __name__ == "__main__":
    sys.exit(main())
