#!/usr/bin/env python3
"""A drag on the colour component's alpha slider in `wirebench edit --headless`, undone and redone
from the keyboard, checked on the saved module blobs.

    check_edit_alpha_undo.py TOOL WORK_DIR

One colour component of a known colour (alpha 200, red 0x12, green 0x34, blue 0x56) inside one
module: `module build` without data, `module dump` for the component's record, `module build` again
with that record ending in the known colour, then one `edit` run that saves between its steps:
  s0  as built;
  s1  after a left drag on the slider two grid units to the left: the colour's four bytes (alpha,
      red, green, blue) hold alpha 200 - 2 x 40 = 120 and the same red, green and blue, and no other
      byte of the blob differs;
  s2  after Ctrl+Z: the very bytes of s0 (the drag was one undo step);
  s3  after Ctrl+Y: the very bytes of s1.
The slider point comes from the zoom and scroll the edit run prints first. Prints "ok alpha undo"
or what differs, and exits 1 when anything differs.
"""
import json
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

COLOR = 403
COLOUR = (200, 0x12, 0x34, 0x56)
X, Y = 6, 5


def module(data=None):
    component = {"type": COLOR, "label": "c", "x": X, "y": Y}
    if data is not None:
        component["data"] = data
    return {"type": 1, "label": "colours", "components": [component], "links": []}


def run(args):
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (args[1], (r.stderr or r.stdout).strip()))
    return r.stdout


def build(tool, work, name, source):
    path = os.path.join(work, name)
    with open(path + ".json", "w") as f:
        json.dump(source, f)
    run([tool, "module", "build", path + ".json", path])
    return path


def main():
    tool, work = sys.argv[1], sys.argv[2]
    try:
        plain = build(tool, work, "plain.bin", module())
        record = bytes.fromhex(json.loads(run([tool, "module", "dump", plain]))["components"][0]["data"])
        built = build(tool, work, "s0_built.bin", module((record[:-4] + struct.pack("4B", *COLOUR)).hex()))
        # The view's zoom and scroll come first; the steps run after, so they are read from a
        # first run that only opens the module.
        view = re.search(r"view: zoom ([\d.]+), scroll ([-\d.]+) ([-\d.]+)", run([tool, "edit", built, "--headless"]))
        z, sx, sy = (float(v) for v in view.groups())
        # The slider lies 4.5 to 5.75 grid units below the component's top and 0.375 to 4.625 right
        # of its left side.
        ax, ay = (X + 3.0) * z - sx, (Y + 5.0) * z - sy
        saves = [os.path.join(work, "s%d.bin" % k) for k in range(4)]
        drag = "drag:%g,%g,%g,%g" % (ax, ay, ax - 2 * z, ay)
        steps = ["save:" + saves[0], drag, "save:" + saves[1], "key:Ctrl+Z", "save:" + saves[2], "key:Ctrl+Y"]
        args = wbrun.edit_command(tool, built, steps)
        run(args + ["--save", saves[3]])
    except (RuntimeError, AttributeError, KeyError, IndexError, ValueError) as e:
        print(e)
        return 1
    blobs = []
    for path in saves:
        with open(path, "rb") as f:
            blobs.append(f.read())
    problems = []
    start = blobs[0].find(struct.pack("4B", *COLOUR))
    if start < 0 or blobs[0].find(struct.pack("4B", *COLOUR), start + 1) >= 0:
        problems.append("the built blob does not hold the colour's bytes exactly once")
    else:
        dragged = struct.unpack_from("4B", blobs[1], start) if len(blobs[1]) == len(blobs[0]) else None
        if dragged != (COLOUR[0] - 80,) + COLOUR[1:]:
            problems.append("after the drag the colour is %s" % (dragged,))
        elif blobs[1][:start] + blobs[1][start + 1:] != blobs[0][:start] + blobs[0][start + 1:]:
            problems.append("the drag changed more than the alpha")
    if blobs[2] != blobs[0]:
        problems.append("Ctrl+Z did not give back the built bytes")
    if blobs[3] != blobs[1]:
        problems.append("Ctrl+Y did not give the bytes of the drag")
    return wbrun.report(problems, "alpha undo")


if __name__ == "__main__":
    sys.exit(main())
