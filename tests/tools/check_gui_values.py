#!/usr/bin/env python3
"""Runs the front panel's value components (areas, points, grid units, colours, colour matrices)
with `wirebench run` and compares what they print with what python computes on its own from the
rules of each kind: numpy float32 for the single-precision arithmetic, colorsys as a second
opinion on the colour conversions, and the matrix text read by python's own float(). Prints
"ok CASE" per case, or the differences, and exits 1 when any case differs.

    check_gui_values.py TOOL [WORK_DIR] [CASE...]

Cases: records, pictures, bitmapops, bitmapfile, bitmaplists, fonts, pens, swatch, areas, points, grid, colours, ahsv, matrix (see CASES at the end). Each case is one
schematic of rows run in one process: row k gets a module input "kI<j>" per fed input j and a
module output "kO<j>" per output j; the values printed after the last step are compared.
"""
import colorsys
import json
import math
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
import check_text  # noqa: E402  (the table of rows)

check_text.TYPES.update({"Area": 8, "Colour": 13, "FloatArray": 23, "PointArray": 29, "Point": 52,
                         "ColourMatrix": 43})
Row = check_text.Row
F = wbrun.Float32
f32 = np.float32


def area(*v):
    return [F(x) for x in v]


def point(x, y):
    return [F(x), F(y)]


# The type-adaptive kinds: their connectors get the types of the row in the JSON, as a user sets
# them; an unfed input of the union is a Point (which, unlinked, gives nothing).
ADAPTIVE = {133, 430, 464, 422, 423, 424, 425}


def typed(rows, tree):
    comps = {c["label"]: c for c in tree["components"]}
    for k, row in enumerate(rows):
        if row.type_id in ADAPTIVE:
            n = 2 if row.type_id == 133 else 1
            comps[f"c{k}"]["inputs"] = [{"type": check_text.TYPES[row.inputs.get(j, ("Point",))[0]]} for j in range(n)]
            comps[f"c{k}"]["outputs"] = [{"type": check_text.TYPES[t]} for t in row.outputs]
    return tree


def check_rows(case, tool, work, rows, extra_steps=()):
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(typed(rows, check_text.schematic(rows)), f)
    last = dict(wbrun.run(tool, path, check_text.row_steps(rows) + list(extra_steps)))
    return check_text.row_problems(rows, last, wbrun.same)


# --- areas and points ------------------------------------------------------------------------

def normalised(x, y, w, h):
    if w < 0:
        x, w = x + w, -w
    if h < 0:
        y, h = y + h, -h
    return x, y, w, h


def alignment(text, vertical):
    t = text.lower()
    if t in ("center", "centre", "middle", "1"):
        return 1
    if t in ("far", "2") or t == ("bottom" if vertical else "right"):
        return 2
    return 0


def aligned(c, r, text):
    h, v = alignment(text, False), alignment(text, True)
    x = [c[0], f32(c[0]) + (f32(c[2]) - f32(r[2])) * f32(0.5), f32(c[0]) + f32(c[2]) - f32(r[2])][h]
    y = [c[1], f32(c[1]) + (f32(c[3]) - f32(r[3])) * f32(0.5), f32(c[1]) + f32(c[3]) - f32(r[3])][v]
    return area(x, y, r[2], r[3])


def in_polygon(p, poly):
    """The even-odd crossing test in float32, edge by edge from the last vertex round."""
    if len(poly) < 3:
        return False
    px, py = f32(p[0]), f32(p[1])
    inside, prev = False, poly[-1]
    for c in poly:
        cx, cy, qx, qy = f32(c[0]), f32(c[1]), f32(prev[0]), f32(prev[1])
        if (py < cy) != (py < qy) and px < (py - cy) * (qx - cx) / (qy - cy) + cx:
            inside = not inside
        prev = c
    return inside


def case_areas(tool, work):
    Fl, A, P, PA, S = "Float", "Area", "Point", "PointArray", "String"
    rows = []
    for a in [(1, 2, 3, 4), (5, 6, -3, -4), (0.1, -0.5, 0, 2.5)]:
        rows.append(Row(54, {i: (Fl, v) for i, v in enumerate(a)}, [A], [area(*a)]))
        rows.append(Row(130, {0: (A, list(a))}, [Fl] * 4, [F(v) for v in a]))
        rows.append(Row(630, {0: (A, list(a))}, [P, P],
                        [point(*normalised(*a)[:2]),
                         point(normalised(*a)[0] + normalised(*a)[2], normalised(*a)[1] + normalised(*a)[3])]))
        rows.append(Row(632, {0: (A, list(a))}, [P], [point(f32(a[0]) + f32(a[2]) * f32(0.5),
                                                            f32(a[1]) + f32(a[3]) * f32(0.5))]))
    rows.append(Row(130, {}, ["Float"] * 4, [F(0)] * 4))
    rows.append(Row(630, {}, [P, P], [point(0, 0), point(0, 0)]))
    rows.append(Row(632, {}, [P], [point(0, 0)]))
    for p, q in [((1, 2), (4, 8)), ((4, 8), (1, 2)), ((3, 1), (1, 3))]:
        rows.append(Row(631, {0: (P, list(p)), 1: (P, list(q))}, [A],
                        [area(*normalised(p[0], p[1], q[0] - p[0], q[1] - p[1]))]))
    # Around a point: both sizes, the width only (a square), neither (empty at the point).
    rows.append(Row(643, {0: (P, [10, 20]), 1: (Fl, 4), 2: (Fl, 2)}, [A], [area(8, 19, 4, 2)]))
    rows.append(Row(643, {0: (P, [10, 20]), 1: (Fl, 3)}, [A], [area(8.5, 18.5, 3, 3)]))
    rows.append(Row(643, {0: (P, [10, 20]), 2: (Fl, 5)}, [A], [area(7.5, 17.5, 5, 5)]))
    rows.append(Row(643, {0: (P, [10, 20])}, [A], [area(10, 20, 0, 0)]))
    c, r = [2, 3, 20, 10], [0, 0, 4, 2]
    for text in ["center", "CENTRE", "Middle", "1", "right", "bottom", "far", "2", "", "left", "top", "near"]:
        rows.append(Row(69, {0: (A, c), 1: (A, r), 2: (S, text), 3: (S, "bottom")}, [A], [aligned(c, r, text)]))
    rows.append(Row(69, {0: (A, c), 2: (S, "center")}, [A], [area(0, 0, 0, 0)]))
    rows.append(Row(69, {1: (A, r), 2: (S, "center")}, [A], [area(*r)]))
    # Unions: areas, points and point lists in each position; none at all answers none.
    a, b = [1, 2, 3, 4], [-2, 5, 1, 10]
    pts, one = [[3, 9], [7, -1], [5, 5]], [[6, 6]]

    def rect_of(kind, v):
        if kind == A:
            return v
        if kind == P:
            return [v[0], v[1], 0, 0]
        xs, ys = [q[0] for q in v], [q[1] for q in v]
        return [min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)]

    def union(u, v):
        x, y = min(u[0], v[0]), min(u[1], v[1])
        return area(x, y, max(u[0] + u[2], v[0] + v[2]) - x, max(u[1] + u[3], v[1] + v[3]) - y)

    for (k0, v0), (k1, v1) in [((A, a), (A, b)), ((A, a), (P, [10, -3])), ((P, [0, 0]), (PA, pts)),
                               ((PA, pts), (A, b)), ((PA, one), (PA, pts)), ((P, [4, 4]), (P, [1, 7]))]:
        rows.append(Row(133, {0: (k0, v0), 1: (k1, v1)}, [A], [union(rect_of(k0, v0), rect_of(k1, v1))]))
    rows.append(Row(133, {0: (A, a)}, [A], [area(*a)]))
    rows.append(Row(133, {1: (PA, one)}, [A], [area(6, 6, 0, 0)]))
    rows.append(Row(133, {0: (A, None), 1: (A, None)}, [A], [None]))
    return check_rows("areas", tool, work, rows) + check_none_union(tool, work)


def check_none_union(tool, work):
    """A union whose two inputs give nothing answers none (printed as null)."""
    rows = [Row(133, {0: ("Area", None), 1: ("PointArray", [])}, ["Area"], [None])]
    path = os.path.join(work, "union-none.json")
    with open(path, "w") as f:
        json.dump(typed(rows, check_text.schematic(rows)), f)
    got = dict(wbrun.run(tool, path, ["0I1=[]"])).get("0O0", "missing")
    return [] if got is None else [f"union of nothing: got {got!r}, expected null"]


