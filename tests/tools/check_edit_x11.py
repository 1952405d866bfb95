#!/usr/bin/env python3
"""The schematic window's gestures from real X11 input: `wirebench edit` on an Xvfb of the
check's own, driven by xdotool (pointer moves, presses and releases, two quick clicks, the wheel
button, keys), saves the same module bytes and shows the same pixels as the headless window fed
the same steps as `--step`s. One headless run, one X11 run; the X11 one on a desktop with a window
manager (openbox), its window moved away from where openbox put it, so that the points the window
computes from the screen (the wheel's) are tested away from the screen's corner.

    check_edit_x11.py TOOL WORK_DIR [CASE...]

The module: three Add components a, b, c and a module m holding one Add (as check_edit_gestures.py
builds it). The gestures: a dragged by (37, 21) pixels; two quick clicks on m (it opens); a click
on its inner Add and Delete; two quick clicks on empty space (back to the top); the wheel turned
away from the user once over (300, 200) (zoom 8 to 10); Escape twice (the second ends the
command, which saves). Prints "ok x11" or what differs, and exits 1 when anything differs.

With CASEs, those cases instead, each on an openbox desktop with the editor's window moved away
from where openbox put it, each printing "ok CASE" or what differs:
  root-view  the README's first plug-in on a file that is not there yet (the editor with its
             panels): a module input goes in by the toolbox's search (Space, "module input",
             Return), then a double-click on an empty spot shows the new top module selected in
             Root. The pointer is then moved over the left part of what the view shows besides its
             grid: the module's input pin (the connector pointer) and the action bar's Delete
             button (its status line) are met there, the whole button inside the view (the
             view's first column shows something else).
  json-save  a copy of tests/tools/fixtures/gain.json in a folder ex/ opened by its name, its
             module input dragged 6 grid units right and down and Ctrl+S pressed: the file is
             still JSON, and `module build` makes of it the module that the headless window saves
             after the same drag (the same `module dump`).
  cut-short  a copy of gain.json built to a blob: its module input dragged, then a rubber band
             on an empty spot whose left button is held while the right button is pressed and
             released, then let go; Ctrl+Z then undoes the drag (the title loses its mark of
             changes), and the blob saved at the close is the one opened, with no step to undo.
  resize     the editor with its panels, its window named for the desktop (WM_CLASS "wirebench",
             "Wirebench" and _NET_WM_PID the process's), resized by `xdotool windowsize` to
             1560 x 940, to 900 x 600, and below its smallest size (300 x 200, which the window
             manager holds at 640 x 398): each time the status bar lies along the window's bottom
             edge from the toolbox to the right edge, the view fills the rest up to the right
             edge, and the view paints its grid in its last column.
  desktop    a copy of gain.json in the editor with its panels, put through what a window manager
             does to a window: maximised and restored by two quick clicks on its title bar, covered
             by another program's window (xmessage) and raised again, minimised and restored; each
             time the panels are laid out for its size as in `resize`, the view's last column shows
             the grid, and the title is the file's. Then the module input dragged away marks the
             title with " *", and Ctrl+Z takes the mark away again.
  save-name  the editor on a new schematic without a file (in a folder of its own): a module
             input goes in by the toolbox's search, and Ctrl+S opens the save dialog (a
             top-level window named for the desktop too), whose file-name field shows its
             selected name and whose folder field shows no selection; "mine.hom" typed and Return
             save the schematic as mine.hom in the working folder.
  names      the editor on a new file whose name is not ASCII ("names-Grüße €.hom"): its main
             window's _NET_WM_NAME is the title in UTF-8 and its WM_NAME reads the same (Latin-1
             or COMPOUND_TEXT), at first and after an edit (the title's " *").
  corner     a copy of tests/tools/fixtures/gain.json (its module at Root's corner), and a
             double-click on an empty spot (Root, the module selected): a pan by the middle button
             to the right and down brings the module's input pin and its action bar's Delete
             button into the view, the whole button inside it.
"""
import json
import os
import shutil
import subprocess
import sys
import threading
import time

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
from xvfb_display import (GRID, MOVED, XvfbDisplay, close_box, desktop_names, move_away, open_edit_window,  # noqa: E402
                          output_of, painted_screen, play_steps, wait_for_window, wait_until, window_origin,
                          window_titles, xdotool_in)
