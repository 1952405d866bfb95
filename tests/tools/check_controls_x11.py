#!/usr/bin/env python3
"""The editor's controls in `wirebench edit` on an X display: an Xvfb of the check's own with a
window manager (openbox), each window moved away from where openbox put it, xdotool for the
pointer and keys, xclip as the other program on the clipboard. Prints "ok CASE" per case,
or what differs, and exits 1 when any case fails.

    check_controls_x11.py TOOL WORK_DIR CASE...

Cases:
  paste     xclip owns the clipboard with "pasted"; a click on the first label opens the rename
            edit, Ctrl+V and Return rename it: the saved module's first label is "pasted".
  copy      the rename edit gets "copied" typed, Ctrl+A and Ctrl+C: while wirebench still runs,
            `xclip -o` reads "copied" from it.
  popup     a right press (xdotool) on the module input's output opens the connector pop-up at
            the press point; after resting on the Int button for more than a second the tooltip
            shows 8 pixels right of and 24 below the pointer (its border's corner there on the
            screen).
  tipcovered the pointer resting on the first component shows its tooltip; another program's
            window (xmessage) comes up under the pointer, over the schematic: the tooltip goes
            (within 10 s; its display time is a minute).
  int       a click on the Int button in the pop-up retypes the output to Int (the saved module).
  focusout  the pop-up closes when the X server gives the keyboard to another window.
  escape    the pop-up opened again is closed by Escape alone: the screen afterwards shows the
            schematic where the pop-up was as before the press, and the module is saved unchanged.
  alttab    another program's window (xmessage) beside the schematic window; Alt held, Tab, Alt
            let go 0.4 s later: openbox gives that window the keyboard. A click on the schematic
            window takes it back, and a drag of the first component moves it (the held Alt, whose
            release went elsewhere, would pan the view instead).
  altf4     a component moved, then Alt+F4: openbox closes the window, which asks first, and
            Escape answers Cancel; after it a drag moves the component again (Alt does not count
            as held). Twice: Alt let go as the question opens (Alt+F4 typed at once), then while
            the question has the keyboard. Ctrl+S saves the three moves.
  prompt    a component moved and the window closed by its close box: the question is a dialog
            window (_NET_WM_WINDOW_TYPE_DIALOG); Tab moves the keyboard from Yes to No and Space
            presses No: the program ends without saving.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time

from PIL import Image, ImageGrab

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import (XvfbDisplay, close_box, move_away, painted_screen, popups, wait_for_window,  # noqa: E402
                          window_origin)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ALL_IN = 138
INT = 3
EMPTY = (600, 400)  # a point of the window over no component


def run(args, display, timeout=60, **others):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout, **others)


def build(tool, work, components):
    source = os.path.join(work, "controls.json")
    built = os.path.join(work, "controls.bin")
    r = wbrun.build(tool, source, built, {"type": 1, "label": "controls", "components": components}, run=subprocess.run)
    if r.returncode != 0:
        raise RuntimeError("build: " + r.stderr)
    return built


def dump(tool, path):
    r = subprocess.run([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("dump: " + r.stderr)
    return json.loads(r.stdout)


def start(tool, display, args):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.Popen([tool, "edit"] + args + ["--bare"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def window_of(display, name):
    """The window of the name, moved away from where openbox put it (None without one); waits up to
    two minutes for it (a sanitized program starting on a loaded machine), then raises
    subprocess.TimeoutExpired."""
    r = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name], display, timeout=120)
    ids = r.stdout.split()
    if ids:
        move_away(display, ids[0])
    return ids[0] if ids else None


# Headless, the first component's label point (over its top-left corner) and its output's point.
def places(tool, built, work):
    r = subprocess.run([tool, "edit", built, "--headless", "--select", "0", "--save", os.path.join(work, "probe.bin")],
                       capture_output=True, text=True)
    rect = [line.split()[1:] for line in r.stdout.splitlines() if line.startswith("selected: ")][0]
    connector = [line.split()[1] for line in r.stdout.splitlines() if line.startswith("connectors: ")][0]
    x, y = float(rect[0]), float(rect[1])
    cx, cy = (int(float(v)) for v in connector.split(","))
    return (int(x + 6), int(y - 8)), (cx, cy)


def case_paste(tool, work, display, built, label, _):
    owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE,
                             env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             text=True)
    owner.stdin.write("pasted")
    owner.stdin.close()
    if clipboard(display) != "pasted":
        owner.terminate()
        return ["xclip did not take the clipboard"]
    saved = os.path.join(work, "pasted.bin")
    r = run([tool, "edit", built, "--bare", "--step", "click:%d,%d" % label, "--step", "key:Ctrl+V", "--step", "key:Return",
             "--save", saved], display)
    owner.terminate()
    owner.wait(timeout=10)
    if r.returncode != 0:
        return ["edit: " + r.stderr.strip()]
    labels = [c.get("label") for c in dump(tool, saved)["components"]]
    return [] if labels[0] == "pasted" else ["the first label is %r after the paste" % labels[0]]


def case_copy(tool, work, display, built, label, _):
    p = start(tool, display, [built, "--seconds", "120", "--step", "click:%d,%d" % label, "--step", "type:copied",
                              "--step", "key:Ctrl+A", "--step", "key:Ctrl+C"])
    window_of(display, "controls\\.bin$")
    # Read while wirebench still runs, from the moment the steps have reached Ctrl+C.
    text = clipboard(display, "copied", p)
    running = p.poll() is None
    p.terminate()
    p.wait(timeout=30)
    if text != "copied" or not running:
        return ["another program read %r from the clipboard%s" % (text, "" if running else " (wirebench had ended)")]
    return []


def clipboard(display, wanted="pasted", process=None, seconds=60):
    """What `xclip -o` reads from the clipboard, read again until it is the text wanted (its owner
    may not have taken the clipboard yet) or the time or the process ended."""
    end, text = time.monotonic() + seconds, None
    while time.monotonic() < end and (process is None or process.poll() is None):
        try:
            text = run(["xclip", "-selection", "clipboard", "-o"], display, timeout=10).stdout
        except subprocess.TimeoutExpired:
            text = None
        if text == wanted:
            break
        time.sleep(0.1)
    return text


def border_corner(im, x, y, reach=3):
    """The tooltip's border corner near (x, y): a pixel whose right and lower neighbours share
    its colour for 10 pixels, different from the pixel diagonally outside it."""
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            px, py = x + dx, y + dy
            c = im.getpixel((px, py))
            if all(im.getpixel((px + k, py)) == c for k in range(10)) and \
               all(im.getpixel((px, py + k)) == c for k in range(10)) and im.getpixel((px - 1, py - 1)) != c:
                return (px, py)
    return None


def painted_window(tool, display, built):
    """`edit` on the module, and its window once painted; raises RuntimeError (the program ended)
    when none came."""
    p = start(tool, display, [built])
    wid = window_of(display, "controls\\.bin$")
    if not wid or not painted_screen(display, wid):
        p.kill()
        raise RuntimeError("no window")
    return p, wid


def case_popup(tool, work, display, built, _, connector):
    p, wid = painted_window(tool, display, built)
    if not right_press(display, wid, connector):
        p.kill()
        return ["no pop-up opened"]
    ix, iy = int_button(connector)
    run(["xdotool", "mousemove", "--window", wid, str(ix - 2), str(iy - 2)], display)
    run(["xdotool", "mousemove", "--window", wid, str(ix), str(iy)], display)
    # The tip shows after its delay of a second: the screen is read until its corner shows near the
    # pointer, and the corner must then lie exactly there.
    left, top = window_origin(display, wid)
    end, corner = time.monotonic() + 60, None
    while corner is None and time.monotonic() < end:
        time.sleep(0.2)
        corner = border_corner(ImageGrab.grab(xdisplay=display).convert("RGB"), left + ix + 8, top + iy + 24)
    p.terminate()
    p.wait(timeout=30)
    if corner != (left + ix + 8, top + iy + 24):
        return ["no tooltip corner at %s (found %s)" % ((left + ix + 8, top + iy + 24), corner)]
    return []


def tip_at(display, corner):
    """The shown override-redirect window whose corner is the point (the tooltip), or None."""
    return next((wid for wid, place in popups(display).items() if place[:2] == corner), None)


def case_tipcovered(tool, work, display, built, _, connector):
    p, wid = painted_window(tool, display, built)
    move_away(display, wid)
    # The pointer rests on the first component's body, left of its pin: its info shows as a tip.
    rest = (connector[0] - 30, connector[1])
    run(["xdotool", "mousemove", "--window", wid, str(rest[0] - 2), str(rest[1] - 2)], display)
    run(["xdotool", "mousemove", "--window", wid, str(rest[0]), str(rest[1])], display)
    left, top = window_origin(display, wid)
    corner = (left + rest[0] + 8, top + rest[1] + 24)
    end, tip = time.monotonic() + 60, None
    while tip is None and time.monotonic() < end:
        time.sleep(0.2)
        tip = tip_at(display, corner)
    problems = []
    other = None
    if tip is None:
        problems.append("no tooltip at %s" % (corner,))
    else:
        # Another program's window comes up under the resting pointer, over the schematic.
        other = subprocess.Popen(["xmessage", "-geometry", "+%d+%d" % (left + rest[0] - 40, top + rest[1] - 20),
                                  "a window over the schematic"], env=dict(os.environ, DISPLAY=display),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "xmessage"], display, timeout=60)
        end = time.monotonic() + 10
        while tip in popups(display) and time.monotonic() < end:
            time.sleep(0.2)
        if tip in popups(display):
            problems.append("the tooltip stays over the window raised above its own")
    if other:
        other.kill()
        other.wait(timeout=30)
    p.terminate()
    p.wait(timeout=30)
    return problems


def right_press(display, wid, connector):
    """A right press on the connector of the painted window until the pop-up shows (a press on a
    window just shown is sometimes lost)."""
    cx, cy = connector
    for _ in range(3):
        run(["xdotool", "mousemove", "--window", wid, str(cx), str(cy), "click", "3"], display)
        if wait_for_popup(display, 20):
            return True
    return False


def wait_for_popup(display, seconds=15):
    """Whether a window of the pop-up's size (76 x 441) shows within the time."""
    end = time.time() + seconds
    while time.time() < end:
        for wid in run(["xdotool", "search", "--onlyvisible", "--name", ""], display).stdout.split():
            if "Geometry: 76x441" in run(["xdotool", "getwindowgeometry", wid], display).stdout:
                return True
        time.sleep(0.2)
    return False


