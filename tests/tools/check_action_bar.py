#!/usr/bin/env python3
"""The action bar under a selected item in the headless `wirebench edit` window, against the bar's
outline that python draws on its own with PIL from the printed item rectangle and zoom. Prints
"ok CASE" per case, or what differs, and exits 1 when any case fails.

    check_action_bar.py TOOL WORK_DIR FIXTURES_DIR

For each case: the bar's fill colour covers the outline python draws (shrunk by 3 pixels so that
the antialiased border does not count), but for the squares in which the buttons draw their
icons; and a band of pixels around the outline (4 to 8 pixels out, below the bar's top edge)
holds none of it. The outline: under an area at least as wide as the bar less one zoom unit, a top
edge ending in one quarter round of radius H (the bar's height) down to the bottom edge; under a
narrower area, rounded corners of radius z on the right; always a rounded bottom-left corner.
"""
import math
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

PANEL = (0xE8, 0xF0, 0xF8)


def run(args):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)


def arc(cx, cy, r, start, end, steps=24):
    return [(cx + r * math.cos(math.radians(start + (end - start) * k / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * k / steps))) for k in range(steps + 1)]


def bar_outline(ax, ay, aw, ah, z, n):
    w, h = 2 * z * n + 2.5 * z, 2 * z + 2
    top = ay + ah
    bottom, right = top + h, ax + w - z
    points = [(ax, top)]
    if aw >= w - z:
        points.append((right, top))
        points += arc(right - h, top, h, 0, 90)
        if n > 1 and ax <= right - 2 * h:
            points.append((ax + 2 * z, bottom))
    else:
        points.append((right - 2 * z, top))
        points += arc(right - 2 * z, top + z, z, 270, 360)
        points += arc(right - 2 * z, bottom - z, z, 0, 90)
        if n > 1:
            points.append((ax + 2 * z, bottom))
    points += arc(ax + z, bottom - z, z, 90, 180)
    return points, top


def check(tool, work, fixtures, name, item, buttons):
    shot = os.path.join(work, "bar-%s-%d.png" % (name, item))
    r = run([tool, "edit", os.path.join(fixtures, name), "--headless", "--fit", "--scale", "2", "--select", str(item),
             "--seconds", "0.2", "--screenshot", shot])
    if r.returncode:
        return ["edit: " + r.stdout + r.stderr]
    lines = r.stdout.splitlines()
    view = next(line for line in lines if line.startswith("view: "))
    zoom = float(view.replace(",", "").split()[2])
    selected = next((line for line in lines if line.startswith("selected: ")), None)
    if not selected:
        return ["no selected item printed: " + r.stdout]
    ax, ay, aw, ah = (float(v) for v in selected.split()[1:])
    bar = next((line for line in lines if line.startswith("actionbar:")), "actionbar:")
    kinds = [int(b.split(":")[0]) for b in bar.split()[1:]]
    if len(kinds) != buttons:
        return ["%d buttons, not %d: %s" % (len(kinds), buttons, bar)]
    picture = Image.open(shot).convert("RGB")
    points, top = bar_outline(ax, ay, aw, ah, zoom, buttons)
    mask = Image.new("L", picture.size, 0)
    ImageDraw.Draw(mask).polygon(points, fill=255)
    inner = mask.filter(ImageFilter.MinFilter(7))
    band = ImageChops.subtract(mask.filter(ImageFilter.MaxFilter(17)), mask.filter(ImageFilter.MaxFilter(9)))
    # The icons keep inside their button less a fifth of its side on each side; the letters of the
    # Create buttons (kinds 11 and 12) take the whole button.
    icons = Image.new("L", picture.size, 0)
    draw = ImageDraw.Draw(icons)
    for i in range(buttons):
        x, y, side = ax + i * 2 * zoom + zoom / 2, top + 1, 2 * zoom
        inset = -1 if kinds[i] in (11, 12) else side / 5 - 2
        draw.rectangle([x + inset, y + inset, x + side - inset, y + side - inset], fill=255)
    problems, covered = [], 0
    width, height = picture.size
    for y in range(height):
        for x in range(width):
            pixel = picture.getpixel((x, y))
            if inner.getpixel((x, y)) and not icons.getpixel((x, y)):
                covered += 1
                if pixel != PANEL:
                    problems.append("(%d, %d) inside the bar is %s" % (x, y, pixel))
            elif band.getpixel((x, y)) and y > top + 2 and pixel == PANEL:
                problems.append("(%d, %d) outside the bar has its colour" % (x, y))
    if covered < buttons * zoom * zoom:
        problems.append("only %d pixels of the bar were checked" % covered)
    return problems[:5]


def main():
    tool, work, fixtures = sys.argv[1:4]
    # small_module.bin's item 0 is a module input under a module-input-wide area (Delete, Set Name,
    # Make Module: the bar fits under it); item 1 a module without panels, narrower than its bar
    # (Delete, Set Name, Move Into Module, Make Module, Add to Toolbox, Enable Property, Toggle
    # Front Panel, and Create Standalone: the build makes the program template).
    cases = [("small_module.bin", 0, 3), ("small_module.bin", 1, 8)]
    failed = False
    for name, item, buttons in cases:
        problems = check(tool, work, fixtures, name, item, buttons)
        label = "%s item %d" % (name, item)
        failed = wbrun.report_case(label, problems) or failed
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
