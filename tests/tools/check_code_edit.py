#!/usr/bin/env python3
"""The code editor of a DSP code component in `wirebench edit --headless`: one module build, one
edit run that saves the module between its steps, and one batch of dumps.

    check_code_edit.py TOOL WORK_DIR

The module holds one DSP code component (grid 4, 4; the view's zoom 8, so its code area starts at
pixel (40, 32) and its rows are 16 pixels high). Step by step:
  s1  a click on the last line, End, " // half" typed, then a click on empty space ends
      editing: the code is the old text with the comment added, and one undo step exists;
  s2  a click into the code, "junk" typed and Escape: the text is s1's again;
  s3  Ctrl+Z in the schematic: the text as built;
  s4  Ctrl+Y: s1's text again;
  s5  a click into the code, the last line's ";" replaced by "*" (a syntax error), a click on
      empty space: the code component keeps the text with its error;
  s6  the same in the Ruby component beside it (grid 40, 4): a comment typed at the end of its
      second line, a click on empty space;
  s7  Ctrl+Z: the script as built;
  s8  in the Ruby editor, Ctrl+End and Return, then its context menu (a right click on the new
      last line, which puts the caret there): Methods, opened by Return on its first entry, six
      entries down ("init") inserts that method's empty definition;
  s9  in the DSP editor, the last line selected (Home, Shift+End), Ctrl+C, End, Return, Ctrl+V:
      the line twice;
  s10 in the DSP editor, Ctrl+G, "1" and Return in the go-to-line dialog, then "// " typed: at
      the start of the first line;
  s11 the Ruby component's add-input button (below its one input, pixel 320, 54) dragged down
      four units: two inputs more; s12 Ctrl+Z: one of them goes again.
Prints "ok code edit" or what differs, and exits 1 when anything differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

CODE = "streamin in;\r\nstreamout out;\r\n// gain\r\nout = in * 0.5;"
EDITED = CODE + " // half"
BROKEN = EDITED.replace("0.5; //", "0.5* //")
LAST_LINE = "click:60,90"  # row 3 of the code area
EMPTY = "click:600,400"
RUBY = "def event(i, v)\r\n  output 0, v * 2\r\nend"
RUBY_EDITED = RUBY.replace("v * 2", "v * 2 # twice")


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    source = os.path.join(work, "code.json")
    built = os.path.join(work, "s0.bin")
    top = {"type": 1, "label": "top", "links": [],
           "components": [{"type": 154, "x": 4, "y": 4, "code": CODE},
                          {"type": 1110, "x": 40, "y": 4, "code": RUBY, "inputs": [{"type": 2, "name": "x"}]}]}
    if not wbrun.build_or_print(tool, source, built, top):
        return 1
    saves = [os.path.join(work, "s%d.bin" % k) for k in range(1, 13)]
    steps = [LAST_LINE, "key:End", "type: // half", EMPTY, "save:" + saves[0],
             LAST_LINE, "type:junk", "key:Escape", "save:" + saves[1],
             "key:Ctrl+Z", "save:" + saves[2],
             "key:Ctrl+Y", "save:" + saves[3],
             LAST_LINE, "key:End"] + ["key:Left"] * 8 + ["key:Backspace", "type:*", EMPTY,
             "save:" + saves[4],
             "click:400,50", "key:End", "type: # twice", EMPTY, "save:" + saves[5],
             "key:Ctrl+Z", "save:" + saves[6],
             "click:400,50", "key:Ctrl+End", "key:Return", "rclick:400,88", "key:Down", "key:Return"]
    steps += ["key:Down"] * 6 + ["key:Return", EMPTY, "save:" + saves[7],
              LAST_LINE, "key:Home", "key:Shift+End", "key:Ctrl+C", "key:End", "key:Return", "key:Ctrl+V", EMPTY,
              "save:" + saves[8],
              LAST_LINE, "key:Ctrl+G", "type:1", "key:Return", "type:// ", EMPTY, "save:" + saves[9],
              "drag:320,54,320,86", "save:" + saves[10], "key:Ctrl+Z", "save:" + saves[11]]
    r = wbrun.edit_or_print(tool, built, steps)
    if r is None:
        return 1
    want = [(EDITED, RUBY), (EDITED, RUBY), (CODE, RUBY), (EDITED, RUBY), (BROKEN, RUBY), (BROKEN, RUBY_EDITED),
            (BROKEN, RUBY), (BROKEN, RUBY + "\r\ndef init\r\n\t\r\nend\r\n"),
            (BROKEN + "\r\n" + BROKEN.split("\r\n")[-1], RUBY + "\r\ndef init\r\n\t\r\nend\r\n"),
            ("// " + BROKEN + "\r\n" + BROKEN.split("\r\n")[-1], RUBY + "\r\ndef init\r\n\t\r\nend\r\n")]
    want += want[-1:] * 2
    inputs = [1] * 10 + [3, 2]
    for k, path in enumerate(saves):
        d = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
        if d.returncode != 0:
            problems.append("dump s%d: %s" % (k + 1, d.stderr.strip()))
            continue
        components = json.loads(d.stdout)["components"]
        codes = tuple(c.get("code") for c in components)
        if codes != want[k]:
            problems.append("s%d: code %r, not %r" % (k + 1, codes, want[k]))
        if len(components[1].get("inputs", [])) != inputs[k]:
            problems.append("s%d: %d Ruby inputs, not %d" % (k + 1, len(components[1].get("inputs", [])), inputs[k]))
    print("\n".join(problems) if problems else "ok code edit")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
