#!/usr/bin/env python3
"""A value box made a property in `wirebench edit --headless`, in one batch of wirebench commands.

    check_edit_properties.py TOOL WORK_DIR

reload: a schematic as a saved file holds it (built with `module build`): a module showing its
property panel holds a String value box "hello" made a property (its record: width 10, property
flag 1, an editor with an empty layout, the text); the module's property-panel chain names its
stored partner. Opened with `edit --fit --screenshot`, the panel (the module's dark body) shows the
edit control's white field (at zoom 16 a 9 x 2 cell content less its frame and text: over 2000 pixels)
with the text in it (dark pixels inside the field's bounding box).
Prints "ok NAME" per case, or what differs, and exits 1 when anything differs.
"""
import json
import os
import struct
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

STRING_BOX = 88


def text_box_record(text, width=10.0, prop=1, editor=True):
    data = struct.pack("<f", width) + bytes([prop, 1 if editor else 0])
    if editor:
        data += struct.pack("<ii", 0, 0)
    return data + bytes([len(text)]) + text.encode()


# The property-panel chain as the product writes it: the panel record, then the output's record
# with the path of its partner (the editor module's "Properties" input, reached through the box).
PROPERTY_CHAIN = "00000000000000000000a04100000041000f01070000000101000000020000000400000000000000"


def field_of(picture):
    """The white pixels of the picture, their bounding box and the dark pixels inside it."""
    im = Image.open(picture).convert("RGB")
    w, h = im.size
    px = im.load()
    white = [(x, y) for y in range(h) for x in range(w) if px[x, y] == (255, 255, 255)]
    if not white:
        return 0, 0
    x0, x1 = min(p[0] for p in white), max(p[0] for p in white)
    y0, y1 = min(p[1] for p in white), max(p[1] for p in white)
    dark = sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if sum(px[x, y]) < 200)
    return len(white), dark


def check_reload(tool, work):
    inner = {"type": 1, "label": "", "x": 4, "y": 2, "panelMode": 1, "openShift": [0, 0],
             "propertyChain": PROPERTY_CHAIN,
             "components": [{"type": STRING_BOX, "label": "", "x": 2, "y": 12,
                             "inputs": [{"type": 1, "name": ""}], "outputs": [{"type": 1, "name": ""}],
                             "data": text_box_record("hello").hex()}],
             "links": []}
    source, built, shot = (os.path.join(work, n) for n in ("reload.json", "reload.bin", "reload.png"))
    with open(source, "w") as f:
        json.dump({"type": 1, "label": "", "components": [inner], "links": []}, f)
    r = wbrun.call([tool, "module", "build", source, built], capture_output=True, text=True)
    if r.returncode != 0:
        return "build: " + r.stderr.strip()
    r = wbrun.call([tool, "edit", built, "--headless", "--fit", "--screenshot", shot], capture_output=True, text=True)
    if r.returncode != 0:
        return "edit: " + r.stderr.strip()
    white, dark = field_of(shot)
    if white < 2000 or dark < 20:
        return "the panel shows %d white pixels with %d dark ones in their box" % (white, dark)
    return None


def main():
    tool, work = sys.argv[1], sys.argv[2]
    failed = False
    for name, case in (("reload", check_reload),):
        problem = case(tool, work)
        if problem:
            print("%s: %s" % (name, problem))
            failed = True
        else:
            print("ok " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
