#!/usr/bin/env python3
"""A value box made a property in `wirebench edit --headless`, in one batch of wirebench commands.

    check_edit_properties.py TOOL WORK_DIR

reload: a schematic as a saved file holds it (built with `module build`): a module showing its
property panel holds a String value box "hello" made a property (its record: width 10, property
flag 1, an editor with an empty layout, the text); the module's property-panel chain names its
stored partner. Opened with `edit --fit --screenshot`, the panel (the module's dark body) shows the
edit control's white field (at zoom 16 a 9 x 2 cell content less its frame and text: over 2000 pixels)
with the text in it (dark pixels inside the field's bounding box).
text: the user's path. A module holding that box (not yet a property) is opened, the box is
selected and the action bar's "Enable Property" (kind 6) pressed; saved, the box's record holds
the property flag and an editor layout of two panels (edit field, label) and one order value.
That module, placed in a root and selected, shows its property panel by the same button: the
field with "hello" in it. A click on the field, "world" and Return set the box (its record's text
after the layout record), as one undo step: Ctrl+Z brings "hello" back.
boolean: the same with a Boolean box, false: its property panel shows the check box, a click on
it makes the box true, as one undo step.
Prints "ok NAME" per case, or what differs, and exits 1 when anything differs.
"""
import json
import os
import re
import struct
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

STRING_BOX = 88
BOOLEAN_BOX = 406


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
    r = wbrun.build(tool, source, built, {"type": 1, "label": "", "components": [inner], "links": []})
    if r.returncode != 0:
        return "build: " + r.stderr.strip()
    r = wbrun.call([tool, "edit", built, "--headless", "--fit", "--screenshot", shot], capture_output=True, text=True)
    if r.returncode != 0:
        return "edit: " + r.stderr.strip()
    white, dark = field_of(shot)
    if white < 2000 or dark < 20:
        return "the panel shows %d white pixels with %d dark ones in their box" % (white, dark)
    return None


def box_record(data):
    """(property flag, panel count, order value count, value) of a String or Boolean value box's
    record (a Boolean's value is one byte)."""
    b = bytes.fromhex(data)
    prop, has_editor = b[4], b[5]
    at, panels, orders = 6, 0, 0
    if has_editor:
        (panels,) = struct.unpack_from("<i", b, at)
        at += 4
        for _ in range(panels):
            at += 24 + 5 + (16 if b[at + 28] else 0)
        (orders,) = struct.unpack_from("<i", b, at)
        at += 4 + 2 * orders
    if len(b) == at + 1:
        return prop, panels, orders, b[at] != 0
    n = b[at]
    return prop, panels, orders, b[at + 1:at + 1 + n].decode()


def dumped_box(tool, path, inner=False):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("dump: " + r.stderr.strip())
    tree = json.loads(r.stdout)
    module = tree["components"][0] if inner else tree
    return tree, box_record(module["components"][0]["data"])


def edit(tool, path, steps, extra=()):
    args = [tool, "edit", path, "--headless", "--select", "0"]
    for step in steps:
        args += ["--step", step]
    r = wbrun.call(args + list(extra), capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("edit: " + r.stderr.strip())
    buttons = dict(m.groups() for m in re.finditer(r"(\d+):(\d+,\d+)", r.stdout.split("actionbar:")[1].split("\n")[0]))
    return buttons, r.stdout


def check_user(tool, work, name, kind, pin, record, before, edit_steps, after, least_white):
    """The user's path on a value box of the kind (connector type pin) with the record: made a
    property, its module's property panel shown (at least least_white white pixels of its
    control), the edit steps at the control's centre (CONTROL in them) and Ctrl+Z."""
    source, built = os.path.join(work, name + ".json"), os.path.join(work, name + ".bin")
    box = {"type": kind, "label": "", "x": 4, "y": 4, "inputs": [{"type": pin, "name": ""}],
           "outputs": [{"type": pin, "name": ""}], "data": record.hex()}
    r = wbrun.build(tool, source, built, {"type": 1, "label": "M", "components": [box], "links": []})
    if r.returncode != 0:
        return "build: " + r.stderr.strip()
    buttons, _ = edit(tool, built, [])
    made = os.path.join(work, name + "_made.bin")
    edit(tool, built, ["click:" + buttons["6"]], ["--save", made])
    inner, got = dumped_box(tool, made)
    if got != (1, 2, 1, before):
        return "made a property, the box's record reads %r" % (got,)
    inner.update(x=4, y=4)
    source, root = os.path.join(work, name + "_root.json"), os.path.join(work, name + "_root.bin")
    r = wbrun.build(tool, source, root, {"type": 1, "label": "root", "components": [inner], "links": []})
    if r.returncode != 0:
        return "build: " + r.stderr.strip()
    buttons, _ = edit(tool, root, [])
    shown = os.path.join(work, name + "_shown.png")
    edit(tool, root, ["click:" + buttons["6"], "wait:300"], ["--screenshot", shown])
    im = Image.open(shown).convert("RGB")
    px = im.load()
    white = [(x, y) for y in range(im.size[1]) for x in range(im.size[0]) if px[x, y] == (255, 255, 255)]
    if len(white) < least_white:
        return "the property panel shows %d white pixels" % len(white)
    xs, ys = [p[0] for p in white], [p[1] for p in white]
    control = "%d,%d" % ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
    edited, undone = os.path.join(work, name + "_edited.bin"), os.path.join(work, name + "_undone.bin")
    steps = ["click:" + buttons["6"], "wait:300"] + [step.replace("CONTROL", control) for step in edit_steps]
    _, out = edit(tool, root, steps + ["wait:100", "save:" + edited, "key:Ctrl+Z", "wait:100"], ["--save", undone])
    values = [dumped_box(tool, p, inner=True)[1][3] for p in (edited, undone)]
    if values != [after, before] or "(1 undo steps)" not in out:
        return "edited and undone: %r, %s" % (values, out.strip().splitlines()[-1])
    return None


def check_text(tool, work):
    """A String box "hello": its edit field typed into ("world", Return)."""
    return check_user(tool, work, "text", STRING_BOX, 1, text_box_record("hello", prop=0, editor=False), "hello",
                      ["click:CONTROL", "wait:100", "type:world", "key:Return"], "world", 400)


def check_boolean(tool, work):
    """A Boolean box, false: its check box clicked."""
    record = struct.pack("<f", 10.0) + bytes([0, 0, 0])
    return check_user(tool, work, "boolean", BOOLEAN_BOX, 15, record, False, ["click:CONTROL"], True, 100)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    failed = False
    for name, case in (("reload", check_reload), ("text", check_text), ("boolean", check_boolean)):
        try:
            problem = case(tool, work)
        except AssertionError as e:
            problem = str(e)
        if problem:
            print("%s: %s" % (name, problem))
            failed = True
        else:
            print("ok " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