import check_edit_gestures as gestures  # noqa: E402
import wbrun  # noqa: E402


# The colour of the view before the schematic's origin.
OUTSIDE = (0xA8, 0xA8, 0xA8)
# The main window's view (--panels), in its client pixels, and an empty spot of it.
VIEW = (240, 128, 960, 640)
EMPTY = (1000, 700)


class Edit:
    """`wirebench edit` on the display with its output read as it comes: lines() is what it printed
    so far."""

    def __init__(self, tool, args, env, title, cwd=None):
        self.process = subprocess.Popen([tool, "edit"] + args + ["--seconds", "600"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, cwd=cwd)
        self.out = []
        self.reader = threading.Thread(target=lambda: self.out.extend(self.process.stdout))
        self.reader.start()
        self.display = env["DISPLAY"]
        self.wid = wait_for_window(self.display, title, self.process)

    def shown(self, empty=(600, 400)):
        """Moved away from where openbox put it and painted (its grid at the empty point);
        raises RuntimeError when it did not come, move or paint."""
        if not self.wid:
            raise RuntimeError("no editor window")
        move_away(self.display, self.wid)
        if not painted_screen(self.display, self.wid, empty=empty):
            raise RuntimeError("the window did not paint")

    def wait_for(self, text, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if any(text in line for line in self.out):
                return True
            time.sleep(0.05)
        return False

    def run(self, display, steps):
        """STEPS(problems) on the window, a RuntimeError or a failed program ending them as one
        more problem; then the window closed (end). Answers the problems, with what the editor said
        when there are any."""
        problems = []
        try:
            steps(problems)
        except (RuntimeError, subprocess.SubprocessError) as e:
            problems.append(str(e))
        out = self.end(display)
        if problems:
            problems.append("the editor said:\n" + out)
        return problems

    def end(self, display):
        if self.wid and self.process.poll() is None:
            close_box(display, self.wid)
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.reader.join()
        return "".join(self.out)


def view_picture(display, wid):
    """The view's pixels on the screen, as a numpy array (rows, columns, RGB)."""
    import numpy as np
    from PIL import ImageGrab
    left, top = window_origin(display, wid)
    im = ImageGrab.grab(xdisplay=display).convert("RGB")
    return np.asarray(im.crop((left + VIEW[0], top + VIEW[1], left + VIEW[0] + VIEW[2], top + VIEW[1] + VIEW[3])))


def shown_box(display, wid, before, background=GRID):
    """Once the view shows other pixels than BEFORE (view_picture) and two grabs running show the
    same: its pixels that are not its grid (nor another of the BACKGROUND colours), as (left,
    top, right, bottom) in client pixels; None when nothing but background shows or the view did
    not change."""
    import numpy as np
    last, end = None, time.monotonic() + 60
    while True:
        if time.monotonic() > end:
            return None
        view = view_picture(display, wid)
        changed = not np.array_equal(view, before)
        if changed and last is not None and np.array_equal(view, last):
            break
        last = view if changed else None
        time.sleep(0.2)
    grid = np.zeros(view.shape[:2], bool)
    for colour in background:
        grid |= (view == colour).all(axis=2)
    ys, xs = np.nonzero(~grid)
    if not len(xs):
        return None
    return VIEW[0] + int(xs.min()), VIEW[1] + int(ys.min()), VIEW[0] + int(xs.max()), VIEW[1] + int(ys.max())


def hover_lines(edit, xdo, wid, points):
    """What the editor printed while the pointer went over the points in turn (one xdotool run),
    and then rested away from them."""
    before = len(edit.out)
    left, top = window_origin(edit.display, wid)
    words = []
    for x, y in points + [EMPTY]:
        words += ["mousemove", left + x, top + y, "sleep", "0.02"]
    xdo(*(words + ["sleep", "0.3"]))
    return edit.out[before:]


def pin_and_delete_problems(edit, xdo, box):
    """What keeps the top module's input pin or its action bar's Delete button from the user,
    with BOX (shown_box) what the view shows besides its grid: the pointer goes down the view's
    first column, then over the left part of what shows (a long label of an input may lie left of
    the pin), row by row."""
    rows = range(box[1] + 1, box[3], 4)
    first = hover_lines(edit, xdo, edit.wid, [(VIEW[0] + 1, y) for y in rows])
    rest = hover_lines(edit, xdo, edit.wid, [(x, y) for y in rows for x in range(box[0] + 2, box[0] + 90, 4)])
    problems = []
    if not any(line.startswith("hint: 5010 |") for line in rest):
        problems.append("no pin of the module met in the view (what shows: %s)" % (box,))
    if not any(line.startswith("status: Delete |") for line in rest):
        problems.append("no Delete button met in the view (what shows: %s)" % (box,))
    if any(line.startswith("status: Delete |") for line in first):
        problems.append("the Delete button reaches the view's first column: it lies partly left of the view")
    return problems


def case_root_view(tool, work, display, env):
    """README step 5's double-click on a new file: the top module's input pin and Delete button
    show in Root."""
    path = os.path.join(work, "root.hom")
    # --save: the close at the end asks nothing about the edits.
    edit = Edit(tool, [path, "--hints", "--save", os.path.join(work, "root-saved.hom")], env, "Wirebench - " + path)

    def steps(problems):
        edit.shown(EMPTY)
        play_steps(display, edit.wid, ["click:640,400", "key:Space", "type:module input", "key:Return"])
        if not edit.wait_for("title: Wirebench - %s *" % path):
            raise RuntimeError("no module input went in")
        # The pointer away from the module input, so that its hover does not show.
        xdotool_in(env)("mousemove", "--window", edit.wid, EMPTY[0], EMPTY[1])
        time.sleep(0.5)
        before = view_picture(display, edit.wid)
        play_steps(display, edit.wid, ["dblclick:%d,%d" % EMPTY])
        box = shown_box(display, edit.wid, before)
        if not box:
            raise RuntimeError("the double-click on an empty spot changed nothing, or Root shows nothing")
        problems += pin_and_delete_problems(edit, xdotool_in(env), box)

    return edit.run(display, steps)


def case_json_save(tool, work, display, env):
    """Ctrl+S on a JSON file after a move: JSON that builds to the module the headless window saves."""
    folder = os.path.join(work, "ex")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "gain.json")
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), path)
    drag = "drag:24,40,72,72"
    reference = os.path.join(work, "moved.bin")
    plain = dict(env)
    plain.pop("DISPLAY", None)
    r = wbrun.call([tool, "edit", path, "--headless", "--save", reference, "--step", drag], capture_output=True,
                   text=True, env=plain)
    if r.returncode != 0:
        return ["headless: " + r.stdout + r.stderr]
    edit = Edit(tool, [path, "--bare"], env, "Wirebench - " + path)
    problems = []
    try:
        edit.shown()
        play_steps(display, edit.wid, [drag, "key:Ctrl+S"])
        if not edit.wait_for("saved: " + path):
            raise RuntimeError("Ctrl+S saved nothing")
    except (RuntimeError, subprocess.SubprocessError) as e:
        problems.append(str(e))
    out = edit.end(display)
    if problems:
        return problems + ["the editor said:\n" + out]
    with open(path, "rb") as f:
        saved = f.read()
    try:
        tree = json.loads(saved.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        return ["%s is no JSON after Ctrl+S (%s): %r" % (path, e, saved[:16])]
    if tree.get("type") != 1 or len(tree.get("components", [])) != 3:
        problems.append("the saved JSON is no module of three components: %s" % saved[:200])
    built = os.path.join(work, "saved.bin")
    r = wbrun.call([tool, "module", "build", path, built], capture_output=True, text=True)
    if r.returncode != 0:
        return problems + ["module build of the saved file: " + r.stderr]
    dumps = [wbrun.call([tool, "module", "dump", p], capture_output=True, text=True).stdout for p in (built, reference)]
    if dumps[0] != dumps[1] or not dumps[0]:
        problems.append("the saved JSON builds to another module than the headless window saved")
    if tree["components"][0].get("x") != 8:
        problems.append("the module input is at x %s, not moved to 8" % tree["components"][0].get("x"))
    return problems


def desktop_name_problems(display, wid, pid, what):
    """A top-level window that task bars cannot tell apart: no WM_CLASS of the program, or no
    _NET_WM_PID of its process."""
    names, shown_pid = desktop_names(display, wid)
    problems = []
    if names != ("wirebench", "Wirebench"):
        problems.append("%s: WM_CLASS %s, not (wirebench, Wirebench)" % (what, names))
    if shown_pid != pid:
        problems.append("%s: _NET_WM_PID %s, not the process %d" % (what, shown_pid, pid))
    return problems


def child_places(display, wid):
    """The child windows of a window as the server has them: (x, y, width, height) each, in its
    client pixels."""
    import re
    tree = subprocess.run(["xwininfo", "-tree", "-id", str(wid)], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=30).stdout
    return [tuple(int(v) for v in (m[2], m[3], m[0], m[1]))
            for m in re.findall(r"^\s+0x[0-9a-f]+ .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+[+-]", tree, re.M)]


def client_size(display, wid):
    """A window's client size as the server has it; raises when the window is gone."""
    import re
    info = subprocess.run(["xwininfo", "-id", str(wid)], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=30).stdout
    w, h = re.search(r"Width:\s+(\d+)", info), re.search(r"Height:\s+(\d+)", info)
    if not w or not h:
        raise RuntimeError("the window %s is gone" % wid)
    return int(w.group(1)), int(h.group(1))


# The panels' fixed sizes: the toolbox's width, the two strips' and the status bar's heights.
TOOLBOX_W, STRIPS_H, STATUS_H = 240, 128, 30


def layout_problems(display, wid, size):
    """Where the panels lie in a main window of the size: the status bar along its bottom edge,
    the view filling the rest right of the toolbox and below the strips, its grid painted up to
    its last column."""
    import numpy as np
    from PIL import ImageGrab
    w, h = size
    places = child_places(display, wid)
    problems = []
    if (TOOLBOX_W, h - STATUS_H, w - TOOLBOX_W, STATUS_H) not in places:
        problems.append("%d x %d: no status bar along the bottom edge (children %s)" % (w, h, places))
    view = (TOOLBOX_W, STRIPS_H, w - TOOLBOX_W, h - STRIPS_H - STATUS_H)
    if view not in places:
        problems.append("%d x %d: no view up to the right edge and the status bar (children %s)" % (w, h, places))
        return problems
    left, top = window_origin(display, wid)
    column = np.asarray(ImageGrab.grab(xdisplay=display).convert("RGB"))[top + STRIPS_H + 1:top + h - STATUS_H - 1,
                                                                          left + w - 1]
    painted = {tuple(int(v) for v in pixel) for pixel in column} & GRID
    if len(painted) < 2:
        problems.append("%d x %d: the view's last column shows no grid (%s)" % (w, h, sorted(painted)))
    return problems


def case_resize(tool, work, display, env):
    """The main window laid out again at each new size, down to its smallest."""
    path = os.path.join(work, "resize.hom")
    edit = Edit(tool, [path], env, "Wirebench - " + path)

    def steps(problems):
        edit.shown(EMPTY)
        problems += desktop_name_problems(display, edit.wid, edit.process.pid, "the editor's window")
        xdo = xdotool_in(env)
        for asked, wanted in (((1560, 940), (1560, 940)), ((900, 600), (900, 600)), ((300, 200), (640, 398))):
            xdo("windowsize", edit.wid, *asked)
            # The size the window manager gives, then the layout for it, waited for.
            end = time.monotonic() + 60
            while True:
                size = client_size(display, edit.wid)
                found = layout_problems(display, edit.wid, wanted) if size == wanted else \
                    ["asked for %d x %d, the window is %d x %d, not %d x %d" % (asked + size + wanted)]
                if not found or time.monotonic() > end:
                    break
                time.sleep(0.2)
            problems += found

    return edit.run(display, steps)


def case_desktop(tool, work, display, env):
    """The main window maximised, restored, covered and raised, minimised and restored."""
    path = os.path.join(work, "desktop.json")
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), path)
    title = "Wirebench - " + path
    edit = Edit(tool, [path], env, title)

    def steps(problems):
        edit.shown(EMPTY)
        xdo = xdotool_in(env)
        normal = client_size(display, edit.wid)

        def window(*args):
            """xdotool's window commands, which say on standard error what they waited for."""
            r = subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True, text=True, timeout=60)
            if r.returncode != 0:
                raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))

        def settled(what, wanted):
            """The size the window manager gave, then the layout for it and the title, waited for."""
            found = []

            def laid_out():
                size = client_size(display, edit.wid)
                found[:] = layout_problems(display, edit.wid, size) if wanted(size) else [
                    "the window is %d x %d" % size]
                if window_titles(display, edit.wid)[0] != title:
                    found.append("the title is %r" % (window_titles(display, edit.wid)[0],))
                return not found
            wait_until(laid_out, 60, 0.2)
            problems.extend("%s: %s" % (what, p) for p in found)

        def title_bar_twice():
            left, top = window_origin(display, edit.wid)
            xdo("mousemove", left + 300, top - 8, "click", "--repeat", "2", "--delay", "80", "1")

        title_bar_twice()
        settled("maximised", lambda size: size[0] > normal[0] and size[1] > normal[1])
        title_bar_twice()
        settled("restored", lambda size: size == normal)
        left, top = window_origin(display, edit.wid)
        cover = subprocess.Popen(["xmessage", "-geometry", "700x500+%d+%d" % (left + 300, top + 200), "over the editor"],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for_window(display, "xmessage", cover, 60):
                raise RuntimeError("no xmessage window")
            window("windowactivate", "--sync", edit.wid)
            settled("raised over another window", lambda size: size == normal)
        finally:
            cover.kill()
            cover.wait()
        window("windowminimize", "--sync", edit.wid)
        window("windowactivate", "--sync", edit.wid)
        settled("minimised and restored", lambda size: size == normal)
        # Input still edits and undoes: the module input's body dragged, then Ctrl+Z.
        play_steps(display, edit.wid, ["drag:%d,%d,%d,%d" % (VIEW[0] + 36, VIEW[1] + 40, VIEW[0] + 136, VIEW[1] + 190)])
        if not wait_until(lambda: window_titles(display, edit.wid)[0] == title + " *", 30):
            problems.append("after the drag the title is %r" % (window_titles(display, edit.wid)[0],))
        play_steps(display, edit.wid, ["key:Ctrl+Z"])
        if not wait_until(lambda: window_titles(display, edit.wid)[0] == title, 30):
            problems.append("after Ctrl+Z the title is %r" % (window_titles(display, edit.wid)[0],))

    return edit.run(display, steps)


# The save dialog's fields (client pixels), and the colour of a focused field's selection.
FOLDER_FIELD, NAME_FIELD = (72, 10, 470, 32), (82, 272, 470, 294)
SELECTION = (0x33, 0x99, 0xFF)


def case_save_name(tool, work, display, env):
    """Ctrl+S on a new schematic: the typed name goes into the file-name field."""
    import numpy as np
    from PIL import ImageGrab
    folder = os.path.join(work, "fresh")
    os.makedirs(folder, exist_ok=True)
    edit = Edit(tool, ["--hints"], env, "Wirebench - Untitled", cwd=folder)

    def steps(problems):
        edit.shown(EMPTY)
        play_steps(display, edit.wid, ["click:640,400", "key:Space", "type:module input", "key:Return"])
        if not edit.wait_for("title: Wirebench - Untitled *"):
            raise RuntimeError("no module input went in")
        play_steps(display, edit.wid, ["click:%d,%d" % EMPTY, "key:Ctrl+S"])
        dialog = wait_for_window(display, "^Save Schematic$", edit.process, 60)
        if not dialog:
            raise RuntimeError("Ctrl+S opened no save dialog")
        problems += desktop_name_problems(display, dialog, edit.process.pid, "the save dialog")
        left, top = window_origin(display, dialog)
        end = time.monotonic() + 30
        while True:
            im = np.asarray(ImageGrab.grab(xdisplay=display).convert("RGB"))
            marked = [bool((im[top + f[1]:top + f[3], left + f[0]:left + f[2]] == SELECTION).all(axis=2).any())
                      for f in (FOLDER_FIELD, NAME_FIELD)]
            if marked == [False, True] or time.monotonic() > end:
                break
            time.sleep(0.2)
        if marked != [False, True]:
            problems.append("selection shown in the folder field: %s, in the file-name field: %s (wanted no, yes)" %
                            tuple(marked))
        xdo = xdotool_in(env)
        xdo("type", "--delay", 30, "mine.hom")
        xdo("key", "Return")
        saved = os.path.join(folder, "mine.hom")
        if not edit.wait_for("saved: " + saved):
            problems.append("the typed name saved no %s" % saved)

    return edit.run(display, steps)


def case_corner(tool, work, display, env):
    """A module stored at Root's corner: its pin and Delete button reached by a pan."""
    path = os.path.join(work, "corner.json")
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), path)
    edit = Edit(tool, [path, "--hints"], env, "Wirebench - " + path)

    def steps(problems):
        edit.shown(EMPTY)
        xdo = xdotool_in(env)
        # A first click (a press on a window just shown may be lost), then the pointer at rest.
        play_steps(display, edit.wid, ["click:%d,%d" % EMPTY, "wait:0.7"])
        before = view_picture(display, edit.wid)
        play_steps(display, edit.wid, ["dblclick:%d,%d" % EMPTY])
        if not shown_box(display, edit.wid, before):
            raise RuntimeError("the double-click on an empty spot changed nothing, or Root shows nothing")
        before = view_picture(display, edit.wid)
        # The middle button pans: the schematic follows the pointer 48 pixels right and down.
        start = (700, 500)
        xdo("mousemove", "--window", edit.wid, start[0], start[1], "mousedown", 2)
        for k in range(1, 7):
            xdo("mousemove", "--window", edit.wid, start[0] + 8 * k, start[1] + 8 * k)
        xdo("mouseup", 2)
        xdo("mousemove", "--window", edit.wid, EMPTY[0], EMPTY[1])
        # What the view shows before the schematic's origin is its outside colour.
        box = shown_box(display, edit.wid, before, GRID | {OUTSIDE})
        if not box:
            raise RuntimeError("the pan moved nothing, or Root shows nothing")
        problems += pin_and_delete_problems(edit, xdo, box)

    return edit.run(display, steps)


