#!/usr/bin/env python3
"""The value readouts of `wirebench edit`: a Float box (value 12345.6) at grid (4, 4) linked to a
second one at (30, 4), zoom 8, no scroll. The output connector of the first lies at (128, 40),
the input of the second at (240, 40) client pixels. A readout stands in the 24 x 16 unit area
beside the connector (4 units out from it), its box against the area's edge nearest the
connector and vertically centred on it, filled with the type's link colour blended 3/4 of the way
to its highlight colour (ids 641 and 686 of look/data/schematic_style.tsv). It shows once the
pointer has rested 0.3 s; over a link, beside the link's point under the pointer, 4 units ahead
along it. A rubber band's colour and dashes follow the way it was drawn; a named label under the
pointer is outlined. Each case is one
`wirebench edit --headless` run of one batch process (wbrun).
Prints "ok readouts" or what differs; exits 1 on failure.

    check_edit_readouts.py TOOL WORK_DIR
"""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402


def style_colour(ident):
    return int(wbrun.source_fields("look/data/schematic_style.tsv", ident, 3)[2][1:], 16)


def lerp(a, b, t):
    out = 0
    for shift in (0, 8, 16, 24):
        ca, cb = (a >> shift) & 0xFF, (b >> shift) & 0xFF
        out |= int(ca + (cb - ca) * t) << shift
    return out


def near(got, want, tolerance=2):
    return all(abs(g - w) <= tolerance for g, w in zip(got, want))


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path, blob = os.path.join(work, "readouts.json"), os.path.join(work, "readouts.bin")
    box = {"type": 11, "data": [{"f32": 10}, {"hex": "0000"}, {"f32": 12345.6}]}
    comps = [dict(box, x=4, y=4, label="a"), dict(box, x=30, y=4)]
    r = wbrun.build(tool, path, blob,
                    {"type": 1, "label": "root", "components": comps, "links": [{"from": [0, 0], "to": [1, 0]}]})
    if r.returncode != 0:
        print("FAIL readouts: module build: %s" % r.stderr)
        return 1
    fill = lerp(style_colour(641), style_colour(686), 0.75)
    fill_rgb = ((fill >> 16) & 0xFF, (fill >> 8) & 0xFF, fill & 0xFF)

    def shoot(name, steps):
        png = os.path.join(work, name + ".png")
        args = [tool, "edit", blob, "--headless", "--screenshot", png]
        # Each run starts away from the schematic: the pointer of the batch's last run stays.
        for s in ["move:700,500"] + steps:
            args += ["--step", s]
        r = wbrun.call(args, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("%s: exit %d %s" % (name, r.returncode, r.stderr))
        return Image.open(png).convert("RGB")

    base = shoot("base", ["wait:500"])
    # (name, steps, pixels that show the box's fill, pixels that stay as without a readout)
    cases = [
        ("early", ["move:128,40", "wait:200"], [], [(166, 26), (200, 24)]),
        ("output", ["move:128,40", "wait:500"], [(162, 26), (200, 24)], [(157, 26)]),
        ("input", ["move:240,40", "wait:500"], [(206, 26), (180, 24)], [(211, 26)]),
        # The link's point under the pointer is (190, 40): the area starts 4 units right of it.
        ("link", ["move:190,41", "wait:500"], [(224, 26), (240, 24)], [(219, 26)]),
    ]
    problems = []
    for name, steps, filled, kept in cases:
        try:
            shot = shoot(name, steps)
        except RuntimeError as e:
            problems.append(str(e))
            continue
        for p in filled:
            if not near(shot.getpixel(p), fill_rgb):
                problems.append("%s: %r is %r, not the fill %r" % (name, p, shot.getpixel(p), fill_rgb))
        for p in kept:
            if shot.getpixel(p) != base.getpixel(p):
                problems.append("%s: %r is %r, not %r as without a readout" % (name, p, shot.getpixel(p), base.getpixel(p)))
    # Rubber bands held at the end (z = 8): drawn rightwards in style 6 with dashes of 4 and 2 pen
    # widths (2/3 of the edge drawn), leftwards in style 7 with 8/3, 4/3, 8/3 and 4 (1/2 drawn):
    # the top edge's row y = 300 from x = 300 to 399 holds about that share of pure pixels of the
    # style's colour, with antialiased ends at each dash.
    for name, steps, ident, share in (("band rightwards", ["down:300,300", "move:400,380"], 6, 2 / 3),
                                      ("band leftwards", ["down:400,300", "move:300,380"], 7, 1 / 2)):
        try:
            shot = shoot(name.replace(" ", "_"), steps + ["wait:50"])
        except RuntimeError as e:
            problems.append(str(e))
            continue
        colour = style_colour(ident)
        rgb = ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)
        others = {(style_colour(i) >> 16 & 0xFF, style_colour(i) >> 8 & 0xFF, style_colour(i) & 0xFF) for i in (6, 7)} - {rgb}
        row = [shot.getpixel((x, 300)) for x in range(300, 400)]
        pure = sum(1 for p in row if p == rgb)
        if not share * 100 - 20 <= pure <= share * 100 or any(p in others for p in row):
            problems.append("%s: %d of 100 pixels in %r along the top edge, about %d expected: %r" %
                            (name, pure, rgb, share * 100, row[:20]))
    # The pointer on the first box's label "a" (its caption over the box's top-left corner, x 32
    # to 43, y 17 to 31): the label is outlined in style 90 and nothing else changes.
    try:
        shot = shoot("label", ["move:37,23", "wait:50"])
        colour = style_colour(90)
        rgb = ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)
        changed = [(x, y) for x in range(0, 300) for y in range(0, 100) if shot.getpixel((x, y)) != base.getpixel((x, y))]
        if not changed or any(not (24 <= x < 52 and 9 <= y < 40) for x, y in changed) or \
           not any(shot.getpixel(p) == rgb for p in changed):
            problems.append("label: %d pixels changed, from %r to %r, none or not only of the mark %r" %
                            (len(changed), changed[:1], changed[-1:], rgb))
    except RuntimeError as e:
        problems.append(str(e))
    wbrun.close()
    return 1 if wbrun.report_case("readouts", problems) else 0


if __name__ == "__main__":
    sys.exit(main())