def case_points(tool, work):
    Fl, A, P, PA, FA = "Float", "Area", "Point", "PointArray", "FloatArray"
    rows = [Row(389, {0: (Fl, 1.5), 1: (Fl, -2)}, [P], [point(1.5, -2)]),
            Row(390, {0: (P, [3.25, -7])}, [Fl, Fl], [F(3.25), F(-7)])]
    box = [2, 3, 4, 5]
    for p in [(2, 3), (6, 8), (6, 3), (2, 8), (4, 5), (6.01, 5), (1.99, 5), (4, 8.01)]:
        inside = box[0] <= p[0] <= box[0] + box[2] and box[1] <= p[1] <= box[1] + box[3]
        rows.append(Row(633, {0: (A, box), 1: (P, list(p))}, ["Boolean"], [inside]))
    rows.append(Row(633, {0: (A, [6, 8, -4, -5]), 1: (P, [2, 3])}, ["Boolean"], [True]))
    rows.append(Row(633, {1: (P, [0, 0])}, ["Boolean"], [False]))
    square = [[0, 0], [10, 0], [10, 10], [0, 10]]
    star = [[5, 0], [6.5, 3.5], [10, 4], [7.5, 6.5], [8, 10], [5, 8], [2, 10], [2.5, 6.5], [0, 4], [3.5, 3.5]]
    crossed = [[0, 0], [10, 10], [10, 0], [0, 10]]
    for poly in [square, star, crossed, [[0, 0], [10, 10]]]:
        for p in [(5, 5), (15, 5), (1, 9), (5, 1.5), (9.5, 5), (2.2, 9.5), (5, -1)]:
            rows.append(Row(641, {0: (PA, poly), 1: (P, list(p))}, ["Boolean"], [in_polygon(p, poly)]))
    rows.append(Row(641, {1: (P, [1, 1])}, ["Boolean"], [False]))
    xs, ys = [1, 2, 3, 4, 5], [-1, -2, -3]
    rows.append(Row(242, {0: (FA, xs), 1: (FA, ys)}, [PA], [[point(x, y) for x, y in zip(xs, ys)]]))
    rows.append(Row(242, {0: (FA, xs)}, [PA], [[]]))
    rows.append(Row(285, {0: (PA, star)}, [FA, FA], [[F(q[0]) for q in star], [F(q[1]) for q in star]]))
    rows.append(Row(285, {}, [FA, FA], [[], []]))
    return check_rows("points", tool, work, rows)


def case_grid(tool, work):
    rows = []
    for tid, factor in [(430, 8.0), (464, 0.125)]:
        s = lambda v: F(f32(v) * f32(factor))  # noqa: E731
        rows += [Row(tid, {0: ("Float", 2.5)}, ["Float"], [s(2.5)]),
                 Row(tid, {0: ("Point", [1, -3])}, ["Point"], [[s(1), s(-3)]]),
                 Row(tid, {0: ("Area", [1, 2, 3, 4])}, ["Area"], [[s(1), s(2), s(3), s(4)]]),
                 Row(tid, {0: ("FloatArray", [0.5, 16])}, ["FloatArray"], [[s(0.5), s(16)]]),
                 Row(tid, {0: ("PointArray", [[8, 24]])}, ["PointArray"], [[[s(8), s(24)]]])]
    # The older kinds of a fixed type.
    rows += [Row(423, {0: ("Area", [1, 2, 3, 4])}, ["Area"], [area(8, 16, 24, 32)]),
             Row(422, {0: ("Float", 3)}, ["Float"], [F(24)]),
             Row(425, {0: ("Area", [8, 16, 24, 32])}, ["Area"], [area(1, 2, 3, 4)]),
             Row(424, {0: ("Float", 4)}, ["Float"], [F(0.5)])]
    return check_rows("grid", tool, work, rows)


# --- colours ---------------------------------------------------------------------------------

def ahsv_to_argb(a, hue, sat, val):
    """In single precision, channel factors per 120-degree sector, truncated toward zero."""
    h = f32(hue)
    while h < 0:
        h = f32(h + f32(360))
    while h > 360:
        h = f32(h - f32(360))
    s, v = f32(sat) / f32(255), f32(val) / f32(255)
    n = f32(1) - s
    sixty = f32(60)
    if h < 120:
        fr, fg, fb = (f32(120) - h) / sixty, h / sixty, f32(0)
    elif h < 240:
        fr, fg, fb = f32(0), (f32(240) - h) / sixty, (h - f32(120)) / sixty
    else:
        fr, fg, fb = (h - f32(240)) / sixty, f32(0), (f32(360) - h) / sixty

    def ch(fac):
        return int(math.trunc(float((min(f32(1), fac) * s + n) * v * f32(255)))) & 0xFF

    return ((a & 0xFF) << 24) | (ch(fr) << 16) | (ch(fg) << 8) | ch(fb)


