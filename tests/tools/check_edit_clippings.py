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
four units around the selection's region: inside the region it holds the window's pixels exactly,
and the margin is white although neighbours of the selected component lie there; in the saved
files the margin is transparent. Prints "ok clippings" or what differs.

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
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "home", ".config"),
               XDG_DOCUMENTS_DIR=docs)
    source = os.path.join(work, "synth.json")
    with open(source, "w") as f:
        # Neighbours close around the selected "a", inside the margin the picture leaves around it.
        neighbours = [{"type": ALL_IN, "label": "n%d" % k, "x": x, "y": y}
                      for k, (x, y) in enumerate([(6, 1), (6, 10), (1, 6), (12, 6)])]
        json.dump({"type": 1, "label": "synth", "components": [{"type": ALL_IN, "label": "a", "x": 6, "y": 6}] + neighbours},
                  f)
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
    m = 4 * ZOOM
    sw, sh = saved[0].size
    alpha = saved[0].getchannel("A")
    inner_alpha = alpha.crop((m, m, sw - m, sh - m))
    alpha.paste(0, (m, m, sw - m, sh - m))
    if alpha.getbbox() is not None or inner_alpha.getextrema()[1] != 255:
        print("the saved clipping's margin is not transparent around an opaque region")
        return 1
    picture = Image.open(clip).convert("RGB")
    window = Image.open(shot).convert("RGB")
    w, h = picture.size
    if w % ZOOM or h % ZOOM or w <= 8 * ZOOM or h <= 8 * ZOOM:
        print("the clipboard picture is %d x %d" % (w, h))
        return 1
    margin = picture.copy()
    margin.paste((255, 255, 255), (m, m, w - m, h - m))
    if margin.getcolors() != [(w * h, (255, 255, 255))]:
        print("the clipboard picture's margin is not white")
        return 1
    # The region's place: the offset, on the grid, at which it equals the window.
    region = picture.crop((m, m, w - m, h - m))
    found = [(x, y) for x in range(0, window.size[0] - region.size[0] + 1, ZOOM)
             for y in range(0, window.size[1] - region.size[1] + 1, ZOOM)
             if ImageChops.difference(window.crop((x, y, x + region.size[0], y + region.size[1])), region).getbbox() is None]
    if not found:
        print("the clipboard picture's region is nowhere in the window")
        return 1
    # The neighbours show in the window's margin around that place, not in the picture's.
    x, y = found[0]
    around = window.crop((x - m, y - m, x - m + w, y - m + h))
    around.paste((255, 255, 255), (m, m, w - m, h - m))
    if len(around.getcolors(w * h)) < 3:
        print("the neighbours do not show around the region in the window")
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
