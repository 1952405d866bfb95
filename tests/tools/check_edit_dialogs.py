#!/usr/bin/env python3
"""The dialog components answered in `wirebench edit --headless --answer ...`: one `module build`,
one `edit` run, one `module dump` of what it saved.

    check_edit_dialogs.py TOOL WORK_DIR

Four trigger buttons (at (2, y), their button 1..3 x 2..4 units from the corner, 8 pixels a unit)
open a message box ("Sure?", buttons 2: Yes and No), a file dialog (filter "Wave files|wav"), a
folder dialog and a colour dialog; the first three send what they give to value boxes. The
answers, in order: No, a path, a folder, #102030, and an empty answer for the file dialog opened
a second time. So the Boolean box (True before) becomes false, the String boxes hold the path and
the folder (the cancelled dialog changes nothing) and the colour dialog saves 10 20 30. Each
dialog prints its `? dialog` line first.
Prints "ok edit dialogs" or what differs; exits 1 when anything differs.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

BUTTON, MSG_BOX, FILE_DIALOG, FOLDER_DIALOG, COLOUR_DIALOG, STRING_BOX, BOOL_BOX = 17, 18, 103, 1193, 171, 88, 406


def text(label, value, x, y):
    return {"type": STRING_BOX, "label": label, "x": x, "y": y, "data": [{"f32": 10}, {"hex": "0000"}, {"str": value}]}


def schematic():
    comps = [
        {"type": BUTTON, "x": 2, "y": 2}, {"type": MSG_BOX, "x": 8, "y": 2},
        {"type": BOOL_BOX, "label": "yes", "x": 20, "y": 2, "data": [{"f32": 6}, {"hex": "0000"}, {"u8": 1}]},
        {"type": BUTTON, "x": 2, "y": 10}, {"type": FILE_DIALOG, "x": 8, "y": 10}, text("file", "", 20, 10),
        {"type": BUTTON, "x": 2, "y": 18}, {"type": FOLDER_DIALOG, "x": 8, "y": 18}, text("folder", "", 20, 18),
        {"type": BUTTON, "x": 2, "y": 26}, {"type": COLOUR_DIALOG, "x": 8, "y": 26, "label": "colour"},
        text("", "Sure?", 0, 34), text("", "2", 0, 38), text("", "Wave files|wav", 0, 42),
    ]
    links = [((0, 0), (1, 0)), ((1, 0), (2, 0)), ((3, 0), (4, 0)), ((4, 0), (5, 0)), ((6, 0), (7, 0)),
             ((7, 0), (8, 0)), ((9, 0), (10, 0)), ((11, 0), (1, 1)), ((12, 0), (1, 4)), ((13, 0), (4, 1))]
    return {"type": 1, "label": "dialogs", "components": comps,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}


def button_point(y):
    """The client point of the trigger button at (2, y)."""
    return 3 * 8, (y + 3) * 8


def click(y):
    return "click:%d,%d" % button_point(y)


STEPS = [click(2), click(10), click(18), click(26), click(10)]
ANSWERS = ["No", "/tmp/a.wav", "/tmp/folder", "#102030", ""]
DIALOGS = ['? dialog message title="Wirebench" text="Sure?" buttons="Yes|No" icon="none"',
           '? dialog open title="Choose File" filter="Wave files|*.wav|" name="filename.wav" ext="wav" folder=""',
           '? dialog folder title="Choose Folder" folder=""',
           '? dialog colour colour="#000000"',
           '? dialog open title="Choose File" filter="Wave files|*.wav|" name="filename.wav" ext="wav" folder=""']


def saved_answers(dump):
    """What the saved module's components keep of the answers, read from the JSON that
    `wirebench module dump` printed: the box's choice, the file and folder paths, the colour."""
    got = {}
    for c in json.loads(dump)["components"]:
        data = bytes.fromhex(c.get("data") or "")
        if c.get("label") == "yes":
            got["yes"] = struct.unpack("<fBB?", data)[3]
        elif c.get("label") in ("file", "folder"):
            got[c["label"]] = data[7:7 + data[6]].decode()
        elif c.get("label") == "colour":
            got["colour"] = data.hex()
    return got


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built, saved = (os.path.join(work, n) for n in ("dialogs.json", "dialogs.bin", "answered.bin"))
    if not wbrun.build_or_print(tool, source, built, schematic()):
        return 1
    r = wbrun.edit_or_print(tool, built, STEPS, wbrun.flags("--answer", ANSWERS) + ["--save", saved])
    if r is None:
        return 1
    failures = []
    dialogs = [l for l in r.stdout.splitlines() if l.startswith("? dialog")]
    if dialogs != DIALOGS:
        failures.append("dialogs: %s, expected %s" % (dialogs, DIALOGS))
    d = wbrun.call([tool, "module", "dump", saved], capture_output=True, text=True)
    if d.returncode != 0:
        print("dump: " + d.stderr.strip())
        return 1
    got = saved_answers(d.stdout)
    expected = {"yes": False, "file": "/tmp/a.wav", "folder": "/tmp/folder", "colour": "102030"}
    if got != expected:
        failures.append("saved %s, expected %s" % (got, expected))
    if failures:
        print("FAIL edit dialogs\n" + "\n".join(failures))
        return 1
    print("ok edit dialogs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