def round_half_away(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


def argb_to_ahsv(c):
    r, g, b = ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0
    mx, mn = max(r, g, b), min(r, g, b)
    d = mx - mn
    sat = d / mx if mx > 0 else 0.0
    h = 0.0
    if d != 0:
        if mx == r and mx != g:
            h = (g - b) / d
        if mx == g and mx != b:
            h = h + (b - r) / d + 2
        if mx == b and mx != r:
            h = h + (r - g) / d + 4
        h *= 60
        while h < 0:
            h += 360
        while h > 360:
            h -= 360
    return [c >> 24, round_half_away(h), round_half_away(sat * 255), round_half_away(mx * 255)]


def colorsys_disagreements():
    """colorsys as a second opinion: hue, saturation and value agree with the model within rounding."""
    out = []
    for c in COLOURS:
        _, h, s, v = argb_to_ahsv(c)
        ch, cs, cv = colorsys.rgb_to_hsv(((c >> 16) & 0xFF) / 255, ((c >> 8) & 0xFF) / 255, (c & 0xFF) / 255)
        if abs(v - cv * 255) > 0.5 or abs(s - cs * 255) > 0.5 or (cs and min(abs(h - ch * 360), 360 - abs(h - ch * 360)) > 0.5):
            out.append(f"model and colorsys differ on {c:08X}")
    for hue, sat, val in HSV:
        want = colorsys.hsv_to_rgb((hue % 360) / 360, sat / 255, val / 255)
        got = ahsv_to_argb(255, hue, sat, val)
        for k, w in enumerate(want):
            if abs(((got >> (16 - 8 * k)) & 0xFF) - w * 255) > 1.0:
                out.append(f"model and colorsys differ on hsv {hue, sat, val}")
                break
    return out


COLOURS = [0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0x80FFFF00, 0x00FF00FF, 0xFF00FFFF,
           0xFF336699, 0x12C0FFEE, 0xFF7F7F80, 0xFFFF8000, 0xFF010203, 0xFFFE0101, 0xFF123456]
HSV = [(0, 255, 255), (30, 255, 255), (60, 255, 255), (119, 200, 255), (120, 255, 128), (180, 100, 200),
       (239, 255, 255), (240, 255, 255), (300, 255, 255), (359, 255, 255), (360, 255, 255), (-30, 255, 255),
       (400, 128, 64), (45, 0, 200), (210, 77, 33), (-400, 255, 255), (721, 90, 250)]


def case_colours(tool, work):
    I, C = "Int", "Colour"
    rows = []
    for a, r, g, b in [(255, 300, 0, 0), (-1, 256, 1, 255), (128, 12, 34, 56), (0, -256, 511, 65535)]:
        rows.append(Row(64, {0: (I, a), 1: (I, r), 2: (I, g), 3: (I, b)}, [C],
                        [(a & 255) << 24 | (r & 255) << 16 | (g & 255) << 8 | (b & 255)]))
    for c in COLOURS:
        rows.append(Row(223, {0: (C, c)}, [I] * 4, [c >> 24, (c >> 16) & 255, (c >> 8) & 255, c & 255]))
    rows.append(Row(223, {}, [I] * 4, [0] * 4))
    rows.append(Row(142, {}, [I] * 4, [0] * 4))
    # The colour component takes its input on a trigger; unlinked, a trigger makes it opaque black.
    rows.append(Row(403, {0: (C, 0x40123456)}, [C], [0x40123456]))
    rows.append(Row(403, {0: ("Trigger", None)}, [C], [0xFF000000], triggers=(0,), data=[{"u8": 0}, {"u8": 0}, {"u8": 0x20}, {"u8": 1}, {"u8": 2},
                                                          {"u8": 3}]))
    problems = check_rows("colours", tool, work, rows)
    # A kept colour as loaded, before any trigger.
    kept = [Row(403, {}, [C], [0x20010203], data=[{"u8": 0}, {"u8": 0}, {"u8": 0x20}, {"u8": 1}, {"u8": 2},
                                                   {"u8": 3}])]
    return problems + check_rows("colours-kept", tool, work, kept)


def case_ahsv(tool, work):
    I, C = "Int", "Colour"
    rows = [Row(143, {0: (I, 200), 1: (I, h), 2: (I, s), 3: (I, v)}, [C], [ahsv_to_argb(200, h, s, v)])
            for h, s, v in HSV]
    rows += [Row(142, {0: (C, c)}, [I] * 4, argb_to_ahsv(c)) for c in COLOURS]
    # The Part's own examples.
    assert ahsv_to_argb(255, 0, 255, 255) == 0xFFFF0000 and ahsv_to_argb(255, 30, 255, 255) == 0xFFFF7F00
    assert argb_to_ahsv(0xFF0000FF)[1] == 240 and argb_to_ahsv(0xFF000000) == [255, 0, 0, 0]
    return colorsys_disagreements() + check_rows("ahsv", tool, work, rows)


# --- colour matrices -------------------------------------------------------------------------

IDENTITY = [1.0 if i % 6 == 0 else 0.0 for i in range(25)]
NUMBER = r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?"


def parse_matrix(text):
    """25 numbers, each followed by a comma (optional after the last), blanks between; None when
    the text is not one."""
    import re
    t = text.rstrip()
    if t and not t.endswith(","):
        t += ","
    values, pos = [], 0
    for _ in range(25):
        m = re.compile(r"\s*(" + NUMBER + r")\s*,").match(t, pos)
        if not m:
            return None
        values.append(float(m.group(1)))
        pos = m.end()
    return values if not t[pos:].strip() else None


def matrix_text(values, sep=", "):
    return sep.join(repr(v) if isinstance(v, float) else str(v) for v in values)


def case_matrix(tool, work):
    S, M = "String", "ColourMatrix"
    ident = matrix_text([1 if i % 6 == 0 else 0 for i in range(25)])
    scale = [0.5 * (i % 6 == 0) + (i == 19) * 0.25 for i in range(25)]
    texts = [ident, ident + ",", ident + "  \t ", " " + matrix_text(scale, " ,\t"),
             ", ".join(["1"] * 24), ", ".join(["2"] * 26), matrix_text(["-1.5", "+.5", "2E1", "3e-1", "4."] * 5),
             ", ".join(["1"] * 24 + ["1e"]), ", ".join(["1"] * 24 + ["."]), ", ".join(["0x1"] * 25), "",
             ", ".join(["1"] * 25 + [""]) + ",", ", ".join(["7"] * 12 + ["x"] + ["7"] * 12)]
    rows = []
    for text in texts:
        parsed = parse_matrix(text)
        # A text that fails leaves the component's matrix as it was: here the identity.
        rows.append(Row(373, {1: (S, text)}, [M, "Boolean"], [[F(v) for v in (parsed or IDENTITY)], parsed is not None]))
    problems = check_rows("matrix", tool, work, rows)
    # One component after a good text then a bad one keeps the good matrix; a second component's
    # failure leaves the first alone; setting elements passes the matrix on with one changed.
    good = [float(i) for i in range(25)]
    rows = [Row(373, {1: (S, matrix_text(good))}, [M, "Boolean"], [[F(v) for v in good], False]),
            Row(373, {1: (S, "1, 2")}, [M, "Boolean"], [[F(v) for v in IDENTITY], False])]
    for row, col in [(3, 4), (0, 0), (5, 0), (0, -1), (4, 4)]:
        want = list(IDENTITY)
        if 0 <= row <= 4 and 0 <= col <= 4:
            want[row * 5 + col] = 0.75
        rows.append(Row(374, {0: (S, ident), 1: ("Int", row), 2: ("Int", col), 3: ("Float", 0.75)}, [M],
                        [[F(v) for v in want]]))
    path_rows = rows
    problems += check_set_rows(tool, work, path_rows)
    return problems


def check_set_rows(tool, work, rows):
    """Rows 0 and 1 are matrix components fed twice (a good text, then `1, 2`); the set rows get a
    matrix component of their own between their text input and input 0."""
    comps, links = [], []
    for k, row in enumerate(rows):
        y = 2 + 14 * k
        me = len(comps)
        comps.append({"type": row.type_id, "label": f"c{k}", "x": 30, "y": y})
        if row.type_id == 374:
            comps.append({"type": 373, "label": f"m{k}", "x": 15, "y": y})
            comps.append({"type": 138, "label": f"{k}I0", "x": 1, "y": y, "outputs": [{"type": 1}]})
            links += [{"from": [me + 2, 0], "to": [me + 1, 1]}, {"from": [me + 1, 0], "to": [me, 0]}]
            feeds = [(j, t) for j, (t, _) in row.inputs.items() if j > 0]
        else:
            feeds = [(j, t) for j, (t, _) in row.inputs.items()]
        for j, t in feeds:
            comps.append({"type": 138, "label": f"{k}I{j}", "x": 1, "y": y + 2 * j,
                          "outputs": [{"type": check_text.TYPES[t]}]})
            links.append({"from": [len(comps) - 1, 0], "to": [me, j]})
        for j, t in enumerate(row.outputs):
            comps.append({"type": 139, "label": f"{k}O{j}", "x": 45, "y": y + 2 * j,
                          "inputs": [{"type": check_text.TYPES[t]}]})
            links.append({"from": [me, j], "to": [len(comps) - 1, 0]})
    path = os.path.join(work, "matrix-set.json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": "m", "components": comps, "links": links}, f)
    steps = [f"{k}I{j}={json.dumps(v)}" for k, row in enumerate(rows) for j, (_, v) in sorted(row.inputs.items())]
    steps += ["0I1=\"1, 2\""]
    last = dict(wbrun.run(tool, path, steps))
    problems = []
    for k, row in enumerate(rows):
        for j, want in enumerate(row.expected):
            got = last.get(f"{k}O{j}")
            if not wbrun.same(want, got):
                problems.append(f"set row {k} (type {row.type_id}) output {j}: got {got!r}, expected {want!r}")
    return problems


# --- records ---------------------------------------------------------------------------------

def tool_run(tool, *args):
    return wbrun.call([tool, *args], capture_output=True, text=True)