def case_cut_short(tool, work, display, env):
    """A right press and release while the left button holds a rubber band: the left release ends
    the band, and Ctrl+Z undoes the move before it."""
    path, saved = os.path.join(work, "cut.bin"), os.path.join(work, "cut-saved.bin")
    r = wbrun.call([tool, "module", "build", os.path.join(HERE, "fixtures", "gain.json"), path], capture_output=True,
                   text=True)
    if r.returncode != 0:
        return ["module build: " + r.stderr]
    # --hints: the title is printed whenever it changes.
    edit = Edit(tool, [path, "--bare", "--hints", "--save", saved], env, "Wirebench - " + path)
    problems = []
    try:
        edit.shown()
        play_steps(display, edit.wid, ["drag:24,40,72,72"])
        if not edit.wait_for("title: Wirebench - %s *" % path):
            raise RuntimeError("the drag moved nothing")
        play_steps(display, edit.wid, ["down:600,400", "move:640,430", "move:680,460", "rdown:680,460",
                                       "rup:680,460", "up:680,460"])
        before = len(edit.out)
        play_steps(display, edit.wid, ["key:Ctrl+Z"])
        unmarked = "title: Wirebench - %s\n" % path
        end = time.monotonic() + 60
        while unmarked not in edit.out[before:] and time.monotonic() < end:
            time.sleep(0.05)
        if unmarked not in edit.out[before:]:
            raise RuntimeError("Ctrl+Z after the band undid nothing")
    except (RuntimeError, subprocess.SubprocessError) as e:
        problems.append(str(e))
    out = edit.end(display)
    if "saved: %s (0 undo steps)" % saved not in out:
        problems.append("the close saved no module with nothing to undo")
    elif open(saved, "rb").read() != open(path, "rb").read():
        problems.append("the module saved at the close is not the one opened")
    if problems:
        problems.append("the editor said:\n" + out)
    return problems


