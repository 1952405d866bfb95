#!/usr/bin/env python3
"""`wirebench edit` as a user meets it: a new schematic, Ctrl+S and Ctrl+Shift+S, and a window with
unsaved edits closed every way, with nothing lost (one batch process for the headless table).

    check_edit_files.py TOOL WORK_DIR

The edit of each case is a text that another program drops into the view (`droptext:`), which
the window turns into a text component, so that python reads it back from the saved file with
`module dump`. The cases:
  new        `edit NEW.hom` on a path that is not there opens an empty schematic titled with its
             name; the drop puts " *" on the title, Ctrl+S writes NEW.hom with the text and the
             " *" goes;
  untitled   `edit` without a file: Ctrl+S asks for a name through the file chooser and writes
             there, and the title becomes the name;
  save-as    Ctrl+Shift+S writes under the name the file chooser gives and leaves the file opened
             as it was; the title names the new file in the form the first was named in (a name
             relative to the working folder stays relative, an absolute one absolute);
  close      Escape with unsaved edits asks "Save the changes to NAME before closing?": Yes
             saves and ends, No ends with the file as it was, Cancel keeps the window (a second
             Escape asks again), and the end of --seconds asks the same; Escape without edits
             ends without a question, and so it does after Space, letters and Return in the
             bare view, which shows no toolbox and inserts nothing from it;
  failed     a save that cannot be written (the file size limit of the process below the size
             of the schematic; and, when not run by root, a folder without write permission)
             says why in a message box, leaves the earlier file's bytes as they were and no
             temporary file beside it, keeps the " *" and the window asks before closing.
  x11        on an Xvfb of its own, with the editor's default layout (toolbox, navigator, bookmarks
             and status bar): a band round the text, Delete and Escape ask (Cancel), then the main window's
             close box asks again (Yes): the file holds what the same steps save headless.
Prints "ok edit files" and "ok edit files x11", or what differs.
"""
import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wbrun  # noqa: E402

DROP = "droptext:200,150,hello"
EMPTY = "click:900,600"  # empty space: the dropped text is no longer selected


def texts(tool, path):
    """The labels or texts of the components of a module file, by class."""
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    return [c.get("class") for c in json.loads(r.stdout).get("components", [])]


def edit(tool, args, steps, answers=(), **kwargs):
    command = [tool, "edit"] + args + ["--headless", "--hints"]
    for a in answers:
        command += ["--answer", a]
    for s in steps:
        command += ["--step", s]
    return wbrun.call(command, capture_output=True, text=True, **kwargs)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    os.chdir(work)

    # new
    new = os.path.join(work, "new.hom")
    r = edit(tool, [new], [DROP, "key:Ctrl+S"])
    want_title = "Wirebench - " + new
    if r.returncode != 0 or "new schematic: " + new not in r.stdout:
        problems.append("new: status %d, %s%s" % (r.returncode, r.stdout, r.stderr))
    if "title: %s *" % want_title not in r.stdout or 'saved: %s, title "%s"' % (new, want_title) not in r.stdout:
        problems.append("new: the title did not show the edit and lose the mark at the save: %s" % r.stdout)
    made = texts(tool, new) if os.path.exists(new) else None
    if not made or len(made) != 1:
        problems.append("new: saved %s" % made)
    dropped = made[0] if made else None

    # untitled
    named = os.path.join(work, "named.hom")
    r = edit(tool, [], [DROP, "key:Ctrl+S"], [named])
    if "? dialog save" not in r.stdout or texts(tool, named) != [dropped] or \
            'saved: %s, title "Wirebench - %s"' % (named, named) not in r.stdout:
        problems.append("untitled: %s%s" % (r.stdout, r.stderr))

    # save-as
    opened, other = os.path.join(work, "opened.hom"), os.path.join(work, "other.hom")
    shutil.copy(new, opened)
    before = read(opened)
    r = edit(tool, [opened], [DROP, "key:Ctrl+Shift+S"], [other])
    if read(opened) != before or texts(tool, other) != [dropped, dropped] or \
            'title "Wirebench - %s"' % other not in r.stdout:
        problems.append("save-as: %s%s" % (r.stdout, r.stderr))
    r = edit(tool, ["opened.hom"], [DROP, "key:Ctrl+Shift+S"], [os.path.join(work, "again.hom")])
    if 'title "Wirebench - again.hom"' not in r.stdout:
        problems.append("save-as from a relative name: %s%s" % (r.stdout, r.stderr))

    # close: (answers, steps, options) -> (texts in the file, questions asked, "close: cancelled" lines)
    cases = [
        ("yes", ["Yes"], [DROP, EMPTY, "key:Escape"], [], [dropped, dropped], 1, 0),
        ("no", ["No"], [DROP, EMPTY, "key:Escape"], [], [dropped], 1, 0),
        ("cancel", ["Cancel", "No"], [DROP, EMPTY, "key:Escape", "key:Escape"], [], [dropped], 2, 1),
        ("seconds", ["Yes"], [DROP], ["--seconds", "0.5"], [dropped, dropped], 1, 0),
        ("unedited", ["Yes"], ["key:Escape"], [], [dropped], 0, 0),
        # The bare view shows no toolbox: Space and typing there insert nothing.
        ("bare-keys", ["Yes"], ["key:Space", "key:M", "key:U", "key:L", "type:mul", "key:Return", "key:Escape"], [],
         [dropped], 0, 0),
    ]
    for name, answers, steps, options, want, asked, cancelled in cases:
        path = os.path.join(work, "close-%s.hom" % name)
        shutil.copy(new, path)
        r = edit(tool, [path] + options, steps, answers)
        questions = r.stdout.count("? dialog message")
        got = texts(tool, path)
        if r.returncode != 0 or got != want or questions != asked or r.stdout.count("close: cancelled") != cancelled:
            problems.append("close %s: saved %s, %d questions, status %d: %s%s" %
                            (name, got, questions, r.returncode, r.stdout, r.stderr))
        if asked and "Save the changes to close-%s.hom before closing?" % name not in r.stdout:
            problems.append("close %s: the question: %s" % (name, r.stdout))

    # failed
    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16, 16))

    ways = [("limit", limited, None)]
    if os.geteuid() != 0:
        ways.append(("folder", None, 0o555))
    for name, preexec, mode in ways:
        folder = os.path.join(work, "failed-" + name)
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "kept.hom")
        shutil.copy(new, path)
        before = read(path)
        if mode is not None:
            os.chmod(folder, mode)
        try:
            r = edit(tool, [path], [DROP, "key:Ctrl+S", EMPTY, "key:Escape"], ["OK", "No"], preexec_fn=preexec)
        finally:
            os.chmod(folder, 0o755)
        left = sorted(os.listdir(folder))
        if read(path) != before or left != ["kept.hom"]:
            problems.append("failed %s: the file changed or something is left beside it: %s" % (name, left))
        if "could not be saved" not in r.stdout or "cannot save" not in r.stderr or "saved: " + path in r.stdout:
            problems.append("failed %s: %s%s" % (name, r.stdout, r.stderr))
        if r.stdout.count("? dialog message") != 2:
            problems.append("failed %s: not asked before closing: %s" % (name, r.stdout))

    for p in problems:
        print(p)
    if not problems:
        print("ok edit files")
    x11 = x11_case(tool, work, new)
    for p in x11:
        print(p)
    if not x11:
        print("ok edit files x11")
    return 1 if problems or x11 else 0