def case_records(tool, work):
    """Records written by hand with struct, loaded, saved again by `module resave` and read back:
    the colour (property record, then alpha, red, green, blue), the background colour (red, green,
    blue; always opaque once read), the union and the grid converter (connector types and pins),
    the pen (property record, then its paint tool), the brushes (their paint tools), the font
    (property record, face, size, style, then the fallback names) and the held bitmap (a flag, then
    the picture in PNG)."""
    def u8s(*v):
        return [{"u8": x} for x in v]

    def i32s(*v):
        return [{"i32": x} for x in v]

    types = lambda ins, outs, pins: i32s(len(ins), *ins, len(outs), *outs, len(pins), *pins, 0)  # noqa: E731
    comps = [{"type": 403, "label": "col", "x": 2, "y": 2, "data": u8s(1, 0, 0x80, 0x11, 0x22, 0x33)},
             {"type": 1055, "label": "bg", "x": 2, "y": 10, "data": u8s(0x44, 0x55, 0x66)},
             {"type": 133, "label": "uni", "x": 2, "y": 16, "data": types([8, 29], [8], [1])},
             {"type": 430, "label": "grid", "x": 2, "y": 22, "data": types([52], [52], [0])},
             {"type": 139, "label": "out", "x": 20, "y": 2, "inputs": [{"type": 13}]},
             {"type": 214, "label": "pen", "x": 2, "y": 28,
              "data": u8s(0, 0) + [{"u32": 1}, {"f32": 2.5}, {"u32": 0x80FF0000}, {"u32": 3}]},
             {"type": 351, "label": "solid", "x": 2, "y": 34, "data": [{"u32": 2}, {"u32": 0x11223344}]},
             {"type": 354, "label": "hatch", "x": 2, "y": 40,
              "data": [{"u32": 5}, {"u32": 0xFF0000FF}, {"u32": 0x00FFFFFF}, {"u32": 50}]},
             {"type": 352, "label": "linear", "x": 2, "y": 46,
              "data": [{"u32": 3}, {"u32": 0xFFFF0000}, {"u32": 0xFF0000FF}, {"f32": 0.875}, {"f32": 1.875},
                       {"f32": 4.25}, {"f32": 2.25}, {"f32": 30.0}, {"u32": 2}]},
             {"type": 382, "label": "attr", "x": 12, "y": 28}]
    comps += [{"type": 139, "label": f"pen{j}", "x": 20, "y": 28 + 2 * j, "inputs": [{"type": t}]}
              for j, t in enumerate((13, 2, 1))]
    from PIL import Image
    import io
    held = Image.fromarray(np.arange(3 * 5 * 4, dtype=np.uint8).reshape(3, 5, 4) * 4 | 3, "RGBA").convert("RGB")
    png = io.BytesIO()
    held.save(png, "PNG")
    comps.append({"type": 281, "label": "hold", "x": 2, "y": 58,
                  "data": (struct.pack("<BI", 1, len(png.getvalue())) + png.getvalue()).hex()})
    comps.append({"type": 215, "label": "font", "x": 2, "y": 52,
                  "data": u8s(0, 0) + [{"str": "Courier New"}, {"f32": 1.5}, {"i32": 5}, {"i32": 2}, {"str": "Arial"},
                                       {"str": ""}]})
    base = os.path.join(work, "records")
    with open(base + ".json", "w") as f:
        json.dump({"type": 1, "label": "records", "components": comps,
                   "links": [{"from": [0, 0], "to": [4, 0]}, {"from": [5, 0], "to": [9, 0]}] +
                  [{"from": [9, j], "to": [10 + j, 0]} for j in range(3)]}, f)
    records, failed = wbrun.resaved_records(tool, base + ".json", base + ".bin", base + "2.bin")
    if failed:
        return [failed]
    want = {"col": struct.pack("<BB4B", 1, 0, 0x80, 0x11, 0x22, 0x33), "bg": struct.pack("<3B", 0x44, 0x55, 0x66),
            "uni": struct.pack("<8i", 2, 8, 29, 1, 8, 1, 1, 0), "grid": struct.pack("<7i", 1, 52, 1, 52, 1, 0, 0),
            "pen": struct.pack("<BBIfII", 0, 0, 1, 2.5, 0x80FF0000, 3), "solid": struct.pack("<II", 2, 0x11223344),
            "hatch": struct.pack("<4I", 5, 0xFF0000FF, 0x00FFFFFF, 50),
            "linear": struct.pack("<3I5fI", 3, 0xFFFF0000, 0xFF0000FF, 0.875, 1.875, 4.25, 2.25, 30.0, 2),
            "font": struct.pack("<BBB11sfiiB5sB", 0, 0, 11, b"Courier New", 1.5, 5, 2, 5, b"Arial", 0)}
    problems = [f"{k}: record {records.get(k, b'').hex()} instead of {v.hex()}" for k, v in want.items()
                if records.get(k) != v]
    hold = records.get("hold", bytes(5))
    flag, count = struct.unpack_from("<BI", hold)
    if flag != 1 or count != len(hold) - 5 or not np.array_equal(
            np.array(Image.open(io.BytesIO(hold[5:])).convert("RGB")), np.array(held)):
        problems.append("the held bitmap is not written back as the same pixels")
    flag, editor, a, red, g, b = struct.unpack("<BB4B", records.get("col", bytes(6)))
    printed = dict(wbrun.run(tool, base + "2.bin", []))
    if printed.get("out") != (a << 24 | red << 16 | g << 8 | b):
        problems.append(f"the resaved colour runs as {printed.get('out')!r}")
    # The loaded pen serves before any trigger.
    _, _, _, width, colour, dash = struct.unpack("<BBIfII", records.get("pen", bytes(18)))
    pen = [printed.get(f"pen{j}") for j in range(3)]
    if not wbrun.same([colour, F(width), ["solid", "dash", "dot", "dashdot", "dashdotdot"][dash]], pen):
        problems.append(f"the resaved pen runs as {pen!r}")
    return problems


