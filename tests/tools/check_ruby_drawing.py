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
locked bytes written and read back), curves (a chord, a rounded rectangle, closed and open curves
at tension 0, which are polygons and lines, a run of bezier curves whose points python computes,
and the forms that draw nothing), images (a bitmap drawn at a point, into a rect, a section, at half
alpha and turned by 90 degrees), state (translated, rotated and scaled drawing, clips and their
answers, the drawing-state answers), text (measured widths and heights against PIL's metrics of
the same font, drawn ink where PIL puts it), brushes (linear gradient colours along the ramp,
texture tiles, a path gradient's centre and edge).
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw

import ruby_cases
from pixel_match import mismatches
from ruby_cases import evaluate

GRID = 8


def px(v):
    return v * GRID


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


def draw_and_compare(tool, work, name, script, want, far_limit=8, mean_limit=12):
    """Runs a script that ends by saving the bitmap `b` to NAME.png; compares it with `want`."""
    path = os.path.join(work, name + ".png")
    lines = evaluate(tool, script + f"\nputs b.save('{path}')\n")
    if not lines or lines[-1] != "true":
        return None, lines, ["the bitmap was not saved"]
    got = Image.open(path).convert("RGB")
    want.save(os.path.join(work, name + "_pil.png"))
    problems = []
    far = mismatches(got, want) + mismatches(want, got)
    if len(far) > far_limit:
        problems.append(f"{len(far)} pixels have no close colour within one pixel in the other picture, first at {far[:5]}")
    values = [max(p) for p in ImageChops.difference(got, want).getdata()]
    mean = sum(values) / len(values)
    if mean > mean_limit:
        problems.append(f"mean difference {mean:.2f}")
    return got, lines[:-1], problems


def bezier(points, steps=64):
    """The points along a run of cubic bezier curves (start point, then three per curve)."""
    out = [points[0]]
    for i in range(0, len(points) - 1, 3):
        p0, p1, p2, p3 = points[i:i + 4]
        for k in range(1, steps + 1):
            t = k / steps
            a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
            out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


def case_curves(tool, work):
    script = """
b = Bitmap.new(12, 6)
v = b.view
v.fill(Color.new(255, 255, 255))
v.drawArc(Color.new(220, 0, 0), [0, 0, 4, 4], 0, 180)
v.drawRoundRect(Color.new(0, 160, 0), [5, 0.5, 3, 3], 1)
v.drawClosedCurve(Color.new(0, 0, 200), [[9, 0.5], [11.5, 0.5], [11.5, 3], [9, 3]], 0)
v.drawCurve(Pen.new(Color.new(0, 0, 0), 0.5), [[0.5, 5], [4, 5]], 0)
v.drawCurve(Pen.new(Color.new(0, 0, 0), 0.5), [[0.5, 4], [4, 4], [4, 5]], 1, 1)
v.drawBeziers(Brush.new(Color.new(0, 0, 0)), [[6, 4], [7, 6], [9, 3], [10, 5]])
v.drawBeziers(Pen.new(Color.new(200, 0, 200), 0.25), [[6, 4], [7, 6], [9, 3], [10, 5], [11, 1]])
"""
    want = Image.new("RGB", (px(12), px(6)), (255, 255, 255))
    d = ImageDraw.Draw(want)
    # GDI+ angles run clockwise from the x axis, as PIL's do: 0..180 is the lower half, closed by its chord.
    d.chord([0, 0, px(4) - 1, px(4) - 1], 0, 180, fill=(220, 0, 0))
    # A corner of 1 grid unit is a quarter ellipse in an 8-pixel square: radius 4.
    d.rounded_rectangle([px(5), px(0.5), px(8) - 1, px(3.5) - 1], radius=4, fill=(0, 160, 0))
    # At tension 0 a cardinal curve is straight between its points.
    d.polygon([(px(9), px(0.5)), (px(11.5) - 1, px(0.5)), (px(11.5) - 1, px(3) - 1), (px(9), px(3) - 1)], fill=(0, 0, 200))
    d.rectangle([px(0.5), px(5) - 2, px(4) - 1, px(5) + 1], fill=(0, 0, 0))
    # The fifth point makes no whole curve and is left out.
    d.line([(x - 0.5, y - 0.5) for x, y in bezier([(px(6), px(4)), (px(7), px(6)), (px(9), px(3)), (px(10), px(5))])],
           fill=(200, 0, 200), width=2)
    _, _, problems = draw_and_compare(tool, work, "curves", script, want)
    return problems


def case_images(tool, work):
    script = """
s = Bitmap.new(2, 1)
sv = s.view
sv.fill(Color.new(255, 0, 0))
sv.drawRectangle(Color.new(0, 0, 255), [1, 0, 1, 1])
b = Bitmap.new(12, 6)
v = b.view
v.fill(Color.new(255, 255, 255))
v.drawBitmap(s, [0, 0])
v.drawBitmap(s, [0, 2, 4, 2])
v.drawBitmapSection(s, [8, 0, 8, 8], [6, 0])
v.drawBitmap(s, [6, 2], 127.5)
v.drawBitmap(s, [8, 3, 2, 1], 255, 90)
v.drawBitmap(5, [0, 0])
"""
    red, blue = (255, 0, 0), (0, 0, 255)
    source = Image.new("RGB", (16, 8), red)
    ImageDraw.Draw(source).rectangle([8, 0, 15, 7], fill=blue)
    want = Image.new("RGB", (px(12), px(6)), (255, 255, 255))
    want.paste(source, (0, 0))
    want.paste(source.resize((32, 16), Image.NEAREST), (0, 16))
    want.paste(source.crop((8, 0, 16, 8)), (48, 0))
    want.paste(Image.blend(Image.new("RGB", (16, 8), (255, 255, 255)), source, 0.5), (48, 16))
    # Turned clockwise about its centre (72, 28): the left (red) half goes to the top.
    want.paste(source.rotate(-90, expand=True), (68, 20))
    got, _, problems = draw_and_compare(tool, work, "images", script, want)
    if got:
        for (x, y), colour in [((4, 4), red), ((12, 4), blue), ((8, 20), red), ((24, 28), blue), ((52, 4), blue),
                               ((52, 20), (255, 128, 128)), ((60, 20), (128, 128, 255)), ((72, 23), red), ((72, 33), blue)]:
            c = got.getpixel((x, y))
            if max(abs(c[k] - colour[k]) for k in range(3)) > 3:
                problems.append(f"pixel {x},{y} is {c}, not {colour}")
    return problems


def case_state(tool, work):
    script = """
b = Bitmap.new(8, 8)
v = b.view
v.fill(Color.new(255, 255, 255))
puts v.translateTransform(2, 1).class
v.drawRectangle(Color.new(220, 0, 0), [0, 0, 1, 1])
v.resetTransform
v.rotateTransform(90, [4, 4])
v.drawRectangle(Color.new(0, 160, 0), [5, 3, 2, 1])
v.resetTransform
v.scaleTransform(2, [0, 6])
v.drawRectangle(Color.new(0, 0, 200), [1, 6.5, 1, 0.5])
v.setTransform(Transform.new)
v.setClip([5, 5, 2, 2])
puts v.getClip.inspect
v.fill(Color.new(0, 0, 0))
v.combineClip([6, 6, 3, 3], 'union')
puts v.getClip.inspect
v.combineClip(nil, 'UNION')
puts v.getClip.inspect
v.setClip(nil)
puts v.getClip.inspect
v.setClip([[1, 5], [3, 5], [1, 7]])
v.fill(Color.new(240, 200, 0))
v.resetClip
puts [v.setSmoothingMode('none'), v.setSmoothingMode(''), v.setTextRenderingHint('sbpp'), v.setTextRenderingHint('x')].inspect
v.setInterpolationMode('Nearest')
puts v.getInterpolationMode
puts [v.rect, v.size, v.sizePixels, v.gridStep, v.defaultGridStep].inspect
"""
    want = Image.new("RGB", (px(8), px(8)), (255, 255, 255))
    d = ImageDraw.Draw(want)
    d.rectangle([16, 8, 23, 15], fill=(220, 0, 0))
    # [40, 24, 16, 8] turned by 90 degrees about (32, 32): (x, y) goes to (64 - y, x).
    d.rectangle([32, 40, 39, 55], fill=(0, 160, 0))
    # [8, 52, 8, 4] scaled by 2 about (0, 48).
    d.rectangle([16, 56, 31, 63], fill=(0, 0, 200))
    d.rectangle([40, 40, 55, 55], fill=(0, 0, 0))
    d.polygon([(8, 40), (24, 40), (8, 56)], fill=(240, 200, 0))
    got, lines, problems = draw_and_compare(tool, work, "state", script, want)
    expected = ["Transform", "[5.0, 5.0, 2.0, 2.0]", "[5.0, 5.0, 3.0, 3.0]", "[5.0, 5.0, 3.0, 3.0]",
                "[0.0, 0.0, 8.0, 8.0]", "[1, 0, 4, 2]", "nearest",
                "[[0.0, 0.0, 8.0, 8.0], [8.0, 8.0], [64.0, 64.0], 8.0, 8.0]"]
    if lines != expected:
        problems.append(f"printed {lines} instead of {expected}")
    return problems


FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def ink_box(image):
    """The box of the pixels darker than mid-grey, or None."""
    return image.convert("L").point(lambda v: 255 if v < 128 else 0).getbbox()


def case_text(tool, work):
    from PIL import ImageFont
    font = ImageFont.truetype(FONT, 12)
    ascent, descent = font.getmetrics()
    script = """
b = Bitmap.new(16, 6)
v = b.view
v.fill(Color.new(255, 255, 255))
f = Font.new('Arial', 1.5, 0)
m = v.measureString('Hello World', f, StringFormat.new, [0, 0, 16, 4])
puts [m['width'] * 8, m['height'] * 8, m['chars'], m['lines']].inspect
m = v.measureString('Hello World', f, StringFormat.new, [1, 1])
puts [m['width'] * 8, m['chars'], m['lines'], m['bounds'][0]].inspect
puts [v.measureString('x', 'Arial', StringFormat.new, [0, 0]), v.measureString('x', f, nil, [0, 0]), v.measureString('x', f, StringFormat.new, 7)].inspect
v.drawString('Hello World', f, nil, [1, 1])
v.drawText(Color.new(0, 0, 0), 'Hello', f, StringFormat.new('far'), [0, 3, 15, 2])
v.drawString('', f)
"""
    path = os.path.join(work, "text.png")
    lines = evaluate(tool, script + f"puts b.save('{path}')\n")
    if len(lines) != 4 or lines[-1] != "true":
        return [f"printed {lines}"]
    problems = []
    width, height, chars, count = eval(lines[0])
    advance = font.getlength("Hello World")
    # libgdiplus answers whole pixels a little past the advances; PIL's are those of the same font.
    if not advance - 1 <= width <= advance + 4:
        problems.append(f"measured width {width} px, PIL's advance {advance}")
    if abs(height - (ascent + descent)) > 3:
        problems.append(f"measured height {height} px, PIL's line {ascent + descent}")
    if (chars, count) != (11, 1):
        problems.append(f"{chars} characters on {count} lines measured in a rect")
    width2, chars2, count2, x = eval(lines[1])
    if abs(width2 - width) > 1 or (chars2, count2) != (0, 0) or abs(x - 1) > 0.5:
        problems.append(f"measured from a point: {lines[1]}")
    if lines[2] != "[nil, nil, nil]":
        problems.append(f"measuring with no Font, no StringFormat or no layout gave {lines[2]}")
    got = Image.open(path).convert("RGB")
    want = Image.new("RGB", got.size, (255, 255, 255))
    d = ImageDraw.Draw(want)
    d.text((8, 8), "Hello World", font=font, fill=(0, 0, 0))
    d.text((120 - font.getlength("Hello"), 24), "Hello", font=font, fill=(0, 0, 0))
    want.save(os.path.join(work, "text_pil.png"))
    for name, box in [("first line", (0, 0, 128, 22)), ("right-aligned line", (0, 22, 128, 48))]:
        a, b = ink_box(got.crop(box)), ink_box(want.crop(box))
        if not a or not b or max(abs(a[k] - b[k]) for k in range(4)) > 3:
            problems.append(f"{name}: ink at {a}, PIL's at {b}")
    return problems


def case_brushes(tool, work):
    script = """
t = Bitmap.new(2, 2, 1)
t.setPixel(0, 0, Color.new(255, 0, 0))
t.setPixel(1, 0, Color.new(0, 255, 0))
t.setPixel(0, 1, Color.new(0, 0, 255))
t.setPixel(1, 1, Color.new(255, 255, 0))
b = Bitmap.new(8, 4)
v = b.view
v.fill(Color.new(255, 255, 255))
v.drawRectangle(LinearGradientBrush.new([0, 0, 8, 1], Color.new(255, 0, 0), Color.new(0, 0, 255), 0, false), [0, 0, 8, 1])
v.drawRectangle(TextureBrush.new(t), [0, 1, 8, 1])
g = PathGradientBrush.new([[2, 2], [6, 2], [6, 4], [2, 4]])
g.setCenterColor(Color.new(255, 255, 255))
g.setSurroundColors([Color.new(0, 0, 0)])
g.setSurroundColors([1, 2, 3, 4, 5])
v.drawRectangle(g, [2, 2, 4, 2])
puts [LinearGradientBrush.new([0, 0, 1], 1, 2, 0, true), TextureBrush.new(5), PathGradientBrush.new([5]),
      PathGradientBrush.new([[0, 0], 5, [10, 0]]).class, LinearGradientBrush.new([0, 0, 1, 1], 1, 2, 0, true).dup.class,
      (Marshal.dump(TextureBrush.new(t)) rescue 'no')].inspect
"""
    path = os.path.join(work, "brushes.png")
    lines = evaluate(tool, script + f"puts b.save('{path}')\n")
    if len(lines) != 2 or lines[-1] != "true":
        return [f"printed {lines}"]
    problems = []
    if lines[0] != '[nil, nil, nil, PathGradientBrush, LinearGradientBrush, "no"]':
        problems.append(f"printed {lines[0]}")
    got = Image.open(path).convert("RGB")
    # The ramp starts red at the rect's left edge and turns to blue along x: red falls, blue rises
    # and the two add up to 255. (GDI+ ends the ramp at the rect's right edge; libgdiplus runs it
    # one brush unit further, 9/8 of the way here, so the far end is not checked.)
    ramp = [got.getpixel((x, 4)) for x in range(64)]
    if max(abs(ramp[0][k] - (255, 0, 0)[k]) for k in range(3)) > 10:
        problems.append(f"the ramp starts {ramp[0]}, not red")
    if any(b[0] >= a[0] or b[2] <= a[2] or abs(b[0] + b[2] - 255) > 4 or b[1] for a, b in zip(ramp[::4], ramp[4::4])):
        problems.append(f"the ramp does not run from red to blue: {ramp[::8]}")
    # A texture keeps its pixel size at the default grid step and tiles from the origin.
    tile = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}
    for x in range(0, 64, 5):
        for y in range(8, 16, 3):
            if got.getpixel((x, y)) != tile[(x % 2, y % 2)]:
                problems.append(f"texture pixel {x},{y} is {got.getpixel((x, y))}, not {tile[(x % 2, y % 2)]}")
    centre, edge = got.getpixel((32, 24)), got.getpixel((17, 17))
    if min(centre) < 200 or max(edge) > 120:
        problems.append(f"path gradient: centre {centre}, edge {edge}")
    return problems


CASES = {"shapes": case_shapes, "pixels": case_pixels, "curves": case_curves, "images": case_images,
         "state": case_state, "text": case_text, "brushes": case_brushes}


if __name__ == "__main__":
    sys.exit(ruby_cases.main(sys.argv, CASES, __doc__))
