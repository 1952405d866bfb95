#!/usr/bin/env python3
"""Picture clippings of the schematic window in `wirebench edit --headless`: one `module build`,
one `edit` run, PIL on the pictures.

    check_edit_clippings.py TOOL WORK_DIR

The schematic is saved as "My Synth.bin" and its first component selected; then
  Shift+D twice   saves "My Synth clip.png" and "My Synth clip-1.png" in
                  $XDG_DOCUMENTS_DIR/Wirebench/Clippings (the selection kept, so both equal)
  Shift+X         a picture on the clipboard only, no file
  Shift+C         clears the selection, and its picture replaces the clipboard's
--clipboard writes the clipboard's PNG at the end and --screenshot the window then (without a
selection, as the picture was taken). The clipboard picture is whole grid units (8 pixels) with
four units around the selection, and where it lies over the window it holds the window's pixels
exactly, white elsewhere. Prints "ok clippings" or what differs.

A second `edit` run with --hints moves the pointer over the component, empty space and the
action bar's first button: the lines show the cursor (5014, then the arrow 32512), the tooltip
(the component's info, none, "Delete"), and the status lines (the info's first line, then the
selected component's kind, then the button's hint). Prints "ok hints" or what differs. Exits 1
when anything differs.
"""
import json
import os
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ALL_IN = 138
ZOOM = 8


def main():
    tool, work = sys.argv[1], sys.argv[2]
    docs = os.path.join(work, "docs")
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_DOCUMENTS_DIR=docs)
    source = os.path.join(work, "synth.json")
    with open(source, "w") as f:
        json.dump({"type": 1, "label": "synth", "components": [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}]}, f)
    built = os.path.join(work, "My Synth.bin")
    r = wbrun.call([tool, "module", "build", source, built], capture_output=True, text=True, env=env)
    if r.returncode != 0:
        print("build: " + r.stderr.strip())
        return 1
    clip, shot = os.path.join(work, "clip.png"), os.path.join(work, "shot.png")
    args = [tool, "edit", built, "--headless", "--select", "0"]
    for step in ["key:Shift+D", "key:Shift+D", "key:Shift+X", "key:Shift+C"]:
        args += ["--step", step]
    r = wbrun.call(args + ["--clipboard", clip, "--screenshot", shot], capture_output=True, text=True, env=env)
    if r.returncode != 0:
        print("edit: " + r.stderr.strip())
        return 1
    folder = os.path.join(docs, "Wirebench", "Clippings")
    files = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if files != ["My Synth clip-1.png", "My Synth clip.png"]:
        print("the clippings folder holds %s" % files)
        return 1
    saved = [Image.open(os.path.join(folder, name)) for name in files]
    if ImageChops.difference(saved[0], saved[1]).getbbox() is not None or saved[0].mode != "RGBA":
        print("the two saved clippings differ or are not RGBA")
        return 1
    picture = Image.open(clip).convert("RGB")
    window = Image.open(shot).convert("RGB")
    w, h = picture.size
    if w % ZOOM or h % ZOOM or w <= 8 * ZOOM or h <= 8 * ZOOM:
        print("the clipboard picture is %d x %d" % (w, h))
        return 1
    # Its place: the offset, on the grid, at which it equals the window where they overlap.
    found = []
    for x in range(-w + ZOOM, window.size[0], ZOOM):
        for y in range(-h + ZOOM, window.size[1], ZOOM):
            x0, y0 = max(0, x), max(0, y)
            x1, y1 = min(window.size[0], x + w), min(window.size[1], y + h)
            over = window.crop((x0, y0, x1, y1))
            if ImageChops.difference(over, picture.crop((x0 - x, y0 - y, x1 - x, y1 - y))).getbbox() is None:
                found.append((x, y))
    if not found:
        print("the clipboard picture is nowhere in the window")
        return 1
    x, y = found[0]
    outside = [picture.getpixel((i, j)) for i in range(w) for j in range(h)
               if not (0 <= x + i < window.size[0] and 0 <= y + j < window.size[1])]
    if any(p != (255, 255, 255) for p in outside):
        print("the clipboard picture is not white beyond the window")
        return 1
    print("ok clippings")
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0"], capture_output=True, text=True, env=env)
    rect = [line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("selected: ")]
    bar = [line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("actionbar: ")]
    if probe.returncode != 0 or not rect or not bar:
        print("edit: " + probe.stderr.strip())
        return 1
    x, y = float(rect[0][0]), float(rect[0][1])
    button = bar[0][0].split(":")[1]
    steps = ["move:%d,%d" % (x + 8, y + 4), "move:500,400", "move:" + button]
    args = [tool, "edit", built, "--headless", "--select", "0", "--hints"]
    for step in steps:
        args += ["--step", step]
    r = wbrun.call(args, capture_output=True, text=True, env=env)
    hints = [line[6:].split(" | ") for line in r.stdout.splitlines() if line.startswith("hint: ")]
    if r.returncode != 0 or len(hints) != 3:
        print("hints: %s %s" % (hints, r.stderr.strip()))
        return 1
    item, empty, delete = hints
    if item[0] != "5014" or not item[1].startswith(item[2] + "\\n") or item[2] != "Module Input":
        print("over the component: %s" % item)
        return 1
    if empty[:3] != ["32512", "", "Selected Component: Module Input"]:
        print("over empty space: %s" % empty)
        return 1
    if delete != ["32512", "Delete", "Delete", "Deletes the selected components and their links"]:
        print("over the button: %s" % delete)
        return 1
    print("ok hints")
    return 0


if __name__ == "__main__":
    sys.exit(main())