def case_swatch(tool, work):
    """The colour component's body drawn by `wirebench draw module` at scale 2 (16 pixels to a grid
    unit): a swatch of 2.25 x 2 units in the colour (over a checkerboard of white and C8C8C8 grey
    where it is transparent), the alpha track 2.75 units below the swatch's top, 3.5 units long from
    0.625 units left of the swatch, and the marker's centre alpha / 255 of the way along it."""
    from PIL import Image
    z = 16
    colours = [0xFF0080FF, 0x80FF0000, 0x20FF0000]
    comps = [{"type": 403, "label": f"c{k}", "x": 2 + 12 * k, "y": 2,
              "data": [{"u8": 0}, {"u8": 0}] + [{"u8": (c >> s) & 255} for s in (24, 16, 8, 0)]}
             for k, c in enumerate(colours)]
    base = os.path.join(work, "swatch")
    with open(base + ".json", "w") as f:
        json.dump({"type": 1, "label": "swatch", "components": comps, "links": []}, f)
    for args in (["module", "build", base + ".json", base + ".bin"], ["draw", "module", base + ".bin", base + ".png",
                                                                      "--scale", "2"]):
        r = tool_run(tool, *args)
        if r.returncode != 0:
            return [f"{' '.join(args)}: {r.stdout}{r.stderr}"]
    img = np.array(Image.open(base + ".png").convert("RGB")).astype(int)
    problems = []
    for c in colours:
        a, rgb = (c >> 24) / 255, np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255])
        over = [rgb * a + np.array(back) * (1 - a) for back in ((255, 255, 255), (200, 200, 200))]
        near = np.zeros(img.shape[:2], bool)
        for o in over:
            near |= np.all(np.abs(img - o) <= 2, axis=2)
        ys, xs = np.nonzero(near)
        if len(xs) < 100:
            problems.append(f"{c:08X}: no swatch found")
            continue
        left, top, width, height = xs.min(), ys.min(), xs.max() - xs.min(), ys.max() - ys.min()
        if abs(width - 2.25 * z) > 2 or abs(height - 2 * z) > 2:
            problems.append(f"{c:08X}: swatch {width} x {height} pixels, expected {2.25 * z} x {2 * z}")
        dark = np.all(img < 40, axis=2)
        track = [y for y in range(top + int(2.75 * z) - 2, top + int(2.75 * z) + 3)
                 if dark[y, left - z // 2:left + int(2.8 * z)].sum() > 3 * z]
        if not track:
            problems.append(f"{c:08X}: no alpha track 2.75 units below the swatch")
        # Measured from the swatch's middle, which the 1-pixel inset of its checkerboard keeps.
        middle = left + width / 2
        row = top + int(3.25 * z)
        marker = np.nonzero(dark[row, left - z:left + 4 * z])[0]
        want = (c >> 24) / 255 * 3.5 * z - 0.625 * z - 1.125 * z
        got = marker.mean() + left - z - middle if len(marker) else None
        if got is None or abs(got - want) > 1.5:
            problems.append(f"{c:08X}: marker centre at {got} pixels from the swatch, expected {want:.1f}")
    return problems


# --- pens and brushes --------------------------------------------------------------------------

DASH_NAMES = {"dash": "dash", "1": "dash", "dot": "dot", "2": "dot", "dashdot": "dashdot", "3": "dashdot",
              "dashdotdot": "dashdotdot", "4": "dashdotdot"}


def case_pens(tool, work):
    """A pen taken apart again by the pen attributes: its colour (opaque black when none), its width
    (0.2 unless greater than 0) and its dash style by name (lower-cased; unknown names are solid);
    a brush gives no colour, width 0 and no name."""
    cases = [(0x80112233, 1.5, "dash"), (0xFF00FF00, 0, "DOT"), (None, -2, "DashDot"), (0x01020304, 0.25, "4"),
             (0xFFFFFFFF, 3, "3"), (0xFF000001, 1, "dashes"), (0xFF0000FF, 0.1, ""), (0xFFABCDEF, 7, "2")]
    comps, links, steps, want = [], [], [], {}
    for k, (colour, width, dash) in enumerate(cases):
        y = 2 + 10 * k
        n = len(comps)
        comps += [{"type": 214, "label": f"pen{k}", "x": 20, "y": y},
                  {"type": 382, "label": f"attr{k}", "x": 30, "y": y},
                  {"type": 138, "label": f"{k}c", "x": 1, "y": y, "outputs": [{"type": 13}]},
                  {"type": 138, "label": f"{k}w", "x": 1, "y": y + 2, "outputs": [{"type": 2}]},
                  {"type": 138, "label": f"{k}d", "x": 1, "y": y + 4, "outputs": [{"type": 1}]}]
        links += [{"from": [n + 2, 0], "to": [n, 0]}, {"from": [n + 3, 0], "to": [n, 1]},
                  {"from": [n + 4, 0], "to": [n, 2]}, {"from": [n, 0], "to": [n + 1, 0]}]
        for j, t in enumerate((13, 2, 1)):
            comps.append({"type": 139, "label": f"{k}O{j}", "x": 45, "y": y + 2 * j, "inputs": [{"type": t}]})
            links.append({"from": [n + 1, j], "to": [len(comps) - 1, 0]})
        if colour is not None:
            steps.append(f"{k}c={colour}")
        steps += [f"{k}w={width}", f"{k}d={json.dumps(dash)}"]
        want[f"{k}O0"] = 0xFF000000 if colour is None else colour
        want[f"{k}O1"] = F(width if width > 0 else 0.2)
        want[f"{k}O2"] = DASH_NAMES.get(dash.lower(), "solid")
    n = len(comps)
    comps += [{"type": 351, "label": "brush", "x": 20, "y": 100}, {"type": 382, "label": "battr", "x": 30, "y": 100},
              {"type": 138, "label": "bc", "x": 1, "y": 100, "outputs": [{"type": 13}]}]
    links += [{"from": [n + 2, 0], "to": [n, 0]}, {"from": [n, 0], "to": [n + 1, 0]}]
    for j, t in enumerate((13, 2, 1)):
        comps.append({"type": 139, "label": f"bO{j}", "x": 45, "y": 100 + 2 * j, "inputs": [{"type": t}]})
        links.append({"from": [n + 1, j], "to": [len(comps) - 1, 0]})
    steps.append("bc=4278190335")
    want.update({"bO0": None, "bO1": F(0), "bO2": ""})
    path = os.path.join(work, "pens.json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": "pens", "components": comps, "links": links}, f)
    last = dict(wbrun.run(tool, path, steps))
    return [f"{name}: got {last.get(name, 'missing')!r}, expected {w!r}" for name, w in want.items()
            if not wbrun.same(w, last.get(name, "missing"))]


# --- fonts and text measuring ----------------------------------------------------------------

def style_words(style):
    if style & ~0xF:
        return str(style)
    return ", ".join(w for bit, w in ((1, "bold"), (2, "italic"), (4, "underline"), (8, "strike")) if style & bit)


def style_bits(text):
    import re
    m = re.match(r"\s*([-+]?\d+)", text)
    if m and int(m.group(1)):
        return int(m.group(1))
    t = text.lower()
    return sum(bit for bit, w in ((1, "bold"), (2, "italic"), (4, "underline"), (8, "strike")) if w in t)


def font_file(face, style):
    import subprocess
    spec = face + (":bold" if style & 1 else "") + (":italic" if style & 2 else "")
    return subprocess.run(["fc-match", "-f", "%{file}", spec], capture_output=True, text=True).stdout


def case_fonts(tool, work):
    """Fonts taken apart again (face, size 1.0 unless greater than 0, style words), and text measured
    in a layout area: the box's width and height against PIL's advance width and ascent plus
    descent of the same font file (fontconfig's pick for the face), the box centred in the area
    without a string format; an empty text or no area measures (0, 0, 0, 0)."""
    from PIL import ImageFont
    cases = [("Arial", 2, "bold, italic", "Hello World", [1, 2, 30, 10]),
             ("Times New Roman", 1.5, "", "Wirebench", [0, 0, 12, 3]),
             ("Courier New", 0, "2", "mono spaced", [-4, 5, 20, 4]),
             ("Arial", -3, "BOLD", "Ag", [2, 2, 6, 6]),
             ("Arial", 3, "underline,strike", "", [0, 0, 10, 10]),
             ("Arial", 1, "16", "no area", None)]
    comps, links, steps, want, measured = [], [], [], {}, {}
    for k, (face, size, style, text, area) in enumerate(cases):
        y, n = 2 + 20 * k, len(comps)
        comps += [{"type": 215, "label": f"font{k}", "x": 10, "y": y}, {"type": 1015, "label": f"meas{k}", "x": 20, "y": y},
                  {"type": 381, "label": f"attr{k}", "x": 20, "y": y + 10}]
        ins = [("face", 1, n, 0), ("size", 2, n, 1), ("style", 1, n, 2), ("text", 1, n + 1, 0)]
        if area is not None:
            ins.append(("area", 8, n + 1, 1))
        for name, t, to, pin in ins:
            comps.append({"type": 138, "label": f"{k}{name}", "x": 1, "y": y + 2 * len(links), "outputs": [{"type": t}]})
            links.append({"from": [len(comps) - 1, 0], "to": [to, pin]})
        links += [{"from": [n, 0], "to": [n + 1, 2]}, {"from": [n, 0], "to": [n + 2, 0]}]
        for name, t, frm in (("box", 8, [n + 1, 0]), ("face", 1, [n + 2, 0]), ("size", 2, [n + 2, 1]),
                             ("style", 1, [n + 2, 2])):
            comps.append({"type": 139, "label": f"{k}O{name}", "x": 30, "y": y + 2 * len(comps) % 18,
                          "inputs": [{"type": t}]})
            links.append({"from": frm, "to": [len(comps) - 1, 0]})
        steps += [f"{k}face={json.dumps(face)}", f"{k}size={size}", f"{k}style={json.dumps(style)}",
                  f"{k}text={json.dumps(text)}"] + ([f"{k}area={json.dumps(area)}"] if area else [])
        bits, em = style_bits(style), size if size > 0 else 1.0
        want.update({f"{k}Oface": face, f"{k}Osize": F(em), f"{k}Ostyle": style_words(bits)})
        if not text or area is None:
            want[f"{k}Obox"] = [F(0)] * 4
        else:
            pil = ImageFont.truetype(font_file(face, bits), int(em * 64))
            ascent, descent = pil.getmetrics()
            measured[k] = (pil.getlength(text) / 64, (ascent + descent) / 64, area, em)
    path = os.path.join(work, "fonts.json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": "fonts", "components": comps, "links": links}, f)
    last = dict(wbrun.run(tool, path, steps))
    problems = [f"{name}: got {last.get(name, 'missing')!r}, expected {w!r}" for name, w in want.items()
                if not wbrun.same(w, last.get(name, "missing"))]
    for k, (width, height, area, em) in measured.items():
        box = last.get(f"{k}Obox")
        if not isinstance(box, list) or len(box) != 4:
            problems.append(f"case {k}: box {box!r}")
            continue
        x, y, w, h = box
        if abs(w - width) > 0.05 * em + 0.02 or abs(h - height) > 0.05 * em:
            problems.append(f"case {k}: {w} x {h} measured, PIL {width:.3f} x {height:.3f}")
        if abs(x - (area[0] + (area[2] - w) / 2)) > 0.02 or abs(y - (area[1] + (area[3] - h) / 2)) > 0.02:
            problems.append(f"case {k}: box {box} not centred in {area}")
    return problems


# --- bitmap files ------------------------------------------------------------------------------

def case_bitmapfile(tool, work):
    """The bitmap file component: JPEG files of a 6 x 4 picture with EXIF orientations 1 to 8
    load with the size PIL's exif_transpose gives them; a path that does not exist leaves no
    picture (width and height 0); two components holding one file share it, and clearing one
    keeps the other's; a picture kept inline in the record (the form of a module
    written without the schematic's bitmap table) loads with its size and is written back by
    `module resave` as the same pixels."""
    from PIL import Image, ImageOps
    import io
    rng = np.random.default_rng(45)
    base_picture = Image.fromarray(rng.integers(0, 256, (4, 6, 3), dtype=np.uint8))
    comps, links, steps, want = [], [], [], {}
    paths = []
    for orientation in range(1, 9):
        path = os.path.join(work, f"exif{orientation}.jpg")
        exif = Image.Exif()
        exif[0x0112] = orientation
        base_picture.save(path, "JPEG", exif=exif.tobytes())
        upright = ImageOps.exif_transpose(Image.open(path))
        paths.append((path, upright.size))
    paths.append((os.path.join(work, "no such file.png"), (0, 0)))
    for k, (path, (w, h)) in enumerate(paths):
        n = len(comps)
        comps += [{"type": 105, "label": f"bmp{k}", "x": 20, "y": 2 + 10 * k},
                  {"type": 138, "label": f"{k}path", "x": 1, "y": 2 + 10 * k, "outputs": [{"type": 1}]},
                  {"type": 138, "label": f"{k}load", "x": 1, "y": 4 + 10 * k, "outputs": [{"type": 9}]},
                  {"type": 139, "label": f"{k}w", "x": 40, "y": 2 + 10 * k, "inputs": [{"type": 3}]},
                  {"type": 139, "label": f"{k}h", "x": 40, "y": 4 + 10 * k, "inputs": [{"type": 3}]}]
        links += [{"from": [n + 1, 0], "to": [n, 0]}, {"from": [n + 2, 0], "to": [n, 1]},
                  {"from": [n, 1], "to": [n + 3, 0]}, {"from": [n, 2], "to": [n + 4, 0]}]
        steps += [f"{k}path={json.dumps(path)}", f"{k}load!"]
        want.update({f"{k}w": w, f"{k}h": h})
    # Two components holding the same file share the picture; clearing one keeps the other's.
    for k in (0, 1):
        n = len(comps)
        comps += [{"type": 105, "label": f"share{k}", "x": 20, "y": 120 + 10 * k},
                  {"type": 139, "label": f"s{k}w", "x": 40, "y": 120 + 10 * k, "inputs": [{"type": 3}]}]
        links += [{"from": [1, 0], "to": [n, 0]}, {"from": [2, 0], "to": [n, 1]}, {"from": [n, 1], "to": [n + 1, 0]}]
    n = len(comps)
    comps.append({"type": 138, "label": "clear", "x": 1, "y": 120, "outputs": [{"type": 9}]})
    links.append({"from": [n, 0], "to": [n - 4, 3]})
    steps += ["0load!", "clear!"]
    want.update({"s0w": 0, "s1w": paths[0][1][0]})
    png = io.BytesIO()
    inline = Image.fromarray(rng.integers(0, 256, (5, 7, 4), dtype=np.uint8), "RGBA")
    inline.save(png, "PNG")
    record = struct.pack("<BBBI", 0, 0, 0, len(png.getvalue())) + png.getvalue()
    n = len(comps)
    comps += [{"type": 105, "label": "inline", "x": 20, "y": 200, "data": record.hex()},
              {"type": 139, "label": "iw", "x": 40, "y": 200, "inputs": [{"type": 3}]},
              {"type": 139, "label": "ih", "x": 40, "y": 202, "inputs": [{"type": 3}]}]
    links += [{"from": [n, 1], "to": [n + 1, 0]}, {"from": [n, 2], "to": [n + 2, 0]}]
    want.update({"iw": 7, "ih": 5})
    path = os.path.join(work, "bitmapfile.json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": "bitmaps", "components": comps, "links": links}, f)
    last = dict(wbrun.run(tool, path, steps))
    problems = [f"{name}: got {last.get(name, 'missing')!r}, expected {w!r}" for name, w in want.items()
                if not wbrun.same(w, last.get(name, "missing"))]
    records, failed = wbrun.resaved_records(tool, path, path + ".bin", path + "2.bin")
    if failed:
        return problems + [failed]
    data = records["inline"]
    flag, editor, in_table, count = struct.unpack_from("<BBBI", data)
    back = Image.open(io.BytesIO(data[7:7 + count])).convert("RGBA")
    if in_table != 0 or count != len(data) - 7 or not np.array_equal(np.array(back), np.array(inline)):
        problems.append("the inline picture is not written back as the same pixels")
    return problems


