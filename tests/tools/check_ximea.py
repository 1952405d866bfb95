#!/usr/bin/env python3
"""The Ximea camera component through `wirebench run` against the stand-in camera library the
tests build (tests/tools/standins/m3api.c, libm3api.so.2 on LD_LIBRARY_PATH): the parameters sent
on open in their order and by type, the clamps, a format change opening again, grabs on a closed
camera, and the grabbed images (written by --bitmap-dir) against the stand-in's pixel pattern read
with PIL: mono 8 and 16 bits as grey levels (odd widths included), 24-bit colour as it came.

    check_ximea.py TOOL STANDIN_DIR WORK_DIR
"""
import json
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

XIMEA = 1024


def schematic(inputs):
    comps = [{"type": XIMEA, "label": "cam", "x": 24, "y": 2}]
    links = []
    for k, (pin, name, kind) in enumerate(inputs):
        comps.append(wbrun.io(name, kind, 1, 2 + 2 * k, "in"))
        links.append(((len(comps) - 1, 0), (0, pin)))
    comps.append({"type": 139, "label": "Frame", "x": 50, "y": 2, "inputs": [{"type": 16}]})
    links.append(((0, 0), (len(comps) - 1, 0)))
    comps.append({"type": 139, "label": "Fired", "x": 50, "y": 6, "inputs": [{"type": 9}]})
    links.append(((0, 0), (len(comps) - 1, 0)))
    return wbrun.module("cam", comps, links)


def pattern(x, y, c):
    return (x * 7 + y * 13 + c * 50) % 256


def main():
    tool, standins, work = sys.argv[1:4]
    log, script = os.path.join(work, "ximea.log"), os.path.join(work, "ximea.txt")
    env = dict(os.environ, LD_LIBRARY_PATH=standins, XIMEA_STANDIN_LOG=log, XIMEA_STANDIN_SCRIPT=script)
    problems = []

    def run(case, module, steps, image, bitmap_dir=None):
        path = os.path.join(work, case + ".json")
        with open(path, "w") as f:
            json.dump(module, f)
        with open(script, "w") as f:
            f.write(image)
        if os.path.exists(log):
            os.remove(log)
        extra = ["--bitmap-dir", bitmap_dir] if bitmap_dir else []
        lines = wbrun.run(tool, path, steps, extra, env=env)
        calls = open(log).read().splitlines() if os.path.exists(log) else []
        return [dict(lines[k:k + 2]) for k in range(0, len(lines), 2)], calls

    base = [(0, "Index", "Int"), (1, "Open", "Trigger"), (2, "Close", "Trigger"), (3, "Grab", "Trigger")]
    # Only width and exposure linked: those two, in that order; a grab before the open calls nothing.
    blocks, calls = run("params", schematic(base + [(4, "Width", "Int"), (8, "Exposure", "Int")]),
                        ["Grab!", "Close!", "Width=640", "Exposure=20", "Index=2", "Open!", "Exposure=30", "Close!"],
                        "image 0 4 3")
    want = ["xiOpenDevice 2", "xiSetParam width 640 4 int", "xiSetParam exposure 20 4 int",
            "xiSetParam exposure 30 4 int", "xiCloseDevice"]
    if calls != want:
        problems.append(f"params: {calls}")
    if blocks[1]["Fired"] != {"trigger": 0} or blocks[2]["Fired"] != {"trigger": 0}:
        problems.append(f"a grab or close without a camera fired: {blocks[1:3]}")
    # Formats clamp, a format change opens again (output 0 fires with no image when one existed),
    # frame rate as a float, downsampling to 1, 2 or 4.
    more = [(6, "Format", "Int"), (7, "Rate", "Int"), (9, "Gain", "Float"), (10, "Down", "Int")]
    blocks, calls = run("formats", schematic(base + more),
                        ["Format=-2", "Rate=30", "Down=3", "Open!", "Grab!", "Format=7", "Down=0", "Down=9",
                         "Gain=1.5"], "image 0 5 2")
    want = (["xiOpenDevice 0", "xiSetParam imgdataformat 0 4 int", "xiSetParam framerate 30 4 float",
             "xiSetParam gain 0 4 float", "xiSetParam downsampling 2 4 int", "xiGetImage 1000 64",
             "xiCloseDevice", "xiOpenDevice 0", "xiSetParam imgdataformat 3 4 int", "xiSetParam framerate 30 4 float",
             "xiSetParam gain 0 4 float", "xiSetParam downsampling 2 4 int",
             "xiSetParam downsampling 1 4 int", "xiSetParam downsampling 4 4 int", "xiSetParam gain 1.5 4 float"])
    if calls[:len(want)] != want:
        problems.append("formats:\n    " + "\n    ".join(calls))
    if blocks[5] != {"Frame": {"width": 5, "height": 2}, "Fired": {"trigger": 1}} or blocks[6]["Frame"] is not None \
            or blocks[6]["Fired"] != {"trigger": 1}:
        problems.append(f"format change: {blocks[5:7]}")
    # Grabbed pixels: mono 8 (odd width), mono 16 (high byte), RGB 24; a time-out keeps the image.
    for fmt, width, height in ((0, 5, 3), (1, 7, 2), (2, 3, 4)):
        out = os.path.join(work, "frames%d" % fmt)
        os.makedirs(out, exist_ok=True)
        blocks, _ = run("grab%d" % fmt, schematic(base), ["Open!", "Grab!"], "image %d %d %d" % (fmt, width, height), out)
        if blocks[2]["Frame"] != {"width": width, "height": height}:
            problems.append(f"format {fmt}: {blocks[2]}")
            continue
        img = Image.open(os.path.join(out, "Frame-2.png")).convert("RGB")
        for y in range(height):
            for x in range(width):
                if fmt == 0:
                    want = (pattern(x, y, 0),) * 3
                elif fmt == 1:
                    want = (pattern(x, y, 1),) * 3  # a pixel's second byte is its high byte
                else:
                    want = (pattern(x, y, 2), pattern(x, y, 1), pattern(x, y, 0))
                if img.getpixel((x, y)) != want:
                    problems.append(f"format {fmt} pixel {x},{y}: {img.getpixel((x, y))} != {want}")
                    break
    blocks, _ = run("timeout", schematic(base), ["Open!", "Grab!"], "timeout")
    if blocks[2] != {"Frame": None, "Fired": {"trigger": 1}}:
        problems.append(f"time-out: {blocks[2]}")
    # Without the library: its message once per process and nothing opens.
    r = wbrun.call([tool, "run", os.path.join(work, "timeout.json"), "--step", "Open!", "--step", "Open!"],
                   capture_output=True, text=True, env=dict(os.environ, WIREBENCH_DEBUG="1"))
    text = "To interface to a Ximea camera you need libm3api.so.2 installed on your system."
    if r.returncode != 0 or r.stderr.count(text) != 1:
        problems.append(f"missing library: exit {r.returncode}, message {r.stderr.count(text)} times")
    if problems:
        print("FAIL ximea:\n  " + "\n  ".join(map(str, problems[:20])))
        sys.exit(1)
    print("ok ximea")


if __name__ == "__main__":
    main()
