#!/usr/bin/env python3
"""The toolbox list's row pictures stay inside their rows: for each search of the table, the list
of `wirebench edit --headless --panels` is read from its screenshot (PIL), with the user's data
and settings folders in WORK_DIR.

    check_toolbox_pictures.py TOOL WORK_DIR

A row is laid out as the toolbox does it: R pixels high, its last pixel row a line; a row with a
picture shows it in the rectangle 12 pixels from the row's left and 7 below its top, R - 30
pixels high and at most the row's width less 24 wide, and its text line in the last 20 pixels,
3 pixels below the picture. The rows are found down the list's left margin (a run of the row's
background ended by its line). Nothing may paint, in any row, its top 7 pixels, the 3 pixels
between picture and text, or the margins beside the picture; nor the list's background below the
last row, where the search lists no more rows than show. The scroll bar (the last 10 pixels) and the counter badge (top right) are left out.

Each picture may paint one pixel beyond its rectangle (the smoothing of its edges).

Cases (the search typed, the row it finds first):
  dsp       "dsp", DSP Code, whose box is taller than its rectangle without an engine
  knob      "knob", the ready control Knob, a module picture (no label above it)
  code      "code", nine rows, among them the Assembler's box
  text      "text", more rows than show, the multi-line Text box among them
Prints "ok NAME" per case or what differs, and exits 1 when anything differs.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

# (name, search, the rows it lists when they all show in the list, else None)
CASES = [("dsp", "dsp", 1), ("knob", "knob", 1), ("code", "code", 9), ("text", "text", None)]
MARGIN_LEFT = 5       # the column down which rows are found (the experimental marker is 4 wide)
SCROLL_BAR = 10
BADGE = 40            # the counter badge's room at the top right


def rows_of(picture, lx, ly, w, h):
    """(top, height, background) of each whole row from the list's top, and the y after them."""
    rows = []
    y = ly
    x = lx + MARGIN_LEFT
    while y < ly + h:
        background = picture.getpixel((x, y))
        end = y
        while end < ly + h and picture.getpixel((x, end)) == background:
            end += 1
        if end >= ly + h:
            break  # the list's background (or a row cut by the list's bottom)
        rows.append((y, end - y + 1, background))
        y = end + 1
    return rows, y


def check(picture, rect, count):
    """What paints outside the rows' pictures and texts, as texts."""
    lx, ly, w, h = rect
    problems = []
    rows, after = rows_of(picture, lx, ly, w, h)
    if not rows or (count is not None and len(rows) != count):
        return ["%d rows in the list, expected %s" % (len(rows), count)]

    def painted(name, x0, y0, x1, y1, colour):
        for y in range(max(y0, ly), min(y1, ly + h)):
            for x in range(x0, x1):
                if picture.getpixel((x, y)) != colour:
                    problems.append("%s painted at (%d, %d): %s" % (name, x - lx, y - ly, picture.getpixel((x, y))))
                    return

    for i, (top, height, background) in enumerate(rows):
        name = "row %d (%d pixels high at %d)" % (i, height, top - ly)
        right = lx + w - SCROLL_BAR
        painted(name + ", top", lx, top, right - (BADGE if i == 0 else 0), top + 6, background)
        if height <= 21:
            continue  # no picture
        ih = height - 30
        painted(name + ", below the picture", lx, top + 8 + ih, right, top + ih + 10, background)
        painted(name + ", left of the picture", lx, top + 7, lx + 11, top + 7 + ih, background)
        painted(name + ", right of the picture", right - 1, top + 7, right, top + 7 + ih, background)
    if count is not None and after < ly + h:
        list_background = picture.getpixel((lx + MARGIN_LEFT, ly + h - 2))
        painted("the list below the rows", lx, after, lx + w - SCROLL_BAR, ly + h, list_background)
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    from PIL import Image
    failed = False
    for name, search, count in CASES:
        shot = os.path.join(work, name + ".png")
        steps = ["--step", "key:Space"]
        for letter in search:
            steps += ["--step", "key:" + letter.upper()]
        r = wbrun.call([tool, "edit", "--headless", "--panels"] + steps + ["--screenshot", shot],
                       capture_output=True, text=True, env=env)
        rect = None
        for line in r.stdout.splitlines():
            words = line.split()
            if len(words) == 6 and words[:2] == ["panel", "list"]:
                rect = tuple(int(v) for v in words[2:])
        if r.returncode != 0 or rect is None:
            print("%s: status %d, list %s: %s" % (name, r.returncode, rect, r.stderr))
            failed = True
            continue
        problems = check(Image.open(shot).convert("RGB"), rect, count)
        for p in problems:
            print("%s: %s" % (name, p))
        failed = failed or bool(problems)
        if not problems:
            print("ok " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
