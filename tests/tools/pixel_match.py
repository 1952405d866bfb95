"""Pictures compared pixel by pixel with room for anti-aliasing, for the checks of drawing."""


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