def x11_case(tool, work, source):
    """The editor's default layout on a display: a band round the text, Delete and Escape ask about
    the edit (Cancel keeps the window), then the main window's close box asks again (Yes saves):
    the file then holds what the same steps save headless with the panels."""
    sys.path.insert(0, os.path.join(HERE, "..", "support"))
    from xvfb_display import XvfbDisplay, close_box, wait_for_window
    problems = []
    probe = wbrun.call([tool, "edit", source, "--headless", "--select", "0"], capture_output=True, text=True)
    selected = [line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("selected:")]
    if not selected:
        return ["x11: no component to click: " + probe.stdout + probe.stderr]
    x, y, w, h = (float(v) for v in selected[0])
    headless = os.path.join(work, "x11-headless.hom")
    shutil.copy(source, headless)
    r = wbrun.call([tool, "edit", headless, "--headless", "--panels", "--answer", "Yes"], capture_output=True, text=True)
    view = [line.split()[2:4] for line in r.stdout.splitlines() if line.startswith("panel view ")]
    if not view:
        return ["x11: no view panel: " + r.stdout + r.stderr]
    # A band drawn round the text selects it (a click on a text edits it in place).
    ox, oy = int(view[0][0]), int(view[0][1])
    band = (ox + int(x) - 12, oy + int(y) - 12, ox + int(x + w) + 12, oy + int(y + h) + 12)
    r = edit(tool, [headless, "--panels"], ["drag:%d,%d,%d,%d" % band, "key:Delete", "key:Escape"], ["Yes"])
    if texts(tool, headless) != []:
        problems.append("x11: the steps headless saved %s: %s%s" % (texts(tool, headless), r.stdout, r.stderr))
    shown = os.path.join(work, "x11.hom")
    shutil.copy(source, shown)
    with XvfbDisplay() as display:
        env = dict(os.environ, DISPLAY=display)
        editor = subprocess.Popen([tool, "edit", shown, "--seconds", "600", "--answer", "Cancel", "--answer", "Yes"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        wid = wait_for_window(display, "Wirebench - " + shown, editor)
        lines = []
        def read_lines():
            for line in editor.stdout:
                lines.append(line)
        reader = threading.Thread(target=read_lines, daemon=True)
        reader.start()
        if not wid:
            editor.kill()
        else:
            def xdo(*a):
                subprocess.run(["xdotool"] + [str(v) for v in a], check=True, env=env)
            xdo("windowfocus", "--sync", wid)
            xdo("mousemove", "--window", wid, band[0], band[1], "mousedown", 1)
            for k in range(1, 11):
                xdo("mousemove", "--window", wid, band[0] + (band[2] - band[0]) * k // 10,
                    band[1] + (band[3] - band[1]) * k // 10)
            xdo("mouseup", 1)
            xdo("key", "Delete", "key", "Escape")
            # The question was answered (Cancel) once "close: cancelled" is printed; then the close
            # box. A bound far beyond a loaded machine's delays.
            for _ in range(600):
                if any(line.startswith("close: cancelled") for line in lines):
                    break
                time.sleep(0.1)
            close_box(display, wid)
        reader.join(timeout=120)
        if reader.is_alive():
            editor.kill()
            reader.join()
        editor.wait()
        out = "".join(lines)
    if not wid or editor.returncode != 0:
        problems.append("x11: status %s: %s" % (editor.returncode, out))
    elif read(shown) != read(headless):
        problems.append("x11: the display saved %s, headless %s: %s" % (texts(tool, shown), texts(tool, headless), out))
    return problems


if __name__ == "__main__":
    sys.exit(main())
