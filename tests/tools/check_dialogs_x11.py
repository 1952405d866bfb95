#!/usr/bin/env python3
"""The dialog components' windows on an X display: `wirebench edit` on an Xvfb of the check's own,
driven by xdotool, one run for the whole table (the schematic of check_edit_dialogs.py: trigger
buttons opening a message box, a file dialog and a folder dialog whose answers go to value boxes,
and a colour dialog).

    check_dialogs_x11.py TOOL WORK_DIR

The edit runs in WORK_DIR, which holds sounds/ with a.wav, b.WAV, c.txt and the folder sub/.
  - The message box ("Sure?", Yes and No, caption "Wirebench"): 260 x 88 pixels, its buttons
    84 x 26 right-aligned 10 pixels apart, 12 above the bottom; a click on No gives false. It is
    transient for the schematic window (WM_TRANSIENT_FOR) and centred over it.
  - The file dialog (filter "Wave files|wav") starts in the working folder; its list, rows of 18
    pixels from y 44, shows "..", the folders, then the files the filter matches, case-blind. A
    click on sounds/ opens it (.., sub/, a.wav, b.WAV: c.txt is filtered out), a click on b.WAV
    names it, and Return opens it: the path is WORK_DIR/sounds/b.WAV.
  - The folder dialog: "/sounds/sub" typed at the end of its folder field (which shows the
    working folder) and Return opens that folder, a second Return chooses it.
  - The colour dialog (black at first): its red, green and blue fields (rows of 28 pixels from
    y 12, ending at x 122) set to 16, 32 and 48, and Return: the component saves 10 20 30.
Escape in the schematic window then ends the command, which saves; the saved boxes are read back.
The display has a window manager (openbox), and the schematic window is moved away from where it
put it first.
Prints "ok dialogs x11" or what differs, and exits 1 when anything differs.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import XvfbDisplay, move_away, output_of, wait_for_window, window_origin  # noqa: E402
import check_edit_dialogs as dialogs  # noqa: E402


def row_point(row):
    return 100, 44 + 18 * row + 9


def main():
    tool, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    source, built, saved = (os.path.join(work, n) for n in ("dialogs.json", "dialogs.bin", "answered.bin"))
    with open(source, "w") as f:
        json.dump(dialogs.schematic(), f)
    subprocess.run([tool, "module", "build", source, built], check=True, capture_output=True)
    os.makedirs(os.path.join(work, "sounds", "sub"))
    for name in ("a.wav", "b.WAV", "c.txt"):
        open(os.path.join(work, "sounds", name), "w").close()
    problems = []
    env = dict(os.environ)
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        edit = subprocess.Popen([tool, "edit", built, "--bare", "--seconds", "600", "--save", saved], cwd=work,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        wid = wait_for_window(display, "Wirebench - " + built, edit)
        if wid:
            move_away(display, wid)

        def xdo(*args):
            return subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env, capture_output=True,
                                  text=True).stdout

        def xdo_quiet(*args):
            return subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True, text=True).stdout

        def shown(title, seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end and edit.poll() is None:
                ids = xdo_quiet("search", "--onlyvisible", "--name", "^%s$" % title).split()
                if ids:
                    return ids[0]
                time.sleep(0.05)
            return ""

        def gone(window, seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end and edit.poll() is None:
                if window not in xdo_quiet("search", "--onlyvisible", "--name", ".").split():
                    return True
                time.sleep(0.05)
            return False

        def click(window, x, y):
            xdo("mousemove", "--window", window, x, y, "click", 1)

        # A press on a window that has just shown may be lost on a loaded machine: the click is
        # given again until what it does is seen (a dialog drops input for other windows, so a
        # second click on the schematic's button opens nothing more), and a chooser first gets a
        # click on its label, which does nothing.
        def open_dialog(point, title):
            for _ in range(10):
                click(wid, *point)
                window = shown(title, 6)
                if window:
                    return window
            return ""

        def click_until_gone(window, x, y):
            for _ in range(10):
                click(window, x, y)
                if gone(window, 6):
                    return True
            return False

        # The choosers' answers, each ended by Return.
        def choose_file(files):
            click(files, 20, 21)          # on the "Folder:" label: takes a first press that may be lost
            click(files, *row_point(1))   # sounds/
            click(files, *row_point(3))   # b.WAV
            xdo("windowfocus", "--sync", files)
            xdo("key", "Return")

        def choose_folder(folders):
            click(folders, 20, 21)
            click(folders, 480 - 14, 21)  # the folder field's end
            xdo("type", "--delay", 20, "/sounds/sub")
            xdo("key", "Return")
            xdo("key", "Return")

        def choose_colour(colours):
            click(colours, 20, 23)
            for k, value in enumerate(("16", "32", "48")):
                click(colours, 118, 23 + 28 * k)  # the end of the field's text, "0"
                xdo("key", "BackSpace")
                xdo("type", "--delay", 20, value)
            xdo("key", "Return")

        def run_table():
            if not wid:
                return "no schematic window"
            xdo("windowfocus", "--sync", wid)
            box = open_dialog(dialogs.button_point(2), "Wirebench")
            if not box:
                return "no message box"
            size = xdo("getwindowgeometry", box).split("Geometry:")[1].split()[0]
            if size != "260x88":
                problems.append("message box %s, expected 260x88" % size)
            owner = xdo("getwindowgeometry", wid).split("Geometry:")[1].split()[0].split("x")
            left, top = window_origin(display, wid)
            centred = (left + (int(owner[0]) - 260) // 2, top + (int(owner[1]) - 88) // 2)
            if window_origin(display, box) != centred:
                problems.append("message box at %s, not centred over its window at %s" %
                                (window_origin(display, box), centred))
            transient = subprocess.run(["xprop", "-id", box, "WM_TRANSIENT_FOR"], env=env, capture_output=True,
                                       text=True).stdout.split("#")[-1].strip()
            if not transient.startswith("0x") or int(transient, 16) != int(wid):
                problems.append("message box transient for %r, not its window %s" % (transient, hex(int(wid))))
            if not click_until_gone(box, 260 - 10 - 84 // 2, 88 - 12 - 13):
                return "the message box stayed"
            for button, title, what, answer in ((10, "Choose File", "file", choose_file),
                                                (18, "Choose Folder", "folder", choose_folder),
                                                (26, "Colour", "colour", choose_colour)):
                window = open_dialog(dialogs.button_point(button), title)
                if not window:
                    return "no %s dialog" % what
                answer(window)
                if not gone(window, 60):
                    return "the %s dialog stayed" % what
            xdo("windowfocus", "--sync", wid)
            xdo("key", "Escape")
            return ""

        failed = run_table()
        out = output_of(edit, 120 if not failed else 5)
        if failed:
            problems.append("%s: %s" % (failed, out))
        elif edit.returncode != 0 or not os.path.exists(saved):
            problems.append("edit: %s" % out)
    if not problems:
        d = subprocess.run([tool, "module", "dump", saved], capture_output=True, text=True)
        got = dialogs.saved_answers(d.stdout)
        expected = {"yes": False, "file": os.path.join(work, "sounds", "b.WAV"),
                    "folder": os.path.join(work, "sounds", "sub"), "colour": "102030"}
        if got != expected:
            problems.append("saved %s, expected %s" % (got, expected))
    print("\n".join(problems) if problems else "ok dialogs x11")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
