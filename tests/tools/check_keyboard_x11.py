#!/usr/bin/env python3
"""The keyboard of `wirebench edit` on an Xvfb of the check's own, driven through XTEST (xdotool):

  - notes: the PC keyboard plays its notes on the keys' places, whatever the layout. The module:
    a MIDI In Select holding the PC keyboard (its device input linked from an Int box at 0), a
    MIDI Split, and an Int box that shows the split's data 1 (the note). For each layout that
    setxkbmap sets, the keys that xdotool types by their symbols of that layout must show the
    note of the US key at the same place: the box's pixels as the headless window shows them
    after `key:` of that US key (one batch of headless runs).
  - repeats: a key that gives Control_L but is no modifier of the server's (xmodmap), so that the
    server repeats it while it is held, as a keyboard does whose Ctrl repeats, is held during a
    bend-point drag on a link (check_edit_gestures.py's module). Each Ctrl key-down flips the
    link's straightness, so the held key flips it once: the bytes saved are those of the
    headless steps with one Ctrl key-down. An xev on the window counts the repeats the server
    made; the key is let go once it has made one (a hold without any repeat proves nothing).

    check_keyboard_x11.py TOOL WORK_DIR

Prints "ok keyboard x11" or what differs, and exits 1 when anything differs.
"""
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageGrab

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import (XvfbDisplay, open_edit_window, output_of, painted_screen, wait_until,  # noqa: E402
                          window_origin, xdotool_in)
import check_edit_gestures as gestures  # noqa: E402
import wbrun  # noqa: E402

MIDI_IN_SELECT, MIDI_SPLIT, INT_BOX = 512, 235, 29

# (layout, the symbol xdotool types, the US key at its place)
NOTE_CASES = [("us", "z", "Z"), ("us", "q", "Q"), ("fr", "w", "Z"), ("fr", "a", "Q"), ("fr", "eacute", "2"),
              ("de", "y", "Z"), ("de", "z", "Y")]


def notes_module():
    components = [{"type": MIDI_IN_SELECT, "x": 20, "y": 4}, {"type": MIDI_SPLIT, "x": 32, "y": 4},
                  {"type": INT_BOX, "x": 46, "y": 4}, {"type": INT_BOX, "x": 2, "y": 4}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 2], "to": [2, 0]}, {"from": [3, 0], "to": [0, 0]}]
    return {"type": 1, "label": "keys", "width": 70, "height": 30, "zoom": 8, "components": components, "links": links}


def run(args, env):
    return subprocess.run([str(a) for a in args], env=env, capture_output=True, text=True, timeout=60)


def check_notes(tool, work, env, display):
    built = os.path.join(work, "keys.bin")
    if not wbrun.build_or_print(tool, os.path.join(work, "keys.json"), built, notes_module()):
        return ["notes: no module"]
    # The headless pictures of the US keys; the note box lies where they differ.
    shown = {}
    for key in sorted({us for _, _, us in NOTE_CASES}):
        png = os.path.join(work, "us-%s.png" % key)
        r = wbrun.call(wbrun.edit_command(tool, built, ["key:" + key, "wait:50"], ["--screenshot", png]),
                       capture_output=True, text=True, env=env)
        if r.returncode != 0:
            return ["headless key:%s: %s" % (key, r.stdout + r.stderr)]
        shown[key] = Image.open(png).convert("RGB")
    box = None
    for key, picture in shown.items():
        diff = ImageChops.difference(picture, shown["Z"]).getbbox()
        if diff:
            box = diff if box is None else (min(box[0], diff[0]), min(box[1], diff[1]), max(box[2], diff[2]),
                                            max(box[3], diff[3]))
    # The batch ends before the X11 runs: it is not left idle meanwhile, when the Ruby host's
    # threads end (which a sanitized build reports).
    wbrun.close()
    if box is None:
        return ["notes: the headless keys all show the same"]
    problems = []
    x11 = dict(env, DISPLAY=display)
    xdo = xdotool_in(x11)
    for layout in sorted({c[0] for c in NOTE_CASES}):
        run(["setxkbmap", "-layout", layout], x11)
        edit, wid = open_edit_window(tool, built, x11, ["--save", os.path.join(work, "x11-%s.bin" % layout)])
        if not wid or painted_screen(display, wid) is None:
            problems.append("%s: no window: %s" % (layout, output_of(edit) if wid else edit.communicate()[0]))
            continue
        left, top = window_origin(display, wid)
        screen_box = (left + box[0], top + box[1], left + box[2], top + box[3])
        xdo("windowfocus", "--sync", wid)
        for case_layout, typed, us in NOTE_CASES:
            if case_layout != layout:
                continue
            want = list(shown[us].crop(box).getdata())
            xdo("key", typed)
            if not wait_until(lambda: list(ImageGrab.grab(xdisplay=display).convert("RGB").crop(screen_box).getdata())
                              == want):
                problems.append("%s: %s does not show the note of the US %s key" % (layout, typed, us))
        xdo("key", "Escape", "key", "Escape")
        output_of(edit)
    run(["setxkbmap", "-layout", "us"], x11)
    return problems