# --- bitmap operations ----------------------------------------------------------------------

class Tree:
    """A schematic built component by component: add() answers the component's index; inputs and
    outputs of the top module by label."""

    def __init__(self):
        self.comps, self.links = [], []

    def add(self, type_id, label, **more):
        self.comps.append({"type": type_id, "label": label, "x": 2 + 3 * (len(self.comps) % 20),
                           "y": 2 + 2 * len(self.comps), **more})
        return len(self.comps) - 1

    def link(self, frm, out, to, pin):
        self.links.append({"from": [frm, out], "to": [to, pin]})

    def source(self, label, type_id, to, pin):
        self.link(self.add(138, label, outputs=[{"type": type_id}]), 0, to, pin)

    def sink(self, label, type_id, frm, out):
        self.link(frm, out, self.add(139, label, inputs=[{"type": type_id}]), 0)

    def write(self, path):
        with open(path, "w") as f:
            json.dump({"type": 1, "label": "tree", "components": self.comps, "links": self.links}, f)


def case_bitmapops(tool, work):
    """A 101 x 51 picture loaded by the bitmap file component, measured, read pixel by pixel (opaque
    black outside), resized, held, written by the save component in the five formats and read back
    by PIL (exact pixels for the lossless ones), with the format word case-sensitive ("JPEG" saves
    PNG), into folders that do not exist yet; a save that cannot be written sends nothing. Setting
    a pixel changes the picture the file component hands out."""
    from PIL import Image
    rng = np.random.default_rng(129)
    yy, xx = np.mgrid[0:51, 0:101]
    # A smooth picture with a little noise: JPEG keeps it close, the lossless formats exactly.
    pixels = np.clip(np.dstack([xx * 2.5, yy * 5, (xx + yy) * 1.6]) + rng.integers(0, 8, (51, 101, 3)), 0, 255)
    pixels = pixels.astype(np.uint8)
    source = os.path.join(work, "ops.png")
    Image.fromarray(pixels).save(source)
    t = Tree()
    f = t.add(105, "file")
    t.source("path", 1, f, 0)
    t.source("load", 9, f, 1)
    want, steps = {}, [f"path={json.dumps(source)}", "load!"]
    size = t.add(226, "size")
    t.link(f, 0, size, 0)
    t.sink("w", 3, size, 0)
    t.sink("h", 3, size, 1)
    area = t.add(399, "area")
    t.link(f, 0, area, 0)
    t.sink("a", 8, area, 0)
    want.update({"w": 101, "h": 51, "a": [F(0), F(0), F(101), F(51)]})
    argb = lambda x, y: 0xFF000000 | int(pixels[y, x, 0]) << 16 | int(pixels[y, x, 1]) << 8 | int(pixels[y, x, 2])  # noqa: E731
    for k, (x, y) in enumerate([(0, 0), (100, 50), (37, 12), (101, 0), (5, -1), (0, 51)]):
        g = t.add(375, f"get{k}")
        t.link(f, 0, g, 0)
        t.source(f"{k}x", 3, g, 1)
        t.source(f"{k}y", 3, g, 2)
        t.source(f"{k}go", 9, g, 3)
        t.sink(f"px{k}", 13, g, 0)
        steps += [f"{k}x={x}", f"{k}y={y}", f"{k}go!"]
        want[f"px{k}"] = argb(x, y) if 0 <= x < 101 and 0 <= y < 51 else 0xFF000000
    for k, scale in enumerate([0.5, None, 2.0]):
        r = t.add(275, f"resize{k}")
        t.link(f, 0, r, 0)
        if scale is not None:
            t.source(f"{k}scale", 2, r, 1)
            steps.append(f"{k}scale={scale}")
        t.source(f"{k}rgo", 9, r, 2)
        rs = t.add(226, f"rsize{k}")
        t.link(r, 0, rs, 0)
        t.sink(f"rw{k}", 3, rs, 0)
        t.sink(f"rh{k}", 3, rs, 1)
        t.sink(f"rdone{k}", 9, r, 1)
        steps.append(f"{k}rgo!")
        want.update({f"rw{k}": int(101 * (scale or 0)), f"rh{k}": int(51 * (scale or 0)), f"rdone{k}": {"trigger": 1}})
    saves = [("png", "png"), ("bmp", "bmp"), ("tiff", "tiff"), ("gif", "gif"), ("jpeg", "jpeg"), ("JPEG", "png"),
             ("", "png")]
    for k, (word, _) in enumerate(saves):
        v = t.add(274, f"save{k}")
        t.link(f, 0, v, 0)
        t.source(f"{k}file", 1, v, 1)
        t.source(f"{k}format", 1, v, 3)
        t.source(f"{k}save", 9, v, 2)
        t.sink(f"saved{k}", 9, v, 0)
        steps += [f"{k}file={json.dumps(os.path.join(work, 'new', f'dir{k}', 'out.img'))}",
                  f"{k}format={json.dumps(word)}", f"{k}save!"]
        want[f"saved{k}"] = {"trigger": 1}
    blocker = os.path.join(work, "a file")
    with open(blocker, "w") as fh:
        fh.write("not a folder")
    v = t.add(274, "badsave")
    t.link(f, 0, v, 0)
    t.source("badfile", 1, v, 1)
    t.source("badgo", 9, v, 2)
    t.sink("badsaved", 9, v, 0)
    steps += [f"badfile={json.dumps(os.path.join(blocker, 'out.png'))}", "badgo!"]
    want["badsaved"] = {"trigger": 0}
    # A made bitmap of 64 x 32 (a redraw before it does nothing), and a held copy.
    c = t.add(282, "create")
    t.source("cw", 3, c, 0)
    t.source("ch", 3, c, 1)
    t.source("cgo", 9, c, 3)
    t.source("credraw", 9, c, 4)
    t.sink("cdone", 9, c, 2)
    ca = t.add(399, "carea")
    t.link(c, 0, ca, 0)
    t.sink("ca", 8, ca, 0)
    hold = t.add(281, "hold")
    t.link(f, 0, hold, 0)
    t.source("hgo", 9, hold, 1)
    hs = t.add(226, "hsize")
    t.link(hold, 0, hs, 0)
    t.sink("hw", 3, hs, 0)
    steps += ["cw=64", "ch=32", "credraw!", "cgo!", "hgo!"]
    want.update({"cdone": {"trigger": 1}, "ca": [F(0), F(0), F(64), F(32)], "hw": 101})
    # A pixel set on the file component's picture is what a later read finds.
    sp = t.add(376, "set")
    t.link(f, 0, sp, 0)
    t.source("sx", 3, sp, 1)
    t.source("sy", 3, sp, 2)
    t.source("sc", 13, sp, 3)
    t.source("sgo", 9, sp, 4)
    steps += ["sx=37", "sy=12", "sc=4279246896", "sgo!", "2go!"]
    want["px2"] = 0xFF102030
    path = os.path.join(work, "bitmapops.json")
    t.write(path)
    lines = wbrun.run(tool, path, steps)
    last = dict(lines)
    for name, value in lines:  # triggers counted over the whole run
        if isinstance(value, dict) and name in last:
            last[name] = {"trigger": sum(v["trigger"] for n, v in lines if n == name)}
    problems = [f"{name}: got {last.get(name, 'missing')!r}, expected {w!r}" for name, w in want.items()
                if not wbrun.same(w, last.get(name, "missing"))]
    for k, (word, kind) in enumerate(saves):
        out = os.path.join(work, "new", f"dir{k}", "out.img")
        try:
            img = Image.open(out)
        except OSError as e:
            problems.append(f"save {word!r}: {e}")
            continue
        if img.format.lower() != kind:
            problems.append(f"save {word!r}: PIL reads {img.format}, expected {kind}")
        got = np.array(img.convert("RGB")).astype(int)
        if got.shape != pixels.shape:
            problems.append(f"save {word!r}: {got.shape} pixels")
        elif kind in ("png", "bmp", "tiff") and not np.array_equal(got, pixels):
            problems.append(f"save {word!r}: pixels differ")
        elif kind == "jpeg" and np.abs(got - pixels).mean() > 6:
            problems.append(f"save {word!r}: mean difference {np.abs(got - pixels).mean():.1f}")
    if os.path.exists(os.path.join(blocker, "out.png")) or any(".tmp." in n for _, _, names in os.walk(work)
                                                               for n in names):
        problems.append("a failed or finished save left a file behind")
    return problems


