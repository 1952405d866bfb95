#!/usr/bin/env python3
"""The Ruby component's body in the schematic window's picture (`wirebench draw module`, the
window's own painter) draws nothing outside itself: in tests/vst3host/ruby_control.json, drawn at
scales 1 and 2, every pixel in the colours of the divider between the code and the message pane
lies inside the Ruby component's body (found by its body colour), and the divider is there: one
row of it spans the body's code area. PIL reads the pictures. Prints "ok ruby body picture" or what
differs, and exits 1 on any.

    check_ruby_body_picture.py TOOL WORK_DIR
"""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vst3host", "ruby_control.json")
BODY = (0x8C, 0x30, 0x30)     # the body of a Ruby component that runs (the style's Ruby background)
DIVIDER = (0x5A, 0x30, 0x30)  # the divider bar and the ON/OFF button


def ruby_body_picture(tool, work):
    problems = []
    for scale in (1, 2):
        path = os.path.join(work, "ruby_control-%d.png" % scale)
        r = wbrun.call([tool, "draw", "module", FIXTURE, path, "--scale", str(scale)], capture_output=True, text=True)
        if r.returncode != 0:
            problems.append("draw module: " + r.stdout + r.stderr)
            continue
        image = Image.open(path).convert("RGB")
        width, height = image.size
        pixels = image.load()
        body = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] == BODY]
        if not body:
            problems.append(f"scale {scale}: no Ruby body in the picture")
            continue
        left, right = min(x for x, _ in body), max(x for x, _ in body)
        top, bottom = min(y for _, y in body), max(y for _, y in body)
        divider = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] == DIVIDER]
        outside = [(x, y) for x, y in divider if not (left <= x <= right and top <= y <= bottom)]
        if outside:
            xs, ys = [x for x, _ in outside], [y for _, y in outside]
            problems.append(f"scale {scale}: {len(outside)} divider pixels outside the body ({left}..{right}, "
                            f"{top}..{bottom}), from ({min(xs)}, {min(ys)}) to ({max(xs)}, {max(ys)})")
        rows = {}
        for x, y in divider:
            rows[y] = rows.get(y, 0) + 1
        code_width = 16 * 8 * scale  # the Ruby component's code area, 16 grid units wide
        if not rows or max(rows.values()) < code_width * 0.9:
            problems.append(f"scale {scale}: no divider row across the code area ({max(rows.values(), default=0)} "
                            f"pixels, {code_width} wide)")
    return problems


if __name__ == "__main__":
    wbrun.main({"ruby body picture": ruby_body_picture})