def title_problems(display, wid, want, what):
    """A top-level window whose title desktops show garbled: _NET_WM_NAME not the title in UTF-8,
    or WM_NAME not the same text once decoded (a STRING where it fits Latin-1, else
    COMPOUND_TEXT)."""
    titles = window_titles(display, wid)
    return [] if titles == (want, want) else ["%s: _NET_WM_NAME and WM_NAME read %s, not %r" % (what, titles, want)]


def case_names(tool, work, display, env):
    """A file name that is not ASCII titles the window as it is, from its first showing and after
    an edit."""
    path = os.path.join(work, "names-Gr\u00fc\u00dfe \u20ac.hom")
    edit = Edit(tool, [path, "--hints", "--save", os.path.join(work, "names-saved.hom")], env, "names-Gr")

    def steps(problems):
        edit.shown(EMPTY)
        problems += title_problems(display, edit.wid, "Wirebench - " + path, "at first")
        play_steps(display, edit.wid, ["click:640,400", "key:Space", "type:module input", "key:Return"])
        if not edit.wait_for("title: Wirebench - %s *" % path):
            raise RuntimeError("no module input went in")
        time.sleep(0.5)
        problems += title_problems(display, edit.wid, "Wirebench - %s *" % path, "after an edit")

    return edit.run(display, steps)