def int_button(connector):
    """The Int button's centre: the fourth type of the second group, first of its second row (the
    rules of the type grid): x 3, y 52 + 3 inside the one-pixel border, 22 pixels square."""
    cx, cy = connector
    return cx + 1 + 3 + 11, cy + 1 + 55 + 11


def popup_gone(display, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        if not any("Geometry: 76x441" in run(["xdotool", "getwindowgeometry", w], display).stdout
                   for w in run(["xdotool", "search", "--onlyvisible", "--name", ""], display).stdout.split()):
            return True
        time.sleep(0.2)
    return False


def open_popup(tool, display, built, connector, saved):
    """wirebench edit on the display with the pop-up opened by a right press; (process, window,
    the screen before the press), or (process, None, what went wrong)."""
    p = start(tool, display, [built, "--seconds", "300", "--save", saved])
    wid = wait_for_window(display, "controls\\.bin$", p)
    if not wid:
        p.kill()
        return p, None, "no window"
    move_away(display, wid)
    # The pointer rests over no component while the screen is read (a connector under it, where
    # the last case left it, would show its hover), as it does again after the pop-up closes.
    run(["xdotool", "mousemove", "--window", wid, str(EMPTY[0]), str(EMPTY[1])], display)
    before = painted_screen(display, wid)
    if not before:
        p.kill()
        return p, None, "the window did not paint"
    if not right_press(display, wid, connector):
        p.kill()
        return p, None, "no pop-up opened"
    return p, wid, before


def end(p, display):
    """An unused Escape ends wirebench edit, which saves the module as it closes."""
    run(["xdotool", "key", "Escape"], display)
    out, err = p.communicate(timeout=60)
    return [] if p.returncode == 0 else ["edit: " + err.strip()]


def case_int(tool, work, display, built, _, connector):
    saved = os.path.join(work, "int.bin")
    p, wid, before = open_popup(tool, display, built, connector, saved)
    if not wid:
        return [before]
    ix, iy = int_button(connector)
    run(["xdotool", "mousemove", "--window", wid, str(ix), str(iy), "click", "1"], display)
    if not popup_gone(display):
        p.kill()
        return ["the pop-up stayed after the choice"]
    problems = end(p, display)
    if problems:
        return problems
    types = [o["type"] for o in dump(tool, saved)["components"][0]["outputs"]]
    return [] if types == [INT] else ["the output types are %s after choosing Int" % types]


def case_escape(tool, work, display, built, _, connector):
    saved = os.path.join(work, "escape.bin")
    p, wid, before = open_popup(tool, display, built, connector, saved)
    if not wid:
        return [before]
    left, top = window_origin(display, wid)
    cx, cy = left + connector[0], top + connector[1]
    # The key goes to the window with the keyboard focus (a chained command would send it to wid).
    run(["xdotool", "mousemove", "--window", wid, str(EMPTY[0]), str(EMPTY[1])], display)
    run(["xdotool", "key", "Escape"], display)
    if not popup_gone(display, 60):
        p.kill()
        return ["Escape did not close the pop-up"]
    # Where the pop-up was, the schematic again as it was before the press, once the program has
    # repainted what the pop-up uncovered.
    box = (cx, cy, cx + 76, cy + 441)
    wanted, end_by, shown = list(before.crop(box).getdata()), time.monotonic() + 60, None
    while shown != wanted and time.monotonic() < end_by:
        time.sleep(0.1)
        shown = list(ImageGrab.grab(xdisplay=display).convert("RGB").crop(box).getdata())
    problems = end(p, display)
    if shown != wanted:
        differ = [i for i, (a, b) in enumerate(zip(shown or [], wanted)) if a != b]
        problems.append("the pop-up's place does not show the schematic after Escape (%d pixels differ, the first "
                        "at %s)" % (len(differ), (differ[0] % 76, differ[0] // 76) if differ else None))
    if dump(tool, saved)["components"][0]["outputs"] != dump(tool, built)["components"][0]["outputs"]:
        problems.append("Escape changed the module")
    return problems


def case_focusout(tool, work, display, built, _, connector):
    saved = os.path.join(work, "focusout.bin")
    p, wid, before = open_popup(tool, display, built, connector, saved)
    if not wid:
        return [before]
    # The server gives the keyboard to another window, not through the program.
    run(["xdotool", "windowfocus", wid], display)
    if not popup_gone(display):
        p.kill()
        return ["the pop-up stayed when the keyboard went elsewhere"]
    return end(p, display)


def body_point(label):
    """A point on the first component's body, from its label point (6 right of its corner, 8 above
    it): 16 right of and 8 below the corner."""
    return label[0] + 10, label[1] + 16


def drag(display, wid, start, by):
    """A drag by the left button from a client point of the window by (dx, dy), in ten moves."""
    run(["xdotool", "mousemove", "--window", wid, str(start[0]), str(start[1]), "mousedown", "1"], display)
    for k in range(1, 11):
        run(["xdotool", "mousemove", "--window", wid, str(start[0] + round(by[0] * k / 10)),
             str(start[1] + round(by[1] * k / 10))], display)
    run(["xdotool", "mouseup", "1"], display)


def focus_on(display, wanted, seconds=30):
    """Whether the window with the keyboard came to satisfy wanted(id) within the time."""
    end_by = time.monotonic() + seconds
    while time.monotonic() < end_by:
        ids = run(["xdotool", "getwindowfocus", "-f"], display).stdout.split()
        if ids and wanted(ids[0]):
            return True
        time.sleep(0.05)
    return False


def click_for_focus(display, wid):
    """Clicks an empty spot of the window until it has the keyboard (openbox gives it at a click)."""
    for _ in range(3):
        run(["xdotool", "mousemove", "--window", wid, str(EMPTY[0]), str(EMPTY[1]), "click", "1"], display)
        if focus_on(display, lambda f: f == wid, 10):
            return True
    return False


def question(display, process, seconds=60):
    """The shown window of the question before closing ("Wirebench"), or None."""
    end_by = time.monotonic() + seconds
    while time.monotonic() < end_by and process.poll() is None:
        ids = run(["xdotool", "search", "--onlyvisible", "--name", "^Wirebench$"], display).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.05)
    return None


def place_of(tool, path):
    first = dump(tool, path)["components"][0]
    return first["x"], first["y"]


def case_alttab(tool, work, display, built, label, _):
    saved = os.path.join(work, "alttab.bin")
    p = start(tool, display, [built, "--seconds", "300", "--save", saved])
    wid = window_of(display, "controls\\.bin$")
    if not wid or not painted_screen(display, wid):
        p.kill()
        return ["no window"]
    other = subprocess.Popen(["xmessage", "-geometry", "+20+900", "other"], env=dict(os.environ, DISPLAY=display),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "xmessage"], display, timeout=60)
        if not shown.stdout.split() or not click_for_focus(display, wid):
            p.kill()
            return ["no window of another program beside the schematic window, or no keyboard for the schematic"]
        run(["xdotool", "keydown", "alt", "key", "Tab"], display)
        time.sleep(0.4)
        run(["xdotool", "keyup", "alt"], display)
        if not focus_on(display, lambda f: f != wid):
            p.kill()
            return ["Alt+Tab did not give the keyboard to the other window"]
        if not click_for_focus(display, wid):
            p.kill()
            return ["a click did not give the keyboard back to the schematic window"]
        drag(display, wid, body_point(label), (72, 56))
        run(["xdotool", "key", "Escape"], display)  # the selection goes; the next Escape ends
        problems = end(p, display)
    finally:
        other.kill()
        other.wait(timeout=30)
    if problems:
        return problems
    moved = place_of(tool, saved)
    return [] if moved == (13, 11) else ["the drag after Alt+Tab left the component at %s, not (13, 11)" % (moved,)]


def open_copy(tool, work, display, built, name):
    """A copy of the built schematic, open in the editor with the keyboard: (path, process, window),
    or None when no window showed (the process killed)."""
    path = os.path.join(work, name + ".bin")
    shutil.copyfile(built, path)
    p = start(tool, display, [path, "--seconds", "300"])
    wid = window_of(display, re.escape(name) + "\\.bin$")
    if not wid or not painted_screen(display, wid) or not click_for_focus(display, wid):
        p.kill()
        return None
    return path, p, wid


def case_altf4(tool, work, display, built, label, _):
    opened = open_copy(tool, work, display, built, "altf4")
    if not opened:
        return ["no window"]
    path, p, wid = opened
    at = body_point(label)
    drag(display, wid, at, (72, 0))
    at = (at[0] + 72, at[1])
    # Alt let go as the question opens (Alt+F4 typed at once), then while it has the keyboard.
    for keys, after in ((["key", "alt+F4"], []), (["keydown", "alt", "key", "F4"], ["keyup", "alt"])):
        run(["xdotool"] + keys, display)
        box = question(display, p)
        if not box or not focus_on(display, lambda f: f == box):
            run(["xdotool", "keyup", "alt"], display)
            p.kill()
            return ["%s asked nothing, or the question did not get the keyboard" % " ".join(keys)]
        if after:
            run(["xdotool"] + after, display)
        run(["xdotool", "key", "Escape"], display)
        if not focus_on(display, lambda f: f == wid) or not click_for_focus(display, wid):
            p.kill()
            return ["the schematic window did not get the keyboard back after Cancel"]
        drag(display, wid, at, (0, 28))
        at = (at[0], at[1] + 28)
    run(["xdotool", "key", "ctrl+s"], display)
    end_by, moved = time.monotonic() + 60, None
    while moved != (13, 11) and time.monotonic() < end_by:
        time.sleep(0.2)
        moved = place_of(tool, path)
    p.terminate()
    p.wait(timeout=30)
    return [] if moved == (13, 11) else ["after Alt+F4 and Cancel the saved component is at %s, not (13, 11)" % (moved,)]


def case_prompt(tool, work, display, built, label, _):
    opened = open_copy(tool, work, display, built, "prompt")
    if not opened:
        return ["no window"]
    path, p, wid = opened
    drag(display, wid, body_point(label), (72, 56))
    close_box(display, wid)
    box = question(display, p)
    if not box or not focus_on(display, lambda f: f == box):
        p.kill()
        return ["closing asked nothing, or the question did not get the keyboard"]
    problems = []
    kind = run(["xprop", "-id", box, "_NET_WM_WINDOW_TYPE"], display).stdout
    if "_NET_WM_WINDOW_TYPE_DIALOG" not in kind:
        problems.append("the question's window type: %s" % kind.strip())
    run(["xdotool", "key", "Tab"], display)
    run(["xdotool", "key", "space"], display)
    try:
        out, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return problems + ["Tab and Space did not answer the question"]
    if p.returncode != 0 or "close: cancelled" in out:
        problems.append("the program did not end at No: %s%s" % (out, err))
    kept = place_of(tool, path)
    if kept != (4, 4):
        problems.append("No saved the move: the component is at %s" % (kept,))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    built = build(tool, work, [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}, {"type": ALL_IN, "label": "b", "x": 4, "y": 20}])
    label, connector = places(tool, built, work)
    failed = False
    with XvfbDisplay(window_manager=True) as display:
        for case in sys.argv[3:]:
            try:
                problems = globals()["case_" + case](tool, work, display, built, label, connector)
            except (RuntimeError, subprocess.TimeoutExpired, IndexError) as e:
                problems = [str(e)]
            failed = wbrun.report_case(case, problems) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
