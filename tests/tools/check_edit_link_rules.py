#!/usr/bin/env python3
"""The link rule and synchronised copies from outside: `wirebench edit --headless` drags links
between connectors, and the module blobs saved between the steps are dumped. One `module build`,
one probe per kind of component (`--select N` prints its connectors' points), one `edit` run and
one dump per saved blob, all in one `wirebench batch`.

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
  s6  after Ctrl+Z: in neither; the module is the one saved before the drag, byte for byte.
Prints "ok link rules" or what differs, and exits 1 when anything differs.
"""
import json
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


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source, built = os.path.join(work, "rules.json"), os.path.join(work, "rules.bin")
    with open(source, "w") as f:
        json.dump(schematic(), f)
    r = wbrun.call([tool, "module", "build", source, built], capture_output=True, text=True)
    if r.returncode != 0:
        print("build: " + r.stderr.strip())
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

    saves = [os.path.join(work, "s%d.bin" % k) for k in (1, 2, 3, 4, 5, 50, 6)]
    centre = (int(module_a[0] + module_a[2] / 2), int(module_a[1] + module_a[3] / 2))
    steps = [drag(x_mono, e_in), "save:" + saves[0],
             drag(v_poly, a_in), "save:" + saves[1],
             "keydown:Shift", drag(v_poly, a_in), "keyup:Shift", "save:" + saves[2],
             "key:Ctrl+Z", "save:" + saves[3],
             "dblclick:%d,%d" % centre, "save:" + saves[4], drag(inner("f", 1), inner("g", 0)), "save:" + saves[5],
             "key:Ctrl+Z", "save:" + saves[6]]
    args = [tool, "edit", built, "--headless"]
    for step in steps:
        args += ["--step", step]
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
            ("undone", start, []), ("drawn in A, copied to B", start, drawn), ("undone in both", start, [])]
    problems = []
    for (what, root, copies), d in zip(want, dumps):
        got = (links(d), links(d, "A"), links(d, "B"))
        if got != (root, copies, copies):
            problems.append("%s: the links are %s, in A %s, in B %s" % ((what,) + got))
    with open(saves[4], "rb") as f, open(saves[6], "rb") as g:
        if f.read() != g.read():
            problems.append("after the last undo the module is not the one saved before the drag")
    if problems:
        print("FAIL link rules\n  " + "\n  ".join(problems))
        return 1
    print("ok link rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