CASES = {"names": case_names, "root-view": case_root_view, "json-save": case_json_save, "cut-short": case_cut_short, "resize": case_resize,
         "desktop": case_desktop, "save-name": case_save_name, "corner": case_corner}


def run_cases(tool, work, names):
    failed = False
    env = dict(os.environ)
    # A screen with room for the resized window.
    with XvfbDisplay(window_manager=True, screen="1920x1200") as display:
        env["DISPLAY"] = display
        # The editor's settings and toolbox of the check's own.
        env["HOME"] = os.path.join(work, "home")
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        env["XDG_STATE_HOME"] = os.path.join(work, "state")
        os.makedirs(env["HOME"], exist_ok=True)
        for name in names:
            failed |= wbrun.report_case(name, CASES[name](tool, work, display, env))
    return 1 if failed else 0


def main():
    tool, work = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        return run_cases(tool, work, sys.argv[3:])
    source = os.path.join(work, "gestures.json")
    with open(source, "w") as f:
        json.dump(gestures.schematic(), f)
    built = os.path.join(work, "gestures.bin")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    # The build and the headless edit: one batch (wbrun).
    wbrun.call([tool, "module", "build", source, built], check=True, capture_output=True, env=env)
    a, m, inner, empty = (48, 48), (336, 172), (96, 96), (600, 500)
    steps = ["drag:%d,%d,%d,%d" % (a + (a[0] + 37, a[1] + 21)), "dblclick:%d,%d" % m, "click:%d,%d" % inner,
             "key:Delete", "dblclick:%d,%d" % empty, "wheel:300,200,1", "key:Escape", "key:Escape"]
    headless, headless_png = os.path.join(work, "headless.bin"), os.path.join(work, "headless.png")
    r = wbrun.call([tool, "edit", built, "--headless", "--save", headless, "--screenshot", headless_png] +
                   sum((["--step", s] for s in steps), []), capture_output=True, text=True, env=env)
    if r.returncode != 0:
        print("headless: " + r.stdout + r.stderr)
        return 1
    x11, x11_png = os.path.join(work, "x11.bin"), os.path.join(work, "x11.png")
    problems = []
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        # Only the second Escape ends the command.
        edit, wid = open_edit_window(tool, built, env, ["--save", x11, "--screenshot", x11_png], moved=MOVED)
        if not wid:
            print("x11: no window: " + edit.communicate()[0])
            return 1
        xdo = xdotool_in(env)
        # The pointer is moved before each press, as the headless steps do.
        xdo("windowfocus", "--sync", wid)
        xdo("mousemove", "--window", wid, a[0], a[1], "mousedown", 1)
        for k in range(1, 11):
            xdo("mousemove", "--window", wid, a[0] + round(37 * k / 10), a[1] + round(21 * k / 10))
        xdo("mouseup", 1)
        xdo("mousemove", "--window", wid, m[0], m[1], "click", "--repeat", 2, "--delay", 60, 1)
        xdo("mousemove", "--window", wid, inner[0], inner[1], "click", 1)
        xdo("key", "Delete")
        xdo("mousemove", "--window", wid, empty[0], empty[1], "click", "--repeat", 2, "--delay", 60, 1)
        xdo("mousemove", "--window", wid, 300, 200, "click", 4)
        xdo("key", "Escape", "key", "Escape")
        out = output_of(edit)
        if edit.returncode != 0 or not os.path.exists(x11):
            problems.append("x11 edit: %s" % out)
    if not problems:
        if open(x11, "rb").read() != open(headless, "rb").read():
            problems.append("the X11 and the headless window saved different bytes")
        a_img, b_img = Image.open(x11_png).convert("RGB"), Image.open(headless_png).convert("RGB")
        box = ImageChops.difference(a_img, b_img).getbbox() if a_img.size == b_img.size else "sizes"
        if box:
            problems.append("the X11 and the headless pictures differ within %s" % (box,))
    print("\n".join(problems) if problems else "ok x11")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
