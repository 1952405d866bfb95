#!/usr/bin/env python3
"""What a user of `wirebench edit` sees of the window's title and status lines (one batch process
for the table, `--headless --hints`):

    check_edit_desktop.py TOOL WORK_DIR [CASE...]

  delete-nothing  Delete with nothing selected (a click on an empty spot first) is no edit: the
                  title never shows " *", and Escape ends without asking.
  switch, slider  a ready control (the toolbox's Toggle Switch, Horizontal Slider) dropped into a new file and
                  saved (Ctrl+S: the " *" goes); a click on the switch, its handle dragged right,
                  then show " *" again, and Escape asks before closing (No: the file keeps what
                  Ctrl+S wrote); the control changed what Save writes (the module saved at the
                  end with --save differs from the file).
  save-as-twice   a file named relative to the working folder, saved under two new names with
                  Ctrl+Shift+S (the file chooser answering absolute paths): the title names each
                  relative to the folder.
  status          with the main window (--panels), the status lines after Return inserts a
                  component by the toolbox's search, and after Ctrl+Z takes it out again, are what
                  a move of the pointer by one pixel shows there (the key's own decision, not the
                  one before it).
  undo-strips     with the main window (--panels), gain.json's module input dragged away: after
                  Ctrl+Z the navigator and bookmark strips show what they showed before the drag,
                  and after Ctrl+Y again what they showed after it (their thumbnails follow the
                  history's steps, as the view does).
Prints "ok CASE" for each (all, or those named), or "FAILED CASE:" and what differs.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wbrun  # noqa: E402
from check_edit_files import edit, read  # noqa: E402

EMPTY = "click:900,600"
# The main window's view starts at (240, 128).
VIEW_X, VIEW_Y = 240, 128


def titles(out):
    return [line[len("title: "):] for line in out.splitlines() if line.startswith("title: ")]


def statuses(out):
    return [line[len("status: "):] for line in out.splitlines() if line.startswith("status: ")]


def control_file(tool, name):
    """A ready control's module file, as the toolbox lists it beside the program."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "Modules", "Controls", name)


def case_delete_nothing(tool, work):
    path = os.path.join(work, "delete.json")
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), path)
    r = edit(tool, [path], [EMPTY, "key:Delete", "key:Escape"], ["No"])
    problems = []
    marked = [t for t in titles(r.stdout) if t.endswith(" *")]
    if r.returncode != 0 or marked or "? dialog" in r.stdout:
        problems.append("the title %s, %d questions, status %d: %s%s" %
                        (titles(r.stdout), r.stdout.count("? dialog"), r.returncode, r.stdout, r.stderr))
    return problems


# Each control: its file, where it is dropped, and the gesture on it (view pixels).
CONTROLS = {
    "switch": ("Toggle Switch.hom", (400, 300), ["click:404,322"]),
    # The handle held and moved right (the Ruby component hears each move on its timer).
    "slider": ("Horizontal Slider.hom", (400, 300),
               ["down:440,320", "wait:50", "move:455,320", "wait:50", "move:470,320", "wait:50", "up:470,320"]),
}


def case_control(tool, work, name):
    file, (x, y), gesture = CONTROLS[name]
    path, changed = os.path.join(work, name + ".hom"), os.path.join(work, name + "-changed.hom")
    # Saved once with the control in it; then the gesture, and Escape answered No.
    r = edit(tool, [path], ["drop:%d,%d,%s" % (x, y, control_file(tool, file)), "key:Ctrl+S", EMPTY] + gesture +
             ["key:Escape"], ["No"])
    problems = []
    shown = titles(r.stdout)
    want = "Wirebench - %s" % path
    if r.returncode != 0 or not os.path.exists(path):
        return ["the edit: status %d: %s%s" % (r.returncode, r.stdout, r.stderr)]
    saved = shown.index(want) if want in shown else -1
    if saved < 0 or want + " *" not in shown[saved + 1:]:
        problems.append("the title after the save, then the %s: %s" % (name, shown))
    if r.stdout.count("? dialog message") != 1:
        problems.append("%d questions at the close, not 1: %s" % (r.stdout.count("? dialog message"), r.stdout))
    # The same gesture with --save: what Save writes after it differs from the file saved before.
    r = edit(tool, [path, "--save", changed], [EMPTY] + gesture)
    if r.returncode != 0 or not os.path.exists(changed):
        problems.append("the edit with --save: status %d: %s%s" % (r.returncode, r.stdout, r.stderr))
    elif read(changed) == read(path):
        problems.append("the %s changed nothing that Save writes" % name)
    return problems


