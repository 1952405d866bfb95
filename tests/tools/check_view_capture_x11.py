#!/usr/bin/env python3
"""Scripts in a view window that hold the mouse, from real X11 input: `wirebench edit` on an Xvfb
of the check's own with a window manager (openbox), driven by xdotool. Prints "ok view capture"
and "ok panel capture", or what differs, and exits 1 when anything differs.

    check_view_capture_x11.py TOOL WORK_DIR

The schematic: a view window of 320 x 160 pixels (shown, framed, titled "Capture view" by a
script's outputs at load) whose view three Ruby components share, each answering the points of a
third of it and writing what it hears to a log file:
  C (left)    a press captures the mouse; logs the press, its first captured move and the
              captured release.
  D (middle)  a press captures the mouse and opens a drop list at the press point; logs the press
              and the item picked.
  B (right)   logs its presses and releases.
The view window is moved away from the editor's window. Then:
  1. a press on C, moves over D and B, the release over B: C hears its captured moves and its
     release there, as on a front panel ("c down", "c move", "c up");
  2. a press on D held half a second, its release, a click on the menu's first item; then a click
     on B: the menu reports the pick, and B hears that first click ("b down", "b up").
The same D and B on the front panel of a module M shown in the schematic window (panel): step 2
there, the points found through the headless window's `--select 0`.
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import MOVED, XvfbDisplay, close_box, move_away, wait_for_popup, popups, wait_for_window  # noqa: E402
import wbrun  # noqa: E402

STRING, INT, VIEW, BOOLEAN = 1, 3, 7, 15
RUBY, VIEW_WINDOW = 1110, 1189
TITLE = "Capture view"
# Where the view window goes: beside the editor's window, away from the screen's corner.
VIEW_AT = (1500, 860)


def ruby(label, x, inputs, outputs, code):
    return {"type": RUBY, "label": label, "x": x, "y": 30, "inputs": inputs, "outputs": outputs, "code": code}


def menu_and_clicks(note, middle, right):
    """D, whose press captures the mouse and opens a drop list, on [middle, right) of the view; B,
    which logs its clicks, from right on."""
    d = ruby("D", 90, [{"type": VIEW, "name": "v"}], [],
             note + "def isInMousePoint(v, x, y) x >= %d && x < %d end\n" % (middle, right) +
             "def mouseLDown(v, x, y)\n  note 'd down'\n  captureMouse 'v'\n"
             "  createDropList 'v', 5, [x, y], 'one,two,three'\nend\n"
             "def dropListFinished(id, index, name) note \"d picked #{name}\" end\n"
             "def dropListCanceled(id) note 'd cancelled' end\n")
    b = ruby("B", 120, [{"type": VIEW, "name": "v"}], [],
             note + "def isInMousePoint(v, x, y) x >= %d end\n" % right +
             "def mouseLDown(v, x, y) note 'b down' end\n"
             "def mouseLUp(v, x, y) note 'b up' end\n")
    return d, b


def schematic(log):
    note = "def note(t) File.open(%s, 'a') { |f| f.puts t } end\n" % json.dumps(log)
    setup = ruby("setup", 2, [], [{"type": BOOLEAN, "name": "show"}, {"type": INT, "name": "w"},
                                  {"type": INT, "name": "h"}, {"type": INT, "name": "style"},
                                  {"type": STRING, "name": "title"}],
                 "def init\n  output 'w', 320\n  output 'h', 160\n  output 'style', 1\n  output 'title', '%s'\n"
                 "  output 'show', true\nend\n" % TITLE)
    window = {"type": VIEW_WINDOW, "label": "view", "x": 30, "y": 2}
    c = ruby("C", 60, [{"type": VIEW, "name": "v"}], [],
             note + "def isInMousePoint(v, x, y) x < 13 end\n"
             "def mouseLDown(v, x, y) note 'c down'; @moved = false; captureMouse 'v' end\n"
             "def mouseMoveCaptured(v, x, y) note 'c move' unless @moved; @moved = true end\n"
             "def mouseLUpCaptured(v, x, y) note 'c up' end\n")
    d, b = menu_and_clicks(note, 13, 26)
    links = [{"from": [0, k], "to": [1, k]} for k in range(5)]
    links += [{"from": [1, 0], "to": [k, 0]} for k in (2, 3, 4)]
    return {"type": 1, "label": "capture", "components": [setup, window, c, d, b], "links": links}


def logged(log):
    return open(log).read().split("\n")[:-1] if os.path.exists(log) else []


def wait_logged(log, count, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end and len(logged(log)) < count:
        time.sleep(0.05)
    time.sleep(0.3)  # what else would come
    return logged(log)


def xdotool(env):
    def xdo(*args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env, timeout=60)
    return xdo


def menu_then_click(display, env, wid, on_d, on_b, log):
    """Step 2 in the window WID (client points ON_D and ON_B): the problems."""
    xdo = xdotool(env)
    open(log, "w").close()
    before = popups(display)
    xdo("mousemove", "--window", wid, on_d[0], on_d[1], "mousedown", 1)
    shown = wait_for_popup(display, before)
    time.sleep(0.5)
    xdo("mouseup", 1)
    if not shown:
        raise RuntimeError("the press on D opened no menu; the log is %s" % logged(log))
    _, (mx, my, mw, mh) = shown
    xdo("mousemove", mx + min(20, mw // 2), my + 8)
    time.sleep(0.2)
    xdo("click", 1)
    wait_logged(log, 2)
    xdo("mousemove", "--window", wid, on_b[0], on_b[1])
    time.sleep(0.2)
    xdo("click", 1)
    got = wait_logged(log, 4)
    if got != ["d down", "d picked one", "b down", "b up"]:
        return ["a press on D, its menu's first item, then a click on B: the log is %s, expected "
                "['d down', 'd picked one', 'b down', 'b up']" % got]
    return []


def editing(tool, built, env, steps):
    """STEPS(main window) on `wirebench edit BUILT`, then the window closed: the problems, with what
    the editor said when there are any."""
    edit = subprocess.Popen([tool, "edit", built, "--bare", "--seconds", "600"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, env=env)
    display = env["DISPLAY"]
    problems = []
    main = wait_for_window(display, "Wirebench - " + built, edit)
    try:
        if not main:
            raise RuntimeError("no editor window")
        problems += steps(edit, main)
    except (RuntimeError, subprocess.SubprocessError) as e:
        problems.append(str(e))
    if main and edit.poll() is None:
        close_box(display, main)
    try:
        out, _ = edit.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        edit.kill()
        out, _ = edit.communicate()
    if problems:
        problems.append("the editor said:\n" + out)
    return problems


def check_view(tool, work, env):
    log = os.path.join(work, "capture.log")
    source, built = os.path.join(work, "capture.json"), os.path.join(work, "capture.bin")
    r = wbrun.build(tool, source, built, schematic(log))
    if r.returncode != 0:
        return ["build: " + r.stderr.strip()]
    display, xdo = env["DISPLAY"], xdotool(env)

    def steps(edit, main):
        view = wait_for_window(display, TITLE, edit)
        if not view:
            raise RuntimeError("no view window")
        move_away(display, view, VIEW_AT)
        # A first click on nothing of the view (a press on a window just shown may be lost).
        xdo("mousemove", "--window", view, 300, 150, "click", 1)
        time.sleep(0.5)
        open(log, "w").close()
        # 1. C holds the mouse: its moves and its release over B come to it.
        xdo("mousemove", "--window", view, 40, 80, "mousedown", 1)
        for x in (60, 120, 180, 240, 260):
            xdo("mousemove", "--window", view, x, 80)
            time.sleep(0.05)
        xdo("mouseup", 1)
        problems = []
        got = wait_logged(log, 3)
        if got != ["c down", "c move", "c up"]:
            problems.append("a press on C moved over B and released there: the log is %s, expected "
                            "['c down', 'c move', 'c up']" % got)
        # 2. D's drop list after its capture; then the first click on B.
        return problems + menu_then_click(display, env, view, (160, 80), (260, 80), log)

    return editing(tool, built, env, steps)


# The front panel of module M in the schematic: its view 16 x 12 grid units, one unit into the
# panel, whose content starts two units into M's body.
PANEL = {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}


def check_panel(tool, work, env):
    log = os.path.join(work, "panel.log")
    note = "def note(t) File.open(%s, 'a') { |f| f.puts t } end\n" % json.dumps(log)
    d, b = menu_and_clicks(note, 5, 10)
    inner = {"type": 1, "label": "M", "x": 4, "y": 4, "panelMode": 254, "components": [PANEL, d, b],
             "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [0, 0], "to": [2, 0]}]}
    source, built = os.path.join(work, "panel.json"), os.path.join(work, "panel.bin")
    r = wbrun.build(tool, source, built, {"type": 1, "label": "top", "components": [inner], "links": []})
    if r.returncode != 0:
        return ["build: " + r.stderr.strip()]
    headless = dict(env)
    headless.pop("DISPLAY", None)
    probe = wbrun.call([tool, "edit", built, "--headless", "--bare", "--select", "0", "--seconds", "0.01"],
                       capture_output=True, text=True, env=headless)
    rect = next((line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("selected: ")), None)
    if probe.returncode != 0 or not rect:
        return ["no rectangle printed for M: " + probe.stdout + probe.stderr]
    x, y = (int(float(v)) for v in rect[:2])

    def steps(edit, main):
        move_away(env["DISPLAY"], main, MOVED)
        # A first click on an empty spot (a press on a window just shown may be lost).
        xdotool(env)("mousemove", "--window", main, 900, 600, "click", 1)
        time.sleep(0.5)
        # D at 7 grid units into the panel's view, B at 13, both 3 units down.
        return menu_then_click(env["DISPLAY"], env, main, (x + 9 * 8, y + 5 * 8), (x + 15 * 8, y + 5 * 8), log)

    return editing(tool, built, env, steps)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    with XvfbDisplay(window_manager=True, screen="1920x1200") as display:
        # The editor's settings of the check's own.
        env = dict(os.environ, DISPLAY=display, HOME=os.path.join(work, "home"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_STATE_HOME=os.path.join(work, "state"))
        os.makedirs(env["HOME"], exist_ok=True)
        failed = wbrun.report_case("view capture", check_view(tool, work, env))
        failed |= wbrun.report_case("panel capture", check_panel(tool, work, env))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
