#!/usr/bin/env python3
"""The README's "A first plug-in" replayed as far as its steps go without a person: steps 1 to 4
are the module tests/vst3host/readme_gain.json (a module input and output around the DSP code
`out = in * gain`); step 5 runs in one `wirebench edit --headless --panels` as the README says it
(the toolbox searched for `knob` and `front panel`, each first row dragged into the view, the
Knob's Value linked to `gain` and the Front Panel's View to the Knob's, then the panel laid out
by hand: the knob moved 4 units right in the unlocked panel, the module widened by its corner)
and step 6 saves with Ctrl+S. Under an Xvfb this script starts, with openbox managing it, step 5
is done again by mouse and keys (xdotool) in the editor's window moved away from where openbox put
it, and Ctrl+S (Ctrl and S, as a hand presses them) writes the file the editor has open without a
file chooser, the same module as the headless steps; Ctrl+S in step 1's editor on a file that is
not there writes that file; then step 7's export command runs as the README gives it, with the
test host's box (9025) left ticked. Checked:
  - the export prints the test host's log; the host's window there has the front panel's size
    (9 x 5 grid units, 72 x 40 pixels), its levels reach the log, and the window closed as a
    window manager closes it (WM_DELETE_WINDOW) ends the host with "editor closed by the user";
  - `wbvst3host --editor` on the exported bundle: the screenshot shows the knob whole (its dark
    body reaches within 3 pixels of each edge of its 40 x 40 pixels 4 units from the left, as the
    ready control draws it), and the level out follows the knob: 0.5 at first (-24.02 dBFS from
    the -18 dBFS sine), 0.7 after a drag of 2 grid units up (-21.10 dBFS);
  - the knob is the plug-in's host parameter "Knob": `wirebench product list` counts one parameter,
    the test host lists it with its value 0.5, and the drag on the panel reaches the host as an
    edit of that parameter to 0.7.

    check_readme_plugin.py BUILD [SCREENSHOT.png]
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import (XvfbDisplay, close_box, move_away, painted_screen, play_steps, wait_for_window,  # noqa: E402
                          wait_until)

from product_bundle import plain_env, report  # noqa: E402

from PIL import Image  # noqa: E402

S = 8  # pixels per grid unit, in the editor's view and in the product
KNOB = 5 * S  # the knob's panel, in pixels each way
# Step 5 in the editor with the toolbox (view at client (240, 128), the list's first row at
# (100, 120), the search field at (60, 16)): the Knob dropped at view pixels (300, 272) shows its
# View input at (536, 417) and its Value output at (578, 417); the Front Panel dropped below it
# shows its View output at (625, 545); the code component of the fixture has `gain` at (352, 201).
STEP5 = ["click:60,16", "type:knob", "drag:100,120,540,400",
         "click:60,16", "key:Ctrl+A", "type:front panel", "drag:100,120,540,520",
         "drag:578,417,352,201", "drag:625,545,536,417"]
# Then the panel laid out by hand: a double-click on empty space shows `gain` selected in Root at
# (0, 0), its panel at client (8, 8) and its action bar's lock (Toggle Edit Panel) at (363, 193);
# the knob moves 4 units right, and the module's corner square at (306, 180) drags 5 units right,
# which makes the panel 4 units wider (9 x 5 units); a double-click on the module goes back in.
PANEL_EDIT = ["dblclick:900,700", "click:363,193", "click:265,150"] + ["key:Right"] * 4 + [
    "click:363,193", "drag:306,180,346,180", "dblclick:270,170", "key:Ctrl+S"]
PANEL = (9 * S, KNOB)  # the panel laid out, in pixels
KNOB_X = 4 * S  # the knob's left edge on it


def level(gain):
    return "%.2f" % (20 * math.log10(10 ** (-18 / 20) * gain))


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def knob_problems(path):
    """Whether the screenshot is the panel's pixels with the knob's dark body reaching within 3
    pixels of each edge of its 40 x 40 and nothing dark beside it."""
    if not os.path.exists(path):
        return ["no screenshot " + path]
    shot = Image.open(path).convert("RGB")
    if shot.size != PANEL:
        return ["the editor shows %d x %d pixels, not the panel's %d x %d" % (shot.size + PANEL)]
    dark = [(x, y) for y in range(PANEL[1]) for x in range(PANEL[0]) if max(shot.getpixel((x, y))) < 0x60]
    if not dark:
        return ["no knob in " + path]
    xs, ys = [p[0] for p in dark], [p[1] for p in dark]
    extent = (min(xs), min(ys), max(xs), max(ys))
    whole = (KNOB_X, 0, KNOB_X + KNOB - 1, KNOB - 1)
    if any(abs(a - b) > 3 for a, b in zip(extent, whole)):
        return ["the knob's body covers %s of the panel's pixels, not %s" % (extent, whole)]
    return []


def saved_by_keys(edit, display, wid, name, saved):
    """Ctrl+S pressed as a hand presses it (Ctrl and S, no Shift) in the editor's window on NAME:
    the file is written at once, with no file chooser, and the window ends at its close box
    without a question. SAVED() tells when the save shows. Answers the editor's output and what
    went wrong."""
    play_steps(display, wid, ["key:Ctrl+S"])
    chooser = []

    def asked():
        chooser[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Save Schematic"],
                                    capture_output=True, text=True, env=dict(os.environ, DISPLAY=display)).stdout.split()
        return bool(chooser)

    if not wait_until(lambda: saved() or asked(), 60) or not saved():
        names = [subprocess.run(["xdotool", "getwindowname", c], capture_output=True, text=True,
                                env=dict(os.environ, DISPLAY=display)).stdout.strip() for c in chooser]
        edit.kill()
        instead = "; a file chooser came instead: %s" % names if chooser else ""
        return edit.communicate()[0], ["Ctrl+S did not save %s%s" % (name, instead)]
    close_box(display, wid)
    out = edit.communicate(timeout=120)[0]
    if 'saved: %s, title "Wirebench - %s"' % (name, name) not in out:
        return out, ["Ctrl+S: no save of %s told:\n%s" % (name, out)]
    return out, []


def step5_by_mouse(tool, env):
    """Step 5 by mouse and keys (xdotool) in the editor's window where the window manager put it
    and then moved away (the toolbox's drags, the action bar's lock, the knob's keys and the
    module's corner), and step 6's Ctrl+S: it writes the file it edits, the module the headless
    steps saved."""
    edit = subprocess.Popen([tool, "edit", "mouse.hom", "--seconds", "600"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    wid = wait_for_window(env["DISPLAY"], "Wirebench - mouse.hom", edit)
    if not wid:
        return ["step 5 by mouse: no editor window:\n" + edit.communicate()[0]]
    try:
        move_away(env["DISPLAY"], wid)
        if not painted_screen(env["DISPLAY"], wid, empty=(900, 700)):
            raise RuntimeError("the window did not paint")
        before = os.stat("mouse.hom").st_mtime_ns
        play_steps(env["DISPLAY"], wid, STEP5 + PANEL_EDIT[:-1])
        out, problems = saved_by_keys(edit, env["DISPLAY"], wid, "mouse.hom",
                                      lambda: os.stat("mouse.hom").st_mtime_ns != before)
    except (RuntimeError, subprocess.SubprocessError) as e:
        edit.kill()
        return ["step 5 by mouse: %s\n%s" % (e, edit.communicate()[0])]
    if problems:
        return ["step 6 by keys: " + p for p in problems]
    if open("mouse.hom", "rb").read() != open("step5.hom", "rb").read():
        return ["step 5 by mouse under a window manager saved another module than the headless steps"]
    return []


def new_file_by_keys(tool, env):
    """Step 1's `wirebench edit` on a file that is not there, then Ctrl+S by keys: the file is
    written where it was named."""
    edit = subprocess.Popen([tool, "edit", "new.hom", "--seconds", "600"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    wid = wait_for_window(env["DISPLAY"], "Wirebench - new.hom", edit)
    if not wid:
        return ["step 1: no editor window:\n" + edit.communicate()[0]]
    try:
        if not painted_screen(env["DISPLAY"], wid, empty=(900, 700)):
            raise RuntimeError("the window did not paint")
        # A click on empty space, as a hand gives the window the keys.
        play_steps(env["DISPLAY"], wid, ["click:900,700"])
        out, problems = saved_by_keys(edit, env["DISPLAY"], wid, "new.hom", lambda: os.path.exists("new.hom"))
    except (RuntimeError, subprocess.SubprocessError) as e:
        edit.kill()
        return ["step 1: %s\n%s" % (e, edit.communicate()[0])]
    if "new schematic: new.hom" not in out:
        problems.append("no new schematic:\n" + out)
    return ["step 1 and 6 on a new file: " + p for p in problems]


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    shot = sys.argv[2] if len(sys.argv) > 2 else os.path.join(work, "knob.png")
    env = plain_env(os.path.join(work, "home"))
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_STATE_HOME"] = os.path.join(work, "state")
    os.makedirs(env["HOME"])
    tool = build + "/bin/wirebench"
    problems = []
    os.chdir(work)
    subprocess.run([tool, "module", "build", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                          "readme_gain.json"), "gain.hom"], check=True, env=env)
    shutil.copy("gain.hom", "mouse.hom")
    steps = [a for s in STEP5 + PANEL_EDIT for a in ("--step", s)]
    r = subprocess.run([tool, "edit", "gain.hom", "--headless", "--panels", "--save", "step5.hom"] + steps, env=env,
                       capture_output=True, text=True, timeout=300)
    if 'saved: gain.hom, title "Wirebench - gain.hom"' not in r.stdout:
        return report(["step 5 and 6 in the editor:\n" + r.stdout + r.stderr], "")

    vst3 = os.path.join(env["HOME"], ".vst3")
    os.makedirs(vst3)
    bundle = os.path.join(vst3, "My Gain (64).vst3")
    # The whole walk on a desktop with a window manager.
    with XvfbDisplay(window_manager=True) as display:
        env["DISPLAY"] = display
        problems += new_file_by_keys(tool, env)
        problems += step5_by_mouse(tool, env)
        # Step 7 as the README gives it: the test host starts on the plug-in's editor.
        r = subprocess.run([tool, "export", "plugin", "gain.hom", "--answer", "8801=1", "--answer", "9007=0",
                            "--answer", "9008=1", "--answer", "9009=My Gain", "--answer", "9015=" + vst3],
                           env=env, capture_output=True, text=True, timeout=300)
        log = re.search(r"^test host started; its levels go to (.+)$", r.stdout, re.M)
        if not log:
            problems.append("the export names no test host log:\n" + r.stdout + r.stderr)
        else:
            log = log.group(1)
            if not wait_until(lambda: "editor level out: %s dBFS" % level(0.5) in read_text(log), 120):
                problems.append("no level of %s dBFS in the test host's log %s:\n%s" % (level(0.5), log,
                                                                                         read_text(log)))
            if "editor size: %d x %d" % PANEL not in read_text(log):
                problems.append("the test host's window is not the panel's size:\n" + read_text(log))
            found = subprocess.run(["xdotool", "search", "--name", "wbvst3host editor"], capture_output=True,
                                   text=True, env=env).stdout.split()
            if not found:
                problems.append("no test host window")
            else:
                close_box(display, found[0])
                if not wait_until(lambda: "editor closed by the user" in read_text(log), 60):
                    problems.append("the closed window did not end the test host:\n" + read_text(log))

        # The exported plug-in's editor in the test host: the knob whole, its levels as it turns.
        host = subprocess.Popen([build + "/bin/wbvst3host", bundle, "--seconds", "0.1", "--editor", "12",
                                 "--screenshot", shot], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(line.rstrip("\n") for line in host.stdout))
        reader.start()

        def heard(gain, seconds):
            return wait_until(lambda: "editor level out: %s dBFS" % level(gain) in lines[-3:], seconds)

        def view():
            tree = ""
            found = subprocess.run(["xdotool", "search", "--name", "wbvst3host editor"], capture_output=True,
                                   text=True, env=env).stdout.split()
            if found:
                tree = subprocess.run(["xwininfo", "-children", "-id", found[0]], capture_output=True, text=True,
                                      env=env).stdout
            child = re.search(r"^\s+(0x[0-9a-f]+) ", tree, re.M)
            return child.group(1) if child else None

        def xdo(*args):
            subprocess.run(["xdotool"] + [str(a) for a in args], check=True, env=env)

        def drag_up(wid, units):
            # One move at a time, as a hand moves, each seen by the view before the next.
            x, y = KNOB_X + KNOB // 2, KNOB // 2
            xdo("mousemove", "--window", wid, x, y, "mousedown", 1)
            for k in range(1, 9):
                xdo("mousemove", "--window", wid, x, y - units * S * k // 8)
            xdo("mouseup", 1)

        wid = view() if heard(0.5, 30) else None
        if not wid:
            problems.append("no view in the test host, or no level of %s dBFS at first" % level(0.5))
        else:
            # A press on a view that has just shown may be lost on a loaded machine: a drag whose
            # level does not come is given once more (a lost press changes nothing).
            drag_up(wid, 2)
            if not heard(0.7, 3) and not (drag_up(wid, 2) or heard(0.7, 3)):
                problems.append("the knob dragged 2 units up: no level of %s dBFS" % level(0.7))
        try:
            host.wait(timeout=120)
        except subprocess.TimeoutExpired:
            host.kill()
        reader.join()
        if host.returncode != 0:
            problems.append("wbvst3host: status %s" % host.returncode)
        if 'parameter 1048576 "Knob" units "" steps 0 default 0.5 flags automate' not in lines:
            problems.append("the test host lists no host parameter \"Knob\" of 0.5")
        edits = [line for line in lines if line.startswith("host edit 1048576 ")]
        if not edits or edits[-1] != "host edit 1048576 0.7":
            problems.append("the knob turned to 0.7 reached the host as %s" % (edits[-1:] or "no edit"))
        listed = subprocess.run([tool, "product", "list", os.path.join(bundle, "Contents", "x86_64-linux",
                                                                       "My Gain (64).so")],
                                env=env, capture_output=True, text=True).stdout
        if not re.search(r"^  parameters +1$", listed, re.M):
            problems.append("`wirebench product list` does not count the knob's parameter:\n" + listed)
        problems += knob_problems(shot)
        if problems:
            problems.append("wbvst3host said:\n" + "\n".join(lines))
        else:
            print("levels: knob 0.5 %s dBFS, knob 0.7 %s dBFS; screenshot %s" % (level(0.5), level(0.7), shot))
    return report(problems, "RESULT: README plug-in check passed")


if __name__ == "__main__":
    sys.exit(main())
