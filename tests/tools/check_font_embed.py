#!/usr/bin/env python3
"""A front panel drawn with a font that only the schematic carries. A copy of a DejaVu font file
is given a family name that no installed font has ("Wbtest Mono", its name table rewritten here
with struct), a font-embed component names the copy, and a text drawn with that family on the
front panel (`wirebench run --panel`, as the editing environment runs: --ruby-timeout) must show
that font: the ink's width and height as PIL draws the same file at the same size (advances rounded
to whole pixels, as the text layout hints them), far from those
of the font the text falls back to without it ("Arial", fontconfig's pick). The same schematic
with the file missing reports false on the component's output and draws the fallback.
Prints "ok font embed" or the differences, and exits 1 on any.

    check_font_embed.py TOOL WORK_DIR
"""
import json
import os
import struct
import subprocess
import sys

import numpy as np
from PIL import Image, ImageFont

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
FAMILY = "Wbtest Mono"
TEXT = "Wirebench iiiiii"
PANEL = (40, 8)  # content width and height, grid units (8 pixels each)
SIZE = 3  # grid units: 24 pixels
S = 8


def renamed(data, family):
    """The font file with the family (name ids 1 and 16), full name (4) and PostScript name (6) of
    every name record replaced; the new name table goes at the end, its directory entry follows."""
    count = struct.unpack(">H", data[4:6])[0]
    entries = {}
    for i in range(count):
        tag, checksum, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        entries[tag] = (i, offset, length)
    index, offset, length = entries[b"name"]
    table = data[offset:offset + length]
    fmt, records, strings = struct.unpack(">HHH", table[:6])
    texts = {1: family, 16: family, 4: family + " Bold", 6: family.replace(" ", "") + "-Bold"}
    heads, pool = [], b""
    for r in range(records):
        platform, encoding, language, name_id, size, at = struct.unpack(">6H", table[6 + 12 * r:18 + 12 * r])
        raw = table[strings + at:strings + at + size]
        if name_id in texts:
            raw = texts[name_id].encode("latin-1" if platform == 1 else "utf-16-be")
        heads.append(struct.pack(">6H", platform, encoding, language, name_id, len(raw), len(pool)))
        pool += raw
    new = struct.pack(">HHH", 0, records, 6 + 12 * records) + b"".join(heads) + pool
    out = bytearray(data + b"\0" * (-len(data) % 4))
    place = len(out)
    padded = new + b"\0" * (-len(new) % 4)
    checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
    out += padded
    struct.pack_into(">4sIII", out, 12 + 16 * index, b"name", checksum, place, len(new))
    return bytes(out)


def schematic():
    panel = {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": PANEL[0] + 4}, {"f32": PANEL[1] + 2},
                                    {"u8": 0}, {"u8": 0}, {"f32": 1}, {"f32": 1}, {"f32": PANEL[0]},
                                    {"f32": PANEL[1]}, {"u8": 1}]}
    comps = [panel, {"type": 96, "label": "text", "x": 10, "y": 2}, {"type": 215, "label": "font", "x": 20, "y": 10},
             {"type": 692, "label": "embed", "x": 20, "y": 20}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [2, 0], "to": [1, 4]}]

    def source(label, type_id, to, pin):
        comps.append({"type": 138, "label": label, "x": 2, "y": 2 + 3 * len(comps), "outputs": [{"type": type_id}]})
        links.append({"from": [len(comps) - 1, 0], "to": [to, pin]})

    for label, type_id, to, pin in (("area", 8, 1, 1), ("colour", 13, 1, 2), ("words", 1, 1, 3), ("face", 1, 2, 0),
                                    ("size", 2, 2, 1), ("files", 33, 3, 0), ("reload", 9, 3, 1)):
        source(label, type_id, to, pin)
    comps.append({"type": 139, "label": "loaded", "x": 40, "y": 20, "inputs": [{"type": 15}]})
    links.append({"from": [3, 0], "to": [len(comps) - 1, 0]})
    return {"type": 1, "label": "font embed", "components": comps, "links": links}


def ink(alpha):
    """The bounding box (left, top, right, bottom) of the pixels more than half covered."""
    ys, xs = np.nonzero(alpha > 127)
    if not len(xs):
        return None
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def pil_ink(path):
    """The ink of the text as PIL draws it with the font file, each character advancing by its
    advance rounded to whole pixels, as the panel's text layout hints its metrics."""
    font = ImageFont.truetype(path, SIZE * S)
    picture = Image.new("L", (PANEL[0] * S * 2, PANEL[1] * S * 2), 0)
    from PIL import ImageDraw
    draw, x = ImageDraw.Draw(picture), 8
    for c in TEXT:
        draw.text((x, 8), c, font=font, fill=255)
        x += round(font.getlength(c))
    return ink(np.array(picture))


def run(tool, work, name, files):
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(schematic(), f)
    png = os.path.join(work, name + ".png")
    steps = ["area=[1, 1, 38, 6]", "colour=%d" % 0xFF000000, "words=%s" % json.dumps(TEXT),
             "face=%s" % json.dumps(FAMILY), "size=%d" % SIZE, "files=%s" % json.dumps(files), "reload!"]
    cmd = [tool, "run", path, "--ruby-timeout", "1000", "--panel", png] + [a for s in steps for a in ("--step", s)]
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        return None, None, "%s: exit %d %s%s" % (name, r.returncode, r.stdout, r.stderr)
    loaded = [line for line in r.stdout.splitlines() if line.startswith("loaded = ")]
    return loaded[-1:], ink(np.array(Image.open(png).convert("RGBA"))[:, :, 3]), None


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    installed = subprocess.run(["fc-list", ":family=" + FAMILY, "family"], capture_output=True, text=True).stdout
    if installed.strip():
        print("FAIL font embed: a font named %s is installed" % FAMILY)
        return 1
    face = os.path.join(work, "Wbtest-Mono.ttf")
    with open(face, "wb") as f:
        f.write(renamed(open(SOURCE, "rb").read(), FAMILY))
    fallback = subprocess.run(["fc-match", "-f", "%{file}", "Arial"], capture_output=True, text=True).stdout
    want, other = pil_ink(face), pil_ink(fallback)
    size = lambda box: (box[2] - box[0], box[3] - box[1])
    if abs(size(want)[0] - size(other)[0]) < 20:
        problems.append("the fallback font is too close to the embedded one to tell them apart")
    for name, files, loaded, box in (("embedded", [face], "true", want),
                                     ("missing", [os.path.join(work, "none.ttf")], "false", other)):
        printed, got, error = run(tool, work, name, files)
        if error:
            problems.append(error)
            continue
        if printed != ["loaded = " + loaded]:
            problems.append("%s: %r printed, expected loaded = %s" % (name, printed, loaded))
        if got is None:
            problems.append("%s: no text on the panel" % name)
            continue
        (w, h), (ww, wh) = size(got), size(box)
        if abs(w - ww) > 3 or abs(h - wh) > 3:
            problems.append("%s: ink %d x %d pixels, PIL draws %d x %d with %s" %
                            (name, w, h, ww, wh, os.path.basename(face if loaded == "true" else fallback)))
    if problems:
        print("FAIL font embed\n  " + "\n  ".join(problems))
        return 1
    print("ok font embed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
