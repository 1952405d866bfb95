#!/usr/bin/env python3
"""What `wirebench edit` as the application's main window hears from the editor, printed with
--hints: the status bar's two lines (a title and a text) of what the pointer rests on, the window
title with " *" while the module differs from its file, and the "Focus Mode" command of the
action bar. A module "P" at grid (4, 4) with a framed front panel (its regular panel) shows the
Focus Mode button when it is the only selection; the pointer rests on it (its status lines are
the hint string's two lines in resources/strings/editor.txt), clicks it, deletes the module (the
status lines empty, nothing under the pointer any more) and undoes that. One headless edit.
Prints "ok notices" or what differs; exits 1 on failure.

    check_edit_notices.py TOOL WORK_DIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


def hint_string(ident):
    return "\t".join(wbrun.source_fields("resources/strings/editor.txt", ident)[1:]).split("\\n", 1)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob = os.path.join(work, "notices.json"), os.path.join(work, "notices.bin")
    panel = {"type": 1191, "x": 2, "y": 2, "data": [{"f32": 0}, {"f32": 0}, {"f32": 10}, {"f32": 8}, {"u8": 0}, {"u8": 0},
                                                    {"f32": 1}, {"f32": 1}, {"f32": 6}, {"f32": 6}, {"u8": 1}]}
    module = {"type": 1, "label": "P", "x": 4, "y": 4, "panelMode": 254, "components": [panel], "links": []}
    r = wbrun.build(tool, path, blob, {"type": 1, "label": "root", "components": [module], "links": []},
                    run=subprocess.run)
    if r.returncode != 0:
        print("FAIL notices: module build: %s" % r.stderr)
        return 1
    # The action bar's buttons are known once the module is selected: the first run finds them.
    r = subprocess.run([tool, "edit", blob, "--headless", "--select", "0"], capture_output=True, text=True, timeout=120)
    bar = [l.split()[1:] for l in r.stdout.splitlines() if l.startswith("actionbar:")]
    focus = [b.split(":")[1] for b in (bar[0] if bar else []) if b.startswith("13:")]
    if not focus:
        print("FAIL notices: no Focus Mode button in %r" % r.stdout)
        return 1
    steps = ["move:%s" % focus[0], "wait:100", "click:%s" % focus[0], "key:Delete", "key:Ctrl+Z"]
    args = [tool, "edit", blob, "--headless", "--hints", "--select", "0"]
    for s in steps:
        args += ["--step", s]
    r = subprocess.run(args, capture_output=True, text=True, timeout=120)
    got = [l for l in r.stdout.splitlines() if l.split(":")[0] in ("status", "title", "focus mode")]
    title, text = hint_string(10083)
    # The Delete key takes the button from under the resting pointer: the status lines go with it
    # (the undo brings the module back unselected, without its action bar).
    want = ["status: %s | %s" % (title, text), "focus mode: P", "title: Wirebench - %s *" % blob, "status:  | ",
            "title: Wirebench - %s" % blob]
    if r.returncode != 0 or got != want:
        print("FAIL notices: exit %d, printed %r, expected %r %s" % (r.returncode, got, want, r.stderr))
        return 1
    print("ok notices")
    return 0


if __name__ == "__main__":
    sys.exit(main())
