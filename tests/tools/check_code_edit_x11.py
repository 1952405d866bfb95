#!/usr/bin/env python3
"""The DSP code component's editor from real X11 input: `wirebench edit` on an Xvfb of the
check's own, driven by xdotool: a click on the last line of the code opens the editor there, End
and typed text go to it through the X keyboard, a click on empty space ends editing, and Escape
in the schematic window ends the command, which saves. The saved code is the edited text. Before
editing ends, Shift+Up, Shift+Home and Ctrl+C copy the last two lines: xclip reads them from the X
clipboard with a CR LF between them. Then Ctrl+End and "\n// x" typed by `xdotool type` (which
sends Linefeed for the line break) add a line; and with the pointer moved onto the schematic and
the keyboard given to the schematic window itself (as a window manager gives it back after another
window had it), "y" typed still goes to the editor, which keeps the caret: the code ends
"\r\n// xy".

    check_code_edit_x11.py TOOL WORK_DIR

Prints "ok code edit x11" or what differs, and exits 1 when anything differs.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import (XvfbDisplay, focus, open_edit_window, output_of, painted_screen,  # noqa: E402
                          wait_for_focus, xdotool_in)
import check_code_edit as code_edit  # noqa: E402


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "code.json")
    with open(source, "w") as f:
        json.dump({"type": 1, "label": "top", "components": [{"type": 154, "x": 4, "y": 4, "code": code_edit.CODE}],
                   "links": []}, f)
    built = os.path.join(work, "code.bin")
    subprocess.run([tool, "module", "build", source, built], check=True, capture_output=True)
    saved = os.path.join(work, "x11.bin")
    env = dict(os.environ)
    with XvfbDisplay() as display:
        env["DISPLAY"] = display
        edit, wid = open_edit_window(tool, built, env, ["--save", saved])
        if not wid:
            print("x11: no window: " + edit.communicate()[0])
            return 1
        xdo = xdotool_in(env)
        # Keys go where the server has the focus when they are sent: each key waits until the
        # program has moved the focus as the input before it asks (the editor takes it at the
        # click, the schematic window gets it back when editing ends).
        # The press goes to the window once it has painted what it shows.
        xdo("windowfocus", "--sync", wid)
        if painted_screen(display, wid) is None:
            edit.kill()
            print("x11: the window did not paint: " + edit.communicate()[0])
            return 1
        # Under load the first press on a freshly shown window is now and then lost (the editor
        # never opens): the click is given again, at most three times, each waited for 10 s.
        def click_until_focus(x, y, moved, lost):
            """Clicks the window at (x, y) until the focus has moved as `moved` says, three times
            at most; else ends the program and prints `lost` (focus, window, output): whether it
            moved."""
            for _ in range(3):
                xdo("mousemove", "--window", wid, x, y, "click", 1)
                if wait_for_focus(display, moved, seconds=10):
                    return True
            edit.kill()
            print(lost % (focus(display), wid, edit.communicate()[0]))
            return False

        if not click_until_focus(60, 90, lambda focus: focus != wid,
                                 "x11: the click did not give the editor the keyboard (focus %s, the window %s): %s"):
            return 1
        xdo("key", "End")
        xdo("type", "--delay", 20, " // half")
        xdo("key", "shift+Up", "shift+Home", "ctrl+c")
        # The clipboard is read until it holds the copy (the program handles the keys in its time).
        copied = "\r\n".join(code_edit.EDITED.split("\r\n")[-2:]).encode()
        end, clip = time.monotonic() + 60, None
        while clip != copied and time.monotonic() < end:
            clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, env=env,
                                  timeout=10).stdout
            if clip != copied:
                time.sleep(0.1)
        # A line typed with its line break; then a key that reaches the schematic window while the
        # editor keeps the caret.
        xdo("key", "ctrl+End")
        xdo("type", "--delay", 20, "\n// x")
        xdo("mousemove", "--window", wid, 600, 400)
        xdo("windowfocus", "--sync", wid)
        xdo("type", "--delay", 20, "y")
        # The click outside ends editing; a lost press is given again in the same way.
        if not click_until_focus(600, 400, lambda focus: focus == wid,
                                 "x11: the schematic window did not get the keyboard back (focus %s, not %s): %s"):
            return 1
        xdo("key", "Escape")
        out = output_of(edit)
    if edit.returncode != 0 or not os.path.exists(saved):
        print("x11 edit: %s" % out)
        return 1
    d = subprocess.run([tool, "module", "dump", saved], capture_output=True, text=True)
    code = json.loads(d.stdout)["components"][0].get("code") if d.returncode == 0 else d.stderr
    if code != code_edit.EDITED + "\r\n// xy":
        print("x11: code %r, not %r" % (code, code_edit.EDITED + "\r\n// xy"))
        return 1
    if clip != copied:
        print("x11: clipboard %r, not %r" % (clip, copied))
        return 1
    print("ok code edit x11")
    return 0


if __name__ == "__main__":
    sys.exit(main())
