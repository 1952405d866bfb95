#!/usr/bin/env python3
"""Compares the picture that a Ruby component's `draw` made in its view area (a 64 x 48 panel at
8 pixels per grid unit, the view's corner at (16, 8)) with the same shapes drawn by PIL: the area
filled blue, a red ellipse [1, 1, 2, 1] and a green rectangle [3.5, 0.5, 1, 2] in grid units, white
outside the area. Anti-aliased edges may differ by a pixel. Exits 1 with the differences.

    check_view_draw.py PNG
"""
import os
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from pixel_match import mismatches  # noqa: E402

GRID, X0, Y0 = 8, 16, 8


def box(x, y, w, h):
    # GDI+ covers [x, x + w); PIL includes both ends.
    return [X0 + x * GRID, Y0 + y * GRID, X0 + (x + w) * GRID - 1, Y0 + (y + h) * GRID - 1]


def main():
    got = Image.open(sys.argv[1]).convert("RGB")
    want = Image.new("RGB", (64, 48), (255, 255, 255))
    d = ImageDraw.Draw(want)
    d.rectangle(box(0, 0, 5, 3), fill=(0, 0, 255))
    d.ellipse(box(1, 1, 2, 1), fill=(255, 0, 0))
    d.rectangle(box(3.5, 0.5, 1, 2), fill=(0, 255, 0))
    problems = []
    for name, a, b in (("drawn", got, want), ("expected", want, got)):
        bad = mismatches(a, b)
        if bad:
            problems.append(f"{len(bad)} {name} pixels unmatched, first {bad[:5]}")
    # Exact colours well inside each shape and outside the area.
    for (x, y), colour in (((20, 12), (0, 0, 255)), ((32, 20), (255, 0, 0)), ((48, 20), (0, 255, 0)),
                           ((8, 4), (255, 255, 255)), ((60, 40), (255, 255, 255))):
        if got.getpixel((x, y)) != colour:
            problems.append(f"pixel {(x, y)} is {got.getpixel((x, y))}, expected {colour}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