def check_repeats(tool, work, env, display):
    source, built = os.path.join(work, "gestures.json"), os.path.join(work, "gestures.bin")
    if not wbrun.build_or_print(tool, source, built, gestures.schematic()):
        return ["repeats: no module"]
    (_, ca), (_, cc) = gestures.probe(tool, built, 0), gestures.probe(tool, built, 2)
    if not ca or not cc:
        return ["repeats: probe: no places printed"]
    a_out, c_in0 = ca[2], cc[0]
    link_mid = ((a_out[0] + c_in0[0]) // 2, (a_out[1] + c_in0[1]) // 2)
    bent = (link_mid[0], link_mid[1] + 60)
    headless = os.path.join(work, "held-headless.bin")
    steps = ["down:%d,%d" % link_mid, "move:%d,%d" % bent, "keydown:Ctrl", "up:%d,%d" % bent, "keyup:Ctrl",
             "key:Escape", "key:Escape"]
    r = wbrun.call(wbrun.edit_command(tool, built, steps, ["--save", headless]), capture_output=True, text=True, env=env)
    wbrun.close()
    if r.returncode != 0:
        return ["headless: " + r.stdout + r.stderr]
    x11 = dict(env, DISPLAY=display)
    xdo = xdotool_in(x11)
    # Key code 38 gives Control_L, as no modifier: the server repeats it after 100 ms, then every
    # 500 ms, so that it is let go after one repeat.
    run(["xmodmap", "-e", "keycode 38 = Control_L"], x11)
    run(["xset", "r", "rate", "100", "2"], x11)
    saved = os.path.join(work, "held-x11.bin")
    edit, wid = open_edit_window(tool, built, x11, ["--save", saved])
    problems = []
    if not wid or painted_screen(display, wid) is None:
        return ["repeats: no window: " + (output_of(edit) if wid else edit.communicate()[0])]
    log = os.path.join(work, "xev.log")
    with open(log, "w") as out:
        xev = subprocess.Popen(["xev", "-id", wid, "-event", "keyboard"], stdout=out, stderr=subprocess.DEVNULL, env=x11)
    # Each key event xev prints names its symbol once; a repeat is a release and a press to it.
    heard = lambda symbol: open(log).read().count(symbol + ")")  # noqa: E731
    try:
        xdo("windowfocus", "--sync", wid)
        # xev listens once it hears a key that changes nothing in the editor.
        ready = wait_until(lambda: xdo("key", "Shift_R") or heard("Shift_R") > 0, step=0.2)
        xdo("mousemove", "--window", wid, link_mid[0], link_mid[1], "mousedown", 1)
        xdo("mousemove", "--window", wid, bent[0], bent[1])
        xdo("keydown", "38")
        repeated = ready and wait_until(lambda: heard("Control_L") >= 3, step=0.02)
        xdo("keyup", "38")
        xdo("mouseup", 1)
        xdo("key", "Escape", "key", "Escape")
        out = output_of(edit)
    finally:
        xev.terminate()
        xev.wait(timeout=30)
    if not repeated:
        problems.append("the server did not repeat the held key")
    if edit.returncode != 0 or not os.path.exists(saved):
        problems.append("x11 edit: " + out)
    elif open(saved, "rb").read() != open(headless, "rb").read():
        problems.append("the held Ctrl key flipped the link otherwise than one key-down (%d events)" % heard("Control_L"))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    with XvfbDisplay() as display:
        problems = check_notes(tool, work, env, display) + check_repeats(tool, work, env, display)
    print("\n".join(problems) if problems else "ok keyboard x11")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
