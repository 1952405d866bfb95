#!/usr/bin/env python3
"""The link rule, synchronised copies and Make Module from outside: `wirebench edit --headless`
drags links between connectors and clicks the action bar, and the module blobs saved between the
steps are dumped. Per case one `module build`, probes (`--select N` prints a component's
rectangle, its connectors' points and the action bar's buttons), one `edit` run and one dump per
saved blob, all in one `wirebench batch`.

    check_edit_link_rules.py TOOL WORK_DIR

The module: a voices-to-poly component v whose poly output feeds a poly-to-mono mixer x (an end
point the voice engine serves), a signal analyser a (an end point that runs the poly code itself),
a Float edit field e, and two modules A and B of one sync group, each holding two Float edit
fields f and g. Step by step (zoom 8, no scroll):
  s1  a drag from the mixer's Mono output to e's Float input: refused (Mono to Float);
  s2  a drag from v's poly output to the analyser's input: refused (it would join poly end points
      of both kinds in one network);
  s3  the same drag with Shift held: forced, the link is made;
  s4  after Ctrl+Z: no link again;
  s5  A opened by a double click (saved), a drag from its f to its g: the link is in A and in B;
  s6  after Ctrl+Z: in neither; the module is the one saved before the drag, byte for byte;
  s7  after Ctrl+Y: in both again, the bytes of s5.

Make Module from outside, on a second module: fields high (2, 2) and low (2, 20) both feed a's
input (low's link first), high also feeds the field other, and a feeds sink. With a selected, the
action bar's Make Module button (the window prints each button's middle) makes a module M; python
places everything by the rules on its own, from a's rectangle and connector points that the window
prints: M at the middle of a's rectangle less 4 units, at its top; the clone 20 units in and 3
down; one module input per incoming link, 16 units left of the clones, level with the clone's
input less one unit, then sorted by their y and their sources' y (high's first) and pushed 4 units
apart; a module output 10 units right of the clones; the inner links keep a's link order, the
outer ones each source's and target's places. Ctrl+Z gives back the bytes saved before.
Prints "ok link rules" and "ok make module", or what differs, and exits 1 when anything differs.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from check_edit_gestures import dump, probe  # noqa: E402

MODULE, MIXER, FIELD, ANALYSER, VOICES = 1, 8, 11, 145, 610
Z = 8
SYNC = 5
FIELD_AT = (50, 4)
INNER = {"f": (4, 4), "g": (24, 10)}


def schematic():
    def copy(label, x):
        fields = [{"type": FIELD, "label": name, "x": at[0], "y": at[1]} for name, at in INNER.items()]
        return {"type": MODULE, "label": label, "x": x, "y": 30, "syncId": SYNC, "components": fields, "links": []}
    components = [{"type": VOICES, "label": "v", "x": 4, "y": 4}, {"type": MIXER, "label": "x", "x": 30, "y": 4},
                  {"type": ANALYSER, "label": "a", "x": 30, "y": 20},
                  {"type": FIELD, "label": "e", "x": FIELD_AT[0], "y": FIELD_AT[1]}, copy("A", 60), copy("B", 80)]
    return {"type": 1, "label": "rules", "components": components, "links": [{"from": [0, 1], "to": [1, 0]}]}


def links(module, label=None):
    """The links as (source label, output, target label, input), of the root or of its module
    `label`."""
    if label:
        module = next(c for c in module["components"] if c.get("label") == label)
    names = [c.get("label") for c in module["components"]]
    return sorted((names[l["from"][0]], l["from"][1], names[l["to"][0]], l["to"][1]) for l in module["links"])


def ordered_links(module):
    """The links as (source, output, target, input, output order, input order); an order the dump
    leaves out is the count of the links before it at the same connector."""
    result, seen_out, seen_in = [], {}, {}
    for l in module["links"]:
        src, dst = tuple(l["from"]), tuple(l["to"])
        implied = (seen_out.get(src, 0), seen_in.get(dst, 0))
        seen_out[src], seen_in[dst] = implied[0] + 1, implied[1] + 1
        order = tuple(l.get("order", implied))
        result.append(src + dst + order)
    return sorted(result)


def half_up(x):
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def check_make_module(tool, work):
    fields = [("high", 2, 2), ("low", 2, 20), ("a", 30, 10), ("sink", 60, 12), ("other", 30, 30)]
    comps = [{"type": FIELD, "label": n, "x": x, "y": y} for n, x, y in fields]
    # low's link into a first, then high's; high feeds other before a.
    links = [{"from": [1, 0], "to": [2, 0]}, {"from": [0, 0], "to": [4, 0]}, {"from": [0, 0], "to": [2, 0]},
             {"from": [2, 0], "to": [3, 0]}]
    source, built = os.path.join(work, "mm.json"), os.path.join(work, "mm.bin")
    r = wbrun.build(tool, source, built, {"type": 1, "label": "mm", "components": comps, "links": links})
    if r.returncode != 0:
        return ["make module build: " + r.stderr.strip()]
    saves = [os.path.join(work, "mm-%d.bin" % k) for k in range(3)]
    # First a run that prints a's rectangle, its connectors and the action bar's buttons.
    r = wbrun.call([tool, "edit", built, "--headless", "--select", "2", "--seconds", "0.01"],
                   capture_output=True, text=True)
    lines = r.stdout.splitlines()
    rect = next((line.split()[1:] for line in lines if line.startswith("selected: ")), None)
    conns = next((line.split()[1:] for line in lines if line.startswith("connectors:")), None)
    bar = next((line.split()[1:] for line in lines if line.startswith("actionbar:")), None)
    buttons = dict(b.split(":") for b in bar or [])
    if not rect or not conns or "3" not in buttons:
        return ["make module: no rectangle, connectors or Make Module button printed: " + r.stdout]
    rx, ry, rw, rh = (float(v) for v in rect)
    (_, in_y), (_, out_y) = ((float(v) for v in c.split(",")) for c in conns)
    steps = ["save:" + saves[0], "click:" + buttons["3"], "wait:50", "save:" + saves[1], "key:Ctrl+Z",
             "save:" + saves[2]]
    args = [tool, "edit", built, "--headless", "--select", "2"]
    for step in steps:
        args += ["--step", step]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        return ["make module edit: " + (r.stdout + r.stderr).strip()]
    made = dump(tool, saves[1])
    if not made:
        return ["make module: the saved module did not dump"]
    # The model. M is made at a view point, placed as a component: whole units, at least 1 in.
    z = Z
    ax, ay = fields[2][1], fields[2][2]
    m_at = (half_up(max(rx + rw / 2 - 4 * z, z) / z), half_up(max(ry, 0) / z))
    clone = (ax + 20 - rx / z, ay + 3 - ry / z)
    fx, fy, fw = 20 * z, 3 * z, rw
    port_x = half_up(max(fx - 16 * z, z) / z)
    port_y = half_up((fy + in_y - ry - z) / z)
    # Made in a's link order (low, high); high's source lies higher, so it comes first.
    high_y, low_y = port_y, max(port_y, port_y + 4)
    out_at = (half_up(min(fx + fw + 10 * z, 1000 * z) / z), half_up((fy + out_y - ry - z) / z))
    want_inside = [("a", FIELD, clone), ("", 138, (port_x, low_y)), ("", 138, (port_x, high_y)),
                   ("", 139, out_at)]
    # Inside: the ports (1 low's, 2 high's) into a in its old order, a to the output.
    want_inner_links = sorted([(1, 0, 0, 0, 0, 0), (2, 0, 0, 0, 0, 1), (0, 0, 3, 0, 0, 0)])
    # Outside (high 0, low 1, sink 2, other 3, M 4): M's input 0 is high's port (higher), 1 low's;
    # high's link to M stays second at its output.
    want_links = sorted([(0, 0, 3, 0, 0, 0), (0, 0, 4, 0, 1, 0), (1, 0, 4, 1, 0, 0), (4, 0, 2, 0, 0, 0)])
    problems = []
    labels = [(c.get("label"), c["type"]) for c in made["components"]]
    if labels != [("high", FIELD), ("low", FIELD), ("sink", FIELD), ("other", FIELD), ("", MODULE)]:
        return ["make module: the components are %s" % labels]
    m = made["components"][4]
    if (m["x"], m["y"]) != m_at:
        problems.append("M is at %s, not %s" % ((m["x"], m["y"]), m_at))
    inside = [(c.get("label") if c["type"] == FIELD else "", c["type"], (c["x"], c["y"])) for c in m["components"]]
    if inside != want_inside:
        problems.append("inside M: %s, not %s" % (inside, want_inside))
    if ordered_links(m) != want_inner_links:
        problems.append("links inside M: %s, not %s" % (ordered_links(m), want_inner_links))
    if ordered_links(made) != want_links:
        problems.append("links outside: %s, not %s" % (ordered_links(made), want_links))
    with open(saves[0], "rb") as f, open(saves[2], "rb") as g:
        if f.read() != g.read():
            problems.append("undone, the module is not the one saved before")
    return ["make module: " + p for p in problems]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built = os.path.join(work, "rules.json"), os.path.join(work, "rules.bin")
    if not wbrun.build_or_print(tool, source, built, schematic()):
        return 1
    # Connector points: inputs first, then outputs.
    (_, voices), (_, mixer), (_, analyser), (_, field), (module_a, _) = (probe(tool, built, k) for k in range(5))
    if not (voices and mixer and analyser and field and module_a):
        print("a probe printed no connectors")
        return 1
    # The first input and a given output of each: the mixer's Mono output 0 and v's poly output 1.
    v_poly, x_mono, a_in, e_in = voices[1 + 1], mixer[1 + 0], analyser[0], field[0]

    def inner(name, k):
        # A field inside the opened module: e's point moved by the grid places' difference.
        at = INNER[name]
        p = field[k]
        return (p[0] + (at[0] - FIELD_AT[0]) * Z, p[1] + (at[1] - FIELD_AT[1]) * Z)

    def drag(a, b):
        return "drag:%d,%d,%d,%d" % (a + b)

    saves = [os.path.join(work, "s%d.bin" % k) for k in (1, 2, 3, 4, 5, 50, 6, 7)]
    centre = (int(module_a[0] + module_a[2] / 2), int(module_a[1] + module_a[3] / 2))
    steps = [drag(x_mono, e_in), "save:" + saves[0],
             drag(v_poly, a_in), "save:" + saves[1],
             "keydown:Shift", drag(v_poly, a_in), "keyup:Shift", "save:" + saves[2],
             "key:Ctrl+Z", "save:" + saves[3],
             "dblclick:%d,%d" % centre, "save:" + saves[4], drag(inner("f", 1), inner("g", 0)), "save:" + saves[5],
             "key:Ctrl+Z", "save:" + saves[6], "key:Ctrl+Y", "save:" + saves[7]]
    args = wbrun.edit_command(tool, built, steps)
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + (r.stdout + r.stderr).strip())
        return 1
    dumps = [dump(tool, path) for path in saves[:4] + saves[5:]]
    if None in dumps:
        print("a saved module did not dump")
        return 1
    start = [("v", 1, "x", 0)]
    forced = sorted(start + [("v", 1, "a", 0)])
    drawn = [("f", 0, "g", 0)]
    want = [("Mono to Float refused", start, []), ("poly ends refused", start, []), ("Shift forces", forced, []),
            ("undone", start, []), ("drawn in A, copied to B", start, drawn), ("undone in both", start, []),
            ("redone in both", start, drawn)]
    problems = []
    for (what, root, copies), d in zip(want, dumps):
        got = (links(d), links(d, "A"), links(d, "B"))
        if got != (root, copies, copies):
            problems.append("%s: the links are %s, in A %s, in B %s" % ((what,) + got))
    with open(saves[4], "rb") as f, open(saves[6], "rb") as g:
        if f.read() != g.read():
            problems.append("after the last undo the module is not the one saved before the drag")
    with open(saves[5], "rb") as f, open(saves[7], "rb") as g:
        if f.read() != g.read():
            problems.append("redone, the module is not the one the drag made")
    if problems:
        print("FAIL link rules\n  " + "\n  ".join(problems))
    else:
        print("ok link rules")
    made = check_make_module(tool, work)
    if made:
        print("FAIL make module\n  " + "\n  ".join(made))
    else:
        print("ok make module")
    return 1 if problems or made else 0


if __name__ == "__main__":
    sys.exit(main())