# --- lists of bitmaps ----------------------------------------------------------------------------

def list_record(entries):
    """The list record: i32 count, then per entry u8 present and, when present, u32 byte count and
    the picture's bytes (None: an empty entry)."""
    out = struct.pack("<i", len(entries))
    for e in entries:
        out += struct.pack("<B", 0) if e is None else struct.pack("<BI", 1, len(e)) + e
    return out


def read_list_record(data):
    (count,), at, entries = struct.unpack_from("<i", data), 4, []
    for _ in range(count):
        present = data[at]
        at += 1
        if not present:
            entries.append(None)
            continue
        (n,) = struct.unpack_from("<I", data, at)
        entries.append(data[at + 4:at + 4 + n])
        at += 4 + n
    return entries, at


def case_bitmaplists(tool, work):
    """Lists of bitmaps: PNG files loaded at indexes (the list grown with empty entries, an entry
    loaded again replaced, a missing file changing nothing but still sending, an index below 0
    sending nothing), a bitmap copied in at an index, one picked out by its index and written by
    the save component with the same pixels as PIL's reading of its file (none outside the list or
    at an empty entry), and a clear. A list record written with struct as [picture, empty,
    picture] loads as the two pictures at indexes 0 and 1 (an empty record appends nothing), and
    `module resave` writes it back as those two pictures."""
    from PIL import Image
    import io
    rng = np.random.default_rng(128)
    pictures = [Image.fromarray(rng.integers(0, 256, (h, w, 4), dtype=np.uint8), "RGBA")
                for w, h in [(6, 4), (3, 9), (11, 2)]]
    # The picked picture is saved again from premultiplied pixels, which keep the colours of
    # half-transparent pixels only to 8-bit rounding: that one is opaque.
    pictures[0] = Image.fromarray(np.array(pictures[0])[:, :, :3], "RGB")
    files = []
    for k, p in enumerate(pictures):
        files.append(os.path.join(work, f"list{k}.png"))
        p.save(files[-1])
    size = lambda p: {"width": p.size[0], "height": p.size[1]}  # noqa: E731
    t = Tree()
    lf = t.add(269, "fromfile")
    t.source("path", 1, lf, 0)
    t.source("index", 3, lf, 1)
    t.source("load", 9, lf, 2)
    t.source("clear", 9, lf, 4)
    t.sink("files", 32, lf, 0)
    t.sink("loaded", 9, lf, 1)
    g = t.add(270, "getat")
    t.link(lf, 0, g, 0)
    t.source("pick", 3, g, 1)
    t.source("get", 9, g, 2)
    t.sink("picked", 16, g, 0)
    t.sink("got", 9, g, 1)
    v = t.add(274, "save")
    t.link(g, 0, v, 0)
    t.source("out", 1, v, 1)
    t.source("write", 9, v, 2)
    bf = t.add(105, "file")
    t.source("bpath", 1, bf, 0)
    t.source("bload", 9, bf, 1)
    lb = t.add(280, "frombitmap")
    t.link(bf, 0, lb, 0)
    t.source("bindex", 3, lb, 1)
    t.source("set", 9, lb, 2)
    t.sink("bitmaps", 32, lb, 0)
    kept = t.add(269, "kept", data=list_record([_png(pictures[1]), None, _png(pictures[2])]).hex())
    t.sink("keptlist", 32, kept, 0)
    q = json.dumps
    # (steps, {output: value after them}; a number for a trigger output: the triggers they sent).
    table = [
        # The saved empty entry loads as nothing: the pictures at 0 and 1.
        ([], {"keptlist": [size(pictures[1]), size(pictures[2])], "files": []}),
        ([f"path={q(files[1])}", "index=2", "load!"], {"files": [None, None, size(pictures[1])], "loaded": 1}),
        ([f"path={q(files[0])}", "index=0", "load!"],
         {"files": [size(pictures[0]), None, size(pictures[1])], "loaded": 1}),
        ([f"path={q(files[2])}", "index=2", "load!"],
         {"files": [size(pictures[0]), None, size(pictures[2])], "loaded": 1}),
        ([f"path={q(os.path.join(work, 'no such.png'))}", "index=1", "load!"],
         {"files": [size(pictures[0]), None, size(pictures[2])], "loaded": 1}),
        (["index=-1", f"path={q(files[1])}", "load!"],
         {"files": [size(pictures[0]), None, size(pictures[2])], "loaded": 0}),
        (["pick=0", "get!", f"out={q(os.path.join(work, 'picked.png'))}", "write!"],
         {"picked": size(pictures[0]), "got": 1}),
        (["pick=1", "get!"], {"picked": None, "got": 1}),
        (["pick=3", "get!"], {"picked": None, "got": 1}),
        (["pick=-1", "get!"], {"picked": None, "got": 1}),
        ([f"bpath={q(files[2])}", "bload!", "bindex=2", "set!"], {"bitmaps": [None, None, size(pictures[2])]}),
        (["clear!"], {"files": [], "loaded": 0, "picked": None}),
    ]
    path = os.path.join(work, "bitmaplists.json")
    t.write(path)
    lines = wbrun.run(tool, path, [s for steps, _ in table for s in steps])
    outputs = len({name for name, _ in lines})
    prints = [dict(lines[k:k + outputs]) for k in range(0, len(lines), outputs)]
    problems, at = [], 0
    for steps, expected in table:
        # The print after the load, or those after each of the row's steps.
        mine = prints[at + 1:at + 1 + len(steps)] if steps else [prints[at]]
        at += len(steps)
        for name, value in expected.items():
            if isinstance(value, int):
                got = sum(p[name]["trigger"] for p in mine)
            else:
                got = mine[-1].get(name, "missing")
            if got != value:
                problems.append(f"after {steps}: {name} = {got!r}, expected {value!r}")
    picked = np.array(Image.open(os.path.join(work, "picked.png")).convert("RGB"))
    if not np.array_equal(picked, np.array(pictures[0])):
        problems.append("the picked picture is not written with the loaded file's pixels")
    records, failed = wbrun.resaved_records(tool, path, path + ".bin", path + ".bin2")
    if failed:
        return problems + [failed]
    data = records["kept"]
    entries, end = read_list_record(data)
    # Loaded without its empty entry, the list saves its two pictures.
    if end != len(data) or len(entries) != 2 or None in entries:
        problems.append(f"resaved list record: {len(entries)} entries, {len(data) - end} bytes after them")
    else:
        for k, p in ((0, pictures[1]), (1, pictures[2])):
            back = np.array(Image.open(io.BytesIO(entries[k])).convert("RGBA"))
            if not np.array_equal(back, np.array(p.convert("RGBA"))):
                problems.append(f"resaved entry {k} is not the same picture")
    return problems


def _png(picture):
    import io
    out = io.BytesIO()
    picture.save(out, "PNG")
    return out.getvalue()


# --- pictures ------------------------------------------------------------------------------------

