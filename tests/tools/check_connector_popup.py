#!/usr/bin/env python3
"""The connector pop-up in `wirebench edit --headless`: opened by a right press on a module input
component's output, its type chosen, the choice undone, then opened again and left open for the
picture. One `module build`, one `edit` run that saves between its steps, one `module dump`.

    check_connector_popup.py TOOL WORK_DIR

  s0  as built;
  s1  after a right press and release on the connector and a click on the Int button: the dump
      shows the component's output of type Int (3);
  s2  after Ctrl+Z: the very bytes of s0;
  picture: the pop-up opened again at the press point. A module input takes the 40 module
      connector types, so the pop-up has no command column and measures 76 x 441 pixels from the
      press point: a one-pixel border of one colour all round, and one separator line per group
      boundary, at the rows python works out from the type order (three buttons a row, 23 pixels
      apart, a separator 3 pixels below a group's last row of 22-pixel buttons and the next row 4
      pixels below it), each row of one colour across the grid, unlike the row above it.
Prints "ok connector popup" or what differs, and exits 1 when anything differs.
"""
import json
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ALL_IN = 138
INT = 3
ORDER = [20, 51, 21, 0, 9, 15, 2, 3, 1, 52, 0, 23, 24, 33, 29, 0, 39, 45, 44, 0, 5, 46, 25, 0, 6, 47, 31, 0, 28, 48,
         0, 4, 42, 0, 7, 8, 12, 13, 14, 16, 43, 17, 18, 0, 32, 0, 35, 36, 0, 27, 30]


def layout():
    """Each type's button (x, y) inside the border, and the separators' rows, for all 40 types."""
    buttons, separators = {}, []
    column, y, group = 0, 0, False
    left = 3
    remaining = [t for t in ORDER if t]
    for t in ORDER:
        if t:
            buttons[t] = (left + column, y + 3)
            remaining.remove(t)
            if not remaining:
                break
            group = True
            column, y = (0, y + 23) if column == 46 else (column + 23, y)
        elif group:
            h = y + 22 if column > 0 else y - 1
            separators.append(h + 6)
            y, column, group = h + 7, 0, False
    return buttons, separators


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    source = os.path.join(work, "popup.json")
    built = os.path.join(work, "built.bin")
    popup = {"type": 1, "label": "popup", "components": [{"type": ALL_IN, "label": "in", "x": 4, "y": 4}]}
    if not wbrun.build_or_print(tool, source, built, popup):
        return 1
    # Where the output lies, from a first look at the selected component.
    picture = os.path.join(work, "popup.png")
    saves = [os.path.join(work, "s%d.bin" % k) for k in range(3)]
    buttons, separators = layout()
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--save", saves[0]], capture_output=True,
                       text=True)
    lines = [line for line in probe.stdout.splitlines() if line.startswith("connectors: ")]
    if probe.returncode != 0 or not lines:
        print("edit: " + probe.stderr.strip())
        return 1
    px, py = (int(float(v)) for v in lines[0].split()[1].split(","))
    # Inside the pop-up, a button's centre: its place, the border and half its 22 pixels.
    ix, iy = buttons[INT]
    int_at = "%d,%d" % (px + 1 + ix + 11, py + 1 + iy + 11)
    steps = ["save:" + saves[0], "rdown:%d,%d" % (px, py), "rup:%d,%d" % (px, py), "click:" + int_at,
             "save:" + saves[1], "key:Ctrl+Z", "save:" + saves[2], "rdown:%d,%d" % (px, py), "rup:%d,%d" % (px, py)]
    r = wbrun.edit_or_print(tool, built, steps, ["--screenshot", picture])
    if r is None:
        return 1
    blobs = []
    for path in saves:
        with open(path, "rb") as f:
            blobs.append(f.read())
    d = wbrun.call([tool, "module", "dump", saves[1]], capture_output=True, text=True)
    if d.returncode != 0:
        problems.append("dump: " + d.stderr.strip())
    else:
        outputs = json.loads(d.stdout)["components"][0]["outputs"]
        if [o["type"] for o in outputs] != [INT]:
            problems.append("after choosing Int the output types are %s" % [o["type"] for o in outputs])
    if blobs[1] == blobs[0]:
        problems.append("choosing Int changed nothing")
    if blobs[2] != blobs[0]:
        problems.append("Ctrl+Z did not give back the bytes of s0")

    im = Image.open(picture).convert("RGB")
    width, height = 76, 441
    x0, y0, x1, y1 = px, py, px + width - 1, py + height - 1
    border = im.getpixel((x0, y0))
    edge = [(x, y0) for x in range(x0, x1 + 1)] + [(x, y1) for x in range(x0, x1 + 1)] + \
           [(x0, y) for y in range(y0, y1 + 1)] + [(x1, y) for y in range(y0, y1 + 1)]
    off = [p for p in edge if im.getpixel(p) != border]
    if off:
        problems.append("the border is not one colour: %d pixels differ, first at %s" % (len(off), off[0]))
    outside = [im.getpixel((x1 + 1, y)) for y in range(y0 + 2, y1 - 2)]
    if all(p == border for p in outside):
        problems.append("the border colour goes on past x %d: the pop-up is wider than %d" % (x1, width))
    for s in separators:
        y = y0 + 1 + s
        row = {im.getpixel((x, y)) for x in range(x0 + 1, x1)}
        above = im.getpixel((x0 + 5, y - 1))
        if len(row) != 1 or above in row:
            problems.append("no separator line at row %d (%d colours, the row above %s)" % (y, len(row), above))
    return wbrun.report(problems, "connector popup")


if __name__ == "__main__":
    sys.exit(main())
