#!/usr/bin/env python3
"""Types into a front panel's text field, picks from its drop list and answers its dialogs with
`wirebench run --step ... --answer ...`, and checks the outputs after each step against values
worked out here from the rules:
- the text field (area 2,2,8,2 grid units, 8 pixels each) opens on a click inside it with all its
  text selected, so typing replaces it; every character fires the text output (input 6 unlinked),
  the editing output fires at the opening and at the close; Escape puts back the text it opened
  with and fires the text once more; a click outside opens nothing;
- the drop list "a,b,<<,c,d,>>,e" has the ids a 0, c 1, d 2, e 3 (b heads the sub-menu) and five
  items; the answer d picks id 2; an empty answer dismisses it (output 3), and showing it takes the
  selection from its unlinked selection input (0) again;
- the message box with buttons 2 answered No gives false; the file dialog's filter "Wave files|wav"
  names the extension wav and the file name filename.wav; the colour dialog's pick "#FF0000" with
  its alpha unlinked gives 0xFFFF0000.
Each answered dialog prints its `? dialog` line. One run for the whole table.
Prints "ok panel controls" or the differences, and exits 1 on any.

    check_panel_controls.py TOOL WORK_DIR
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


def schematic():
    s = wbrun.PanelSchematic()
    add, link, text = s.add, s.link, s.text

    edit = add({"type": 193, "data": [{"str": "old"}]})
    link(0, 0, edit, 0)
    link(text("2,2,8,2"), 0, edit, 1)
    drop = add({"type": 237, "data": [{"i32": 0}]})
    link(0, 0, drop, 0)
    link(text("a,b,<<,c,d,>>,e"), 0, drop, 3)
    box = add({"type": 18})
    link(text("Sure?"), 0, box, 1)
    link(text("2"), 0, box, 4)
    files = add({"type": 103})
    link(text("Wave files|wav"), 0, files, 1)
    colour = add({"type": 171, "data": [{"u8": 0}, {"u8": 0}, {"u8": 0}]})
    outputs = ((edit, 1, "text", None), (edit, 1, "typed", 9), (edit, 2, "editing", 9), (drop, 0, "item", None),
               (drop, 1, "id", None), (drop, 2, "count", None), (drop, 3, "dismissed", 9), (box, 0, "accepted", None),
               (files, 0, "path", None), (files, 1, "picked", 9), (colour, 0, "colour", None))
    for i, (c, out, name, pin) in enumerate(outputs):
        o = {"type": 139, "label": name}
        if pin is not None:
            o["inputs"] = [{"type": pin, "name": ""}]
        link(c, out, add(o, x=40, y=2 + 3 * i), 0)
    # Module inputs that trigger the drop list's show input (4) and the dialogs' open inputs (0).
    for i, (name, c) in enumerate((("show", drop), ("ask", box), ("file", files), ("pick", colour))):
        link(add({"type": 138, "label": name, "outputs": [{"type": 9, "name": ""}]}, x=0, y=30 + 3 * i), 0, c,
             4 if c == drop else 0)
    return s.module("panel controls")


STEPS = ["click:24,20", "type:abc", "key:Return", "click:100,100", "click:79,31", "type:xy", "key:Escape",
         "show!", "ask!", "file!", "pick!", "show!"]
ANSWERS = ["d", "No", "/tmp/x.wav", "#FF0000", ""]
DIALOGS = ['? dialog menu items="a|b<c|d>|e"',
           '? dialog message title="Wirebench" text="Sure?" buttons="Yes|No" icon="none"',
           '? dialog open title="Choose File" filter="Wave files|*.wav|" name="filename.wav" ext="wav" folder=""',
           '? dialog colour colour="#000000"',
           '? dialog menu items="a|b<c|d>|e"']


def expected():
    state = {"text": "old", "item": "a", "id": 0, "count": 5, "accepted": True, "path": "", "colour": 0xFF000000}
    rows = [dict(state)]
    fires = [
        {"editing": 1},                      # click inside: opens
        {"typed": 3},                        # three characters replace the selected text
        {"editing": 1},                      # Return closes
        {},                                  # a click outside opens nothing
        {"editing": 1},                      # the field's last pixel opens it again
        {"typed": 2},
        {"typed": 1, "editing": 1},          # Escape puts back "abc" and closes
        {}, {}, {"picked": 1}, {}, {"dismissed": 1}]
    changes = [{}, {"text": "abc"}, {}, {}, {}, {"text": "xy"}, {"text": "abc"}, {"item": "d", "id": 2},
               {"accepted": False}, {"path": "/tmp/x.wav"}, {"colour": 0xFFFF0000}, {"item": "a", "id": 0}]
    for change, fired in zip(changes, fires):
        state.update(change)
        rows.append(dict(state, **fired))
    return rows


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path = os.path.join(work, "panel_controls.json")
    wbrun.write_json(path, schematic())
    args = [tool, "run", path] + wbrun.flags("--step", STEPS) + wbrun.flags("--answer", ANSWERS)
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("FAIL panel controls: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    lines = r.stdout.strip().splitlines()
    dialogs = [l for l in lines if l.startswith("? dialog")]
    values = [l for l in lines if not l.startswith("?")]
    names = ["text", "typed", "editing", "item", "id", "count", "dismissed", "accepted", "path", "picked", "colour"]
    triggers = {"typed", "editing", "dismissed", "picked"}
    failures = []
    if dialogs != DIALOGS:
        failures.append("dialogs: got %s, expected %s" % (dialogs, DIALOGS))
    rows = expected()
    if len(values) != len(rows) * len(names):
        failures.append("%d lines, expected %d:\n%s" % (len(values), len(rows) * len(names), r.stdout))
    else:
        for k, row in enumerate(rows):
            for j, name in enumerate(names):
                got = values[k * len(names) + j]
                want = {"trigger": row.get(name, 0)} if name in triggers else row[name]
                if got != "%s = %s" % (name, json.dumps(want)):
                    failures.append("after step %d (%s): %s, expected %s = %s" %
                                    (k, STEPS[k - 1] if k else "load", got, name, json.dumps(want)))
    if failures:
        print("FAIL panel controls\n" + "\n".join(failures))
        return 1
    print("ok panel controls")
    return 0


if __name__ == "__main__":
    sys.exit(main())