def case_pictures(tool, work):
    """Each brush and pen drawn by the rectangle component into a 128 x 64 bitmap made by the
    bitmap-create component (8 pixels to a grid unit), written as PNG by the save component and
    compared with numpy models of the rules: linear gradients ramp over the area grown by 1/8 unit
    (across at 0 degrees, down at 90), a path gradient over a circle runs from its centre colour
    to the surround colour at the grown radius and paints nothing outside it, one over a rectangle
    keeps its centre colour over the rectangle scaled by the focus scales and ramps from there, a hatch repeats every 8 pixels in its direction,
    a texture tiles its pixels as they are at 8 pixels to a unit, a pen of 0.5 units strokes 4 pixels, and a dashed
    pen draws dashes 3 widths long with gaps of 1."""
    from PIL import Image
    t = Tree()
    steps, pictures = [], {}
    texture = np.array([[[255 * ((x + y) % 2), 60 * x, 60 * y] for x in range(4)] for y in range(4)], np.uint8)
    texture_path = os.path.join(work, "texture.png")
    Image.fromarray(texture).save(texture_path)

    def chain(name, area, make_tool):
        c = t.add(282, f"{name}-create")
        t.source(f"{name}w", 3, c, 0)
        t.source(f"{name}h", 3, c, 1)
        t.source(f"{name}go", 9, c, 3)
        r = t.add(218, f"{name}-rect")
        t.link(c, 1, r, 0)
        t.source(f"{name}area", 8, r, 1)
        tool_index = make_tool(name)
        t.link(tool_index, 0, r, 2)
        v = t.add(274, f"{name}-save")
        t.link(c, 0, v, 0)
        t.source(f"{name}file", 1, v, 1)
        t.source(f"{name}save", 9, v, 2)
        out = os.path.join(work, f"picture-{name}.png")
        steps.extend([f"{name}w=128", f"{name}h=64", f"{name}area={json.dumps(area)}"])
        pictures[name] = out
        return [f"{name}go!", f"{name}file={json.dumps(out)}", f"{name}save!"]

    def brush(type_id, inputs):
        def make(name):
            b = t.add(type_id, f"{name}-brush")
            for pin, (type_name, value) in inputs.items():
                t.source(f"{name}b{pin}", check_text.TYPES[type_name], b, pin)
                steps.append(f"{name}b{pin}={json.dumps(value)}")
            return b
        return make

    def pen(width, dash):
        def make(name):
            p_ = t.add(214, f"{name}-pen")
            for pin, (type_id, value) in {0: (13, 0xFF000000), 1: (2, width), 2: (1, dash)}.items():
                t.source(f"{name}p{pin}", type_id, p_, pin)
                steps.append(f"{name}p{pin}={json.dumps(value)}")
            return p_
        return make

    def texture_brush(name):
        f = t.add(105, f"{name}-file")
        t.source(f"{name}path", 1, f, 0)
        t.source(f"{name}load", 9, f, 1)
        b = t.add(369, f"{name}-brush")
        t.link(f, 0, b, 0)
        t.source(f"{name}trigger", 9, b, 1)
        steps.extend([f"{name}path={json.dumps(texture_path)}", f"{name}load!", f"{name}trigger!"])
        return b

    red, blue, white = 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF
    late = []
    late += chain("across", [2, 1, 12, 6], brush(352, {0: ("Colour", red), 1: ("Colour", blue), 2: ("Area", [2, 1, 12, 6])}))
    late += chain("down", [2, 1, 12, 6], brush(352, {0: ("Colour", red), 1: ("Colour", blue), 2: ("Area", [2, 1, 12, 6]),
                                                   3: ("Float", 90)}))
    late += chain("radial", [4, 0, 8, 8], brush(353, {0: ("Colour", white), 1: ("Colour", blue), 2: ("Area", [4, 0, 8, 8])}))
    late += chain("focus", [2, 1, 12, 6], brush(353, {0: ("Colour", white), 1: ("Colour", blue), 2: ("Area", [2, 1, 12, 6]),
                                                    3: ("String", "Rectangle"), 6: ("Float", 0.5), 7: ("Float", 0.25)}))
    late += chain("hatchh", [0, 0, 16, 8], brush(354, {0: ("Colour", 0xFF000000), 1: ("Colour", white),
                                                     2: ("String", "horizontal")}))
    late += chain("hatchv", [0, 0, 16, 8], brush(354, {0: ("Colour", 0xFF000000), 1: ("Colour", white),
                                                     2: ("String", "vertical")}))
    late += chain("texture", [0, 0, 16, 8], texture_brush)
    late += chain("pen", [2, 2, 12, 4], pen(0.5, "solid"))
    late += chain("dash", [2, 2, 12, 4], pen(0.5, "dash"))
    path = os.path.join(work, "pictures.json")
    t.write(path)
    wbrun.run(tool, path, steps + late)
    got = {name: np.array(Image.open(p).convert("RGBA")).astype(int) for name, p in pictures.items()}
    problems = []

    def near(name, where, want, tol):
        have = got[name][where][..., :3]
        if np.abs(have - np.array(want)).max() > tol:
            problems.append(f"{name} at {where}: {have.tolist()} instead of {np.round(want).astype(int).tolist()}")

    for x in range(18, 110, 7):  # across: t over the grown area 15 .. 113 pixels
        f = (x + 0.5 - 15) / 98
        near("across", (30, x), [255 * (1 - f), 0, 255 * f], 4)
    for y in range(10, 54, 5):  # down: 7 .. 57 pixels
        f = (y + 0.5 - 7) / 50
        near("down", (y, 60), [255 * (1 - f), 0, 255 * f], 4)
    for x in range(64, 95, 5):  # radial: centre (64, 32), grown radius 33 pixels
        d = abs(x + 0.5 - 64) / 33
        near("radial", (32, x), [255 * (1 - d), 255 * (1 - d), 255], 6)
    if got["radial"][1, 33, 3] != 0 or got["radial"][62, 94, 3] != 0:
        problems.append("radial: the gradient paints outside its circle")
    # focus: a rectangle of 98 x 50 pixels around (64, 32); the centre colour over the middle half
    # across and quarter down, then a ramp to the surround colour at the rectangle's edge.
    for x in range(66, 113, 4):
        v = min(max((x + 0.5 - 64 - 0.5 * 49) / (0.5 * 49), 0), 1)
        near("focus", (32, x), [255 * (1 - v), 255 * (1 - v), 255], 4)
        near("focus", (32, 127 - x), [255 * (1 - v), 255 * (1 - v), 255], 4)
    for y in range(33, 57, 3):
        v = min(max((y + 0.5 - 32 - 0.25 * 25) / (0.75 * 25), 0), 1)
        near("focus", (y, 64), [255 * (1 - v), 255 * (1 - v), 255], 4)
    for name, axis in (("hatchh", 1), ("hatchv", 0)):
        dark = (got[name][..., :3].sum(axis=2) < 384).mean(axis=axis)  # share of dark pixels per row / column
        lines = np.nonzero(dark > 0.5)[0]
        if len(lines) < 4 or set(np.diff(lines)) != {8}:
            problems.append(f"{name}: lines at {lines.tolist()}, expected one every 8 pixels")
    for y in range(0, 64, 3):  # a texture keeps its pixel size at 8 pixels to a unit
        for x in range(0, 128, 5):
            near("texture", (y, x), texture[y % 4, x % 4], 2)
    ink = {name: (pic[..., 3] >= 128) & (pic[..., :3].sum(axis=2) < 384) for name, pic in got.items()}
    stroke = np.nonzero(ink["pen"][8:24, 64])[0]
    if abs(len(stroke) - 4) > 1:
        problems.append(f"pen: stroke of {len(stroke)} pixels across the top edge, expected 4")
    row = ink["dash"][16, 20:100]
    runs = [len(list(g_)) for k_, g_ in __import__("itertools").groupby(row)]
    on, off = runs[1::2] if not row[0] else runs[0::2], runs[0::2] if not row[0] else runs[1::2]
    inner_on, inner_off = on[1:-1] or on, off[1:-1] or off
    if not inner_on or max(abs(r - 12) for r in inner_on) > 2 or max(abs(r - 4) for r in inner_off) > 2:
        problems.append(f"dash: runs {runs}, expected dashes of 12 pixels and gaps of 4")
    return problems


CASES = {"records": case_records, "pictures": case_pictures, "bitmapops": case_bitmapops, "bitmapfile": case_bitmapfile, "bitmaplists": case_bitmaplists, "fonts": case_fonts, "pens": case_pens, "swatch": case_swatch, "areas": case_areas, "points": case_points, "grid": case_grid, "colours": case_colours,
         "ahsv": case_ahsv, "matrix": case_matrix}

if __name__ == "__main__":
    wbrun.main(CASES)
