#!/usr/bin/env python3
"""Draws shapes into a Bitmap with the script class View (`wirebench ruby eval`), saves it as
PNG, and compares the picture with the same shapes drawn by PIL: coordinates in grid units times
the grid step of 8, each shape's pixels in the same place, with room for anti-aliased edges
(few pixels may differ much, and the mean difference stays small). Also reads the saved file's
pixels back through PIL for the exact colours that fills must have. Prints "ok CASE" or the
differences; exits 1 when any case differs.

    check_ruby_drawing.py TOOL WORK_DIR CASE...

Cases: shapes (fill, filled rectangle, filled ellipse, outlined rectangle, a line drawn with a
pen and one drawn with a brush, a filled polygon, a filled pie, a filled path), pixels (setPixel, getPixel,
locked bytes written and read back).
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw

import ruby_cases
from ruby_cases import evaluate

GRID = 8


def px(v):
    return v * GRID


def mismatches(a, b, tolerance=140):
    """The pixels of a whose colour no pixel of b within one pixel comes near (anti-aliased
    edges may blend or move by a pixel; a shape in the wrong place or colour does not match)."""
    w, h = a.size
    pa, pb = a.load(), b.load()
    out = []
    for y in range(h):
        for x in range(w):
            c = pa[x, y]
            if not any(max(abs(c[k] - pb[u, v][k]) for k in range(3)) <= tolerance
                       for u in range(max(0, x - 1), min(w, x + 2)) for v in range(max(0, y - 1), min(h, y + 2))):
                out.append((x, y))
    return out


def case_shapes(tool, work):
    path = os.path.join(work, "shapes.png")
    script = f"""
b = Bitmap.new(10, 8)
v = b.view
v.fill(Color.new(255, 255, 255))
v.drawRectangle(Brush.new(Color.new(255, 220, 0, 0)), [1, 1, 2, 2])
v.drawEllipse(Color.new(0, 160, 0), [4, 1, 3, 3])
v.drawRectangle(Pen.new(Color.new(0, 0, 0), 0.25), [1, 5, 3, 2])
v.drawLine(Pen.new(Color.new(0, 0, 255), 0.5), [5, 5], [9, 5])
v.drawLine(Brush.new(Color.new(128, 0, 128)), [5, 7], [9, 7])
v.drawPolygon(Color.new(240, 200, 0), [[8, 0.5], [9.5, 0.5], [9.5, 3.5]])
v.drawPie(Color.new(0, 128, 128), [7, 2, 2, 2], 0, 90)
path = GraphicsPath.new
path.addRectangle([0.25, 3.5, 0.5, 1])
v.drawPath(path, Color.new(255, 128, 0))
puts b.save('{path}')
"""
    if evaluate(tool, script) != ["true"]:
        return ["the bitmap was not saved"]
    got = Image.open(path).convert("RGB")
    want = Image.new("RGB", (px(10), px(8)), (255, 255, 255))
    d = ImageDraw.Draw(want)
    # GDI+ rectangles cover [x, x + w) and [y, y + h); PIL's include both ends.
    d.rectangle([px(1), px(1), px(3) - 1, px(3) - 1], fill=(220, 0, 0))
    d.ellipse([px(4), px(1), px(7) - 1, px(4) - 1], fill=(0, 160, 0))
    # A pen of width 2 pixels centred on the outline of [8, 40, 24, 16].
    d.rectangle([px(1) - 1, px(5) - 1, px(4), px(7)], outline=(0, 0, 0), width=2)
    # Lines are centred on their points: 0.5 grid units wide with the pen, 0.2 with a brush.
    d.rectangle([px(5), px(5) - 2, px(9) - 1, px(5) + 1], fill=(0, 0, 255))
    d.rectangle([px(5), px(7) - 1, px(9) - 1, px(7)], fill=(128, 0, 128))
    d.polygon([(px(8), px(0.5)), (px(9.5), px(0.5)), (px(9.5), px(3.5))], fill=(240, 200, 0))
    d.pieslice([px(7), px(2), px(9) - 1, px(4) - 1], 0, 90, fill=(0, 128, 128))
    d.rectangle([px(0.25), px(3.5), px(0.75) - 1, px(4.5) - 1], fill=(255, 128, 0))
    want.save(os.path.join(work, "shapes_pil.png"))

    problems = []
    far = mismatches(got, want) + mismatches(want, got)
    # A shape out of place or of the wrong colour leaves hundreds; the tips of thin corners a few.
    if len(far) > 8:
        problems.append(f"{len(far)} pixels have no close colour within one pixel in the other picture, "
                        f"first at {far[:5]}")
    values = [max(p) for p in ImageChops.difference(got, want).getdata()]
    mean = sum(values) / len(values)
    if mean > 12:
        problems.append(f"mean difference {mean:.2f}")
    # Line widths: 0.5 grid units (4 pixels) with the pen, 0.2 (1.6 pixels) with the brush, give
    # or take an anti-aliased pixel.
    # The width is the coverage summed down one column (a half-covered edge pixel counts half).
    column = [got.getpixel((56, y)) for y in range(got.size[1])]
    blue = sum((255 - r) / 255 for r, g, b in column[px(5) - 4:px(5) + 4])
    purple = sum((255 - g) / 255 for r, g, b in column[px(7) - 4:px(7) + 4])
    if abs(blue - 4) > 0.5:
        problems.append(f"the pen's line is {blue:.2f} pixels wide, not 4")
    if abs(purple - 1.6) > 0.5:
        problems.append(f"the brush's line is {purple:.2f} pixels wide, not 1.6")
    # Inside the fills the colours are exact.
    for (x, y), colour in [((16, 16), (220, 0, 0)), ((44, 20), (0, 160, 0)), ((0, 0), (255, 255, 255)),
                           ((70, 40), (0, 0, 255)), ((75, 10), (240, 200, 0)), ((4, 32), (255, 128, 0))]:
        if got.getpixel((x, y)) != colour:
            problems.append(f"pixel {x},{y} is {got.getpixel((x, y))}, not {colour}")
    return problems


def case_pixels(tool, work):
    path = os.path.join(work, "pixels.png")
    script = f"""
b = Bitmap.new(3, 1, 1)
b.setPixel(0, 0, 'RED')
b.setPixel([1, 0], Color.new(0x80, 1, 2, 3))
b.setPixel(5, 0, 'RED')
puts b.getPixel(-1, 0).getARGB.inspect
puts b.getPixel(0, 0).getARGB.inspect
d = b.lock
puts d.toArray.inspect
d.fromArray([9, 8, 7, 255])
b.unlock(d)
puts d.toArray.inspect
puts b.save('{path}')
"""
    lines = evaluate(tool, script)
    want = ["[255, 0, 0, 0]", "[255, 255, 0, 0]", "[0, 0, 255, 255, 3, 2, 1, 128, 0, 0, 0, 0]", "[]", "true"]
    problems = [] if lines == want else [f"printed {lines} instead of {want}"]
    if not problems:
        got = Image.open(path).convert("RGBA")
        pixels = [got.getpixel((x, 0)) for x in range(3)]
        if pixels[0] != (7, 8, 9, 255) or pixels[2] != (0, 0, 0, 0):
            problems.append(f"saved pixels {pixels}")
    return problems


CASES = {"shapes": case_shapes, "pixels": case_pixels}


if __name__ == "__main__":
    sys.exit(ruby_cases.main(sys.argv, CASES, __doc__))
