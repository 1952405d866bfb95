#!/usr/bin/env python3
"""Drops onto the schematic window of `wirebench edit --headless`: one `module build`, one
`toolbox add` that writes a module file, one `edit` run with a table of drops, one `module dump`.

    check_edit_drop.py TOOL WORK_DIR

The drops, each at its own client point (8 pixels a grid unit at zoom 8, scroll 0):
  the module file and a missing one  -> one module at the point (rounded to whole units), "done"
  a missing module file alone        -> nothing, "nothing done", no undo step
  a file of another kind (.tif)      -> nothing
  a text file and a missing one      -> one text box at the point holding the file's text
  a text                             -> one text box holding it
A text box is 70 by 30 grid units: its record starts with the text area's width and height (4
and 2 units less, floats), then the text (a length byte and the characters). The saved module
holds exactly the three new items, and the run leaves one undo step for each.
Prints "ok drops" or what differs, and exits 1 when anything differs.
"""
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ALL_IN = 138


def run(args, env):
    r = wbrun.call(args, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise RuntimeError(" ".join(args[1:3]) + ": " + r.stderr.strip())
    return r.stdout


def main():
    tool, work = sys.argv[1], sys.argv[2]
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_DATA_HOME=os.path.join(work, "home", "data"),
               XDG_CONFIG_HOME=os.path.join(work, "home", ".config"))
    os.makedirs(env["HOME"], exist_ok=True)
    try:
        outer = os.path.join(work, "outer.json")
        with open(outer, "w") as f:
            json.dump({"type": 1, "label": "outer", "components": [
                {"type": 1, "label": "inner", "x": 4, "y": 4,
                 "components": [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}]}]}, f)
        run([tool, "module", "build", outer, os.path.join(work, "outer.bin")], env)
        written = [line for line in run([tool, "toolbox", "add", os.path.join(work, "outer.bin"), "0"], env).splitlines()
                   if line.endswith(".hom")]
        if len(written) != 1:
            print("toolbox add wrote %s" % written)
            return 1
        dropped = os.path.join(work, "dropped.hom")
        shutil.copy(written[0], dropped)
        two = os.path.join(work, "two.json")
        with open(two, "w") as f:
            json.dump({"type": 1, "label": "two", "components": [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}]}, f)
        built = os.path.join(work, "two.bin")
        run([tool, "module", "build", two, built], env)
        missing = os.path.join(work, "missing.hom")
        note = os.path.join(work, "note.txt")
        with open(note, "w") as f:
            f.write("line one\nline two")
        steps = ["drop:100,100,%s|%s" % (dropped, missing), "drop:300,100,%s" % missing,
                 "drop:300,300,%s" % os.path.join(work, "picture.tif"),
                 "drop:100,300,%s|%s" % (note, os.path.join(work, "missing.txt")), "droptext:200,200,some text"]
        saved = os.path.join(work, "saved.bin")
        args = wbrun.edit_command(tool, built, steps)
        out = run(args + ["--save", saved], env)
        answers = [line for line in out.splitlines() if line.startswith("drop: ")]
        expected = ["drop: done", "drop: nothing done", "drop: nothing done", "drop: done", "drop: done"]
        if answers != expected:
            print("the drops answered %s" % answers)
            return 1
        if "(3 undo steps)" not in out:
            print("the undo steps: " + out)
            return 1
        components = json.loads(run([tool, "module", "dump", saved], env))["components"]
        placed = [(c["class"], c["label"], c["x"], c["y"]) for c in components]
        # 100 / 8 = 12.5 grid units, rounded half away from zero.
        if placed != [("CInstAllIn", "a", 4, 4), ("CInstCustom", "inner", 13, 13), ("CInstMultiLineEdit", "", 13, 38),
                      ("CInstMultiLineEdit", "", 25, 25)]:
            print("the module holds %s" % placed)
            return 1
        for c, text in zip(components[2:], (b"line one\nline two", b"some text")):
            data = bytes.fromhex(c.get("data", ""))
            width, height = struct.unpack_from("<ff", data)
            if (width + 4, height + 2) != (70, 30) or data[8] != len(text) or data[9:9 + data[8]] != text:
                print("the text box at %d,%d holds %r" % (c["x"], c["y"], data))
                return 1
    except RuntimeError as e:
        print(e)
        return 1
    print("ok drops")
    return 0


if __name__ == "__main__":
    sys.exit(main())