def case_save_as_twice(tool, work):
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), os.path.join(work, "first.json"))
    second, third = os.path.join(work, "second.json"), os.path.join(work, "third.json")
    r = edit(tool, ["first.json"], ["key:Ctrl+Shift+S", "key:Ctrl+Shift+S"], [second, third], cwd=work)
    problems = []
    for path, shown in ((second, "second.json"), (third, "third.json")):
        if 'saved: %s, title "Wirebench - %s"' % (path, shown) not in r.stdout:
            problems.append("%s not titled %s: %s%s" % (path, shown, r.stdout, r.stderr))
    return problems


def case_status(tool, work):
    def at(x, y):
        return "click:%d,%d" % (VIEW_X + x, VIEW_Y + y)

    def last_status(steps):
        r = edit(tool, [os.path.join(work, "status.hom"), "--panels", "--save", os.path.join(work, "status-out.hom")],
                 steps)
        return statuses(r.stdout)[-1] if r.returncode == 0 and statuses(r.stdout) else "(status %d: %s%s)" % (
            r.returncode, r.stdout, r.stderr)

    rest = (VIEW_X + 700, VIEW_Y + 400)
    moved = "move:%d,%d" % (rest[0] + 1, rest[1])
    knob = [at(700, 400), "key:Space", "key:Ctrl+A", "type:knob", "key:Return"]
    delay = knob + ["key:Space", "key:Ctrl+A", "type:delay", "key:Return"]
    undone = delay + ["key:Ctrl+Z"]
    problems = []
    for name, steps in (("after Return", delay), ("after Ctrl+Z", undone)):
        after, again = last_status(steps), last_status(steps + [moved])
        if after != again:
            problems.append("%s the status lines are %r, where the pointer shows %r" % (name, after, again))
    return problems


def case_undo_strips(tool, work):
    from PIL import Image, ImageChops
    path = os.path.join(work, "strips.json")
    shutil.copy(os.path.join(HERE, "fixtures", "gain.json"), path)
    # The module input's body, then a spot below and right of the module.
    drag = "drag:%d,%d,%d,%d" % (VIEW_X + 36, VIEW_Y + 40, VIEW_X + 136, VIEW_Y + 190)
    shown = {}
    for name, steps in (("opened", []), ("dragged", [drag]), ("undone", [drag, "key:Ctrl+Z"]),
                        ("redone", [drag, "key:Ctrl+Z", "key:Ctrl+Y"])):
        png = os.path.join(work, "strips-%s.png" % name)
        r = edit(tool, [path, "--panels", "--screenshot", png], steps)
        if r.returncode != 0 or not os.path.exists(png):
            return ["%s: status %d: %s%s" % (name, r.returncode, r.stdout, r.stderr)]
        # The two strips, right of the toolbox and above the view.
        shown[name] = Image.open(png).convert("RGB").crop((VIEW_X, 0, VIEW_X + 960, VIEW_Y))
    problems = []
    if not ImageChops.difference(shown["opened"], shown["dragged"]).getbbox():
        problems.append("the drag changed nothing in the strips")
    for name, like in (("undone", "opened"), ("redone", "dragged")):
        box = ImageChops.difference(shown[name], shown[like]).getbbox()
        if box:
            problems.append("the strips %s differ from the strips %s within %s" % (name, like, box))
    return problems


def main():
    tool, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    # The editor's settings and toolbox of the check's own.
    os.environ["HOME"] = os.path.join(work, "home")
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    os.environ["XDG_DATA_HOME"] = os.path.join(work, "data")
    os.environ.pop("DISPLAY", None)
    os.makedirs(os.environ["HOME"], exist_ok=True)
    cases = {"delete-nothing": case_delete_nothing}
    for name in CONTROLS:
        cases[name] = lambda tool, work, name=name: case_control(tool, work, name)
    cases.update({"save-as-twice": case_save_as_twice, "status": case_status, "undo-strips": case_undo_strips})
    failed = False
    for name in sys.argv[3:] or cases:
        failed |= wbrun.report_case(name, cases[name](tool, work))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
