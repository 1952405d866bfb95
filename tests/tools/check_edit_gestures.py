#!/usr/bin/env python3
"""The left-button gestures of the schematic window in `wirebench edit --headless`, checked on the
module blobs saved between the steps: one `module build`, one probe of the components' places
(`--select N` prints a component's client rectangle and its connectors' points), one `edit` run
for the whole table, and one dump per saved blob.

    check_edit_gestures.py TOOL WORK_DIR

The module holds three Add components a (4,4), b (20,4) and c (20,14), a link from a to c's first
input, and a module m (40,20) holding one Add. The window shows it at zoom 8 without scroll, so a
grid unit is 8 pixels. Each case runs its steps, saves, and then undoes with Ctrl+Z as many times
as it made edits and saves again: that second blob must be the built blob byte for byte. Python
follows the rules on its own:
  - a moved selection follows the pointer snapped to the grid (nearest multiple of the zoom):
    it moves by snap(release) - snap(press) in whole units; the pointer is clamped to the client
    area and the selection's corner (its rectangle with inner links) to the schematic;
  - a band drawn rightwards selects the components wholly inside it, leftwards those it touches;
    with Shift it toggles them against the selection (checked through what Delete removes);
  - a press on an output and a release on an input adds a link; a press on a linked input lifts
    its last link: dropped on empty space it is deleted, on another input it moves there;
  - Ctrl+click on a link deletes it; a drag on a link bends it at the release point (one bend
    point in grid units), and Shift+click takes the bend points away again;
  - a double-click on a selected module opens it (a Delete there removes its inner component) and
    a double-click on empty space opens the parent again; Shift+F3 sets bookmark 2 for the open
    module and F3 goes there; key 3 opens the module of the navigator's third row (the first is
    the engine's root module, which holds the file's module);
  - a press on the resize square of the selected module m and a drag to the right widen it: a
    move to the right that stays left of its right edge counts as none, otherwise the width
    changes by the snapped pointer's difference in units (moving back narrows it at once); a
    module's height follows its connectors;
  - Ctrl+Shift+click toggles the blocking of triggers on a link of values, and bends a stream
    link where it was pressed; Shift or Ctrl pressed during a bend-point drag flips the link's
    straightness (twice: back), and a held one (its repeated key-down) flips it once;
  - a right press on a component selects it and opens the component menu ("Delete", "Undo",
    "Redo"): Down and Return choose its first item, a click on an item chooses it, Escape and a
    press outside close it without a choice (the press does not reach the window); the release
    that opened it chooses nothing; on empty space the background menu (the submenus
    "Favourites" and "Recent Items", "Undo", "Redo") opens;
  - a single component moved (and held) so that its output lies level with a neighbour's input
    within 8 units is linked to it 350 + 5 x 100 = 850 ms after the last move (not at 800), with
    the move before the link in the history (one undo takes the link away and leaves the move);
    a right press during the move makes the link at once;
  - the arrow keys move the selection one unit, not past the schematic's left edge; a selection
    that sticks out of the window (Ctrl+Shift+wheel scrolled it 6 units out on the left) brings
    the view 1.5 units towards it; Escape
    clears the selection (Delete then removes nothing, and the command goes on).
Prints "ok gestures" or what differs, and exits 1 when anything differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ADD, MODULE, FLOAT_EDIT = 15, 1, 11
Z = 8


def schematic():
    inner = {"type": ADD, "label": "inner", "x": 10, "y": 10}
    return {"type": 1, "label": "gestures",
            "components": [{"type": ADD, "label": "a", "x": 4, "y": 4}, {"type": ADD, "label": "b", "x": 20, "y": 4},
                           {"type": ADD, "label": "c", "x": 20, "y": 14},
                           {"type": MODULE, "label": "m", "x": 40, "y": 20, "components": [inner], "links": []},
                           {"type": FLOAT_EDIT, "label": "f", "x": 4, "y": 40}, {"type": FLOAT_EDIT, "label": "g", "x": 24, "y": 44}],
            "links": [{"from": [0, 0], "to": [2, 0]}, {"from": [4, 0], "to": [5, 0]}]}


def snap(v):
    return round(v / Z) * Z


def unit(v):
    """A bend point's grid unit: the pixel divided by the zoom, halves rounded up."""
    return int(v / Z + 0.5)


def drag_points(a, b):
    """The moves of a drag step: steps of at most 4 pixels, each rounded."""
    n = (max(abs(b[0] - a[0]), abs(b[1] - a[1])) + 3) // 4
    return [(a[0] + half_up((b[0] - a[0]) * i / n), a[1] + half_up((b[1] - a[1]) * i / n)) for i in range(1, n + 1)]


def half_up(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def resized_width(rect, press, moves):
    """A module's width (its rectangle is 2 units wider) after the moves of a resize: a move to
    the right still left of the right edge counts as no move; the width then changes by the
    difference of the two points snapped to the grid, in units."""
    left, width = rect[0], rect[2] / Z
    prev = press[0]
    for x, _ in moves:
        q = prev if prev < x < left + width * Z else x
        width += (half_up(q / Z) - half_up(prev / Z))
        prev = x
    return int(width) - 2


def probe(tool, built, index):
    r = wbrun.call([tool, "edit", built, "--headless", "--select", str(index), "--seconds", "0.01"],
                   capture_output=True, text=True)
    rect = conns = None
    for line in r.stdout.splitlines():
        if line.startswith("selected: "):
            rect = [float(v) for v in line.split()[1:]]
        if line.startswith("connectors:"):
            conns = [tuple(int(float(v)) for v in p.split(",")) for p in line.split()[1:]]
    return rect, conns


def dump(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    return json.loads(r.stdout) if r.returncode == 0 else None


def pt(p):
    return "%d,%d" % p


def check_reorder(tool, work):
    """Two links into one input (p then q into r's first input): the lifted link (the input's
    last, from q) dropped back on its own input becomes the input's first (the dump's "order"
    gives each link's place at its output and at its input); lifted again, the last one (now
    from p) moves to r's second input. Two edits, undone to the built bytes."""
    source, built = os.path.join(work, "reorder.json"), os.path.join(work, "reorder.bin")
    r = wbrun.build(tool, source, built, {
        "type": 1, "label": "reorder", "links": [{"from": [0, 0], "to": [2, 0]}, {"from": [1, 0], "to": [2, 0]}],
        "components": [{"type": ADD, "label": "p", "x": 4, "y": 4}, {"type": ADD, "label": "q", "x": 4, "y": 14},
                       {"type": ADD, "label": "r", "x": 20, "y": 8}]})
    if r.returncode != 0:
        return ["reorder build: " + r.stderr.strip()]
    _, conns = probe(tool, built, 2)
    in0, in1 = conns[0], conns[1]
    saves = [os.path.join(work, "reorder-%d.bin" % k) for k in range(3)]
    steps = ["drag:%s,%s" % (pt(in0), pt(in0)), "save:" + saves[0], "drag:%s,%s" % (pt(in0), pt(in1)), "save:" + saves[1],
             "key:Ctrl+Z", "key:Ctrl+Z", "save:" + saves[2]]
    r = wbrun.call([tool, "edit", built, "--headless"] + sum((["--step", s] for s in steps), []), capture_output=True, text=True)
    if r.returncode != 0:
        return ["reorder: " + (r.stdout + r.stderr).strip()]
    problems = []
    want = [[{"from": [0, 0], "to": [2, 0], "order": [0, 1]}, {"from": [1, 0], "to": [2, 0], "order": [0, 0]}],
            [{"from": [0, 0], "to": [2, 1]}, {"from": [1, 0], "to": [2, 0]}]]
    for path, links in zip(saves, want):
        d = dump(tool, path)
        if not d or d["links"] != links:
            problems.append("reorder: %s has links %s, not %s" % (os.path.basename(path), d and d["links"], links))
    if open(saves[2], "rb").read() != open(built, "rb").read():
        problems.append("reorder: undone, the module differs from the built one")
    return problems


def check_quick(tool, work, built, a_out):
    """Quick-shortcut inserts from the user's quick.setting: A binds the Add, Shift+F the Float
    edit field. Three A presses without a pointer move stack three Adds: the first at the pointer
    (grid units rounded), each next one a unit right of the last one's left edge (its rectangle
    starts one unit left of its x) and a unit below its bottom (an Add is 4 units high); after a
    move the next insert lands at the pointer again. A key bound to a type id of 1200 inserts
    nothing. Undone, the module is the built one again.
    S names the Float edit field and the Add: pressed while a link is dragged from a's output, it
    shows the Add (the field cannot take a stream link) with the input that Tab and Space chose
    (the second, then the first again: they cycle through its two inputs) at the link end, and the release on empty space makes the Add there and links it: the input
    lands on the release point, its component's x and y rounded from there (the first input lies
    1 unit below the Add's y). Two edits, undone to the built bytes.
    The background menu's "Recent Items" submenu lists the toolbox's items used (latest first;
    the Add and the field were used within the same second): Down, Down, Right and Return insert
    the first where the menu opened. One edit, undone to the built bytes."""
    data = os.path.join(work, "data")
    os.makedirs(os.path.join(data, "Wirebench", "Settings"), exist_ok=True)
    with open(os.path.join(data, "Wirebench", "Settings", "quick.setting"), "w") as f:
        f.write("%d = A\r\n%d=shift+f\n1200 = B\n%d = S\n%d = S\n" % (ADD, FLOAT_EDIT, FLOAT_EDIT, ADD))
    env = dict(os.environ, XDG_DATA_HOME=data)
    out, undone = os.path.join(work, "quick.bin"), os.path.join(work, "quick-undone.bin")
    steps = ["move:400,300", "key:A", "key:A", "key:A", "move:603,99", "key:Shift+F", "key:B", "save:" + out]
    steps += ["key:Ctrl+Z"] * 4 + ["save:" + undone]
    suggested, suggested_undone = os.path.join(work, "suggested.bin"), os.path.join(work, "suggested-undone.bin")
    steps += ["down:%d,%d" % a_out, "move:300,300", "key:S", "key:Tab", "key:Space", "up:300,300",
              "save:" + suggested]
    steps += ["key:Ctrl+Z"] * 2 + ["save:" + suggested_undone]
    recent, recent_undone = os.path.join(work, "recent.bin"), os.path.join(work, "recent-undone.bin")
    steps += ["rclick:600,500", "key:Down", "key:Down", "key:Right", "key:Return", "save:" + recent, "key:Ctrl+Z",
              "save:" + recent_undone]
    r = wbrun.call([tool, "edit", built, "--headless"] + sum((["--step", s] for s in steps), []),
                   capture_output=True, text=True, env=env)
    if r.returncode != 0:
        return ["quick: " + (r.stdout + r.stderr).strip()]
    d = dump(tool, out)
    x, y = int(400 / Z + 0.5), int(300 / Z + 0.5)
    want = [(ADD, x, y), (ADD, x, y + 5), (ADD, x, y + 10), (FLOAT_EDIT, int(603 / Z + 0.5), int(99 / Z + 0.5))]
    got = [(c["type"], c["x"], c["y"]) for c in d["components"][6:]] if d else None
    problems = [] if got == want else ["quick: inserted %s, not %s" % (got, want)]
    d = dump(tool, recent)
    got = [(c["type"], c["x"], c["y"]) for c in d["components"][6:]] if d else None
    at = (int(600 / Z + 0.5), int(500 / Z + 0.5))
    if got not in ([(ADD,) + at], [(FLOAT_EDIT,) + at]):
        problems.append("recent: the background menu's first recent item made %s" % got)
    for path in (undone, suggested_undone, recent_undone):
        if open(path, "rb").read() != open(built, "rb").read():
            problems.append("quick: %s differs from the built module" % os.path.basename(path))
    d = dump(tool, suggested)
    got = ([(c["type"], c["x"], c["y"]) for c in d["components"][6:]], d["links"][2:]) if d else None
    want = ([(ADD, int(300 / Z + 0.5), int((300 - Z) / Z + 0.5))], [{"from": [0, 0], "to": [6, 0]}])
    if got != want:
        problems.append("suggestion: made %s, not %s" % (got, want))
    return problems


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "gestures.json")
    built = os.path.join(work, "gestures.bin")
    if not wbrun.build_or_print(tool, source, built, schematic()):
        return 1
    places = [probe(tool, built, k) for k in range(6)]
    if any(p[0] is None or p[1] is None for p in places):
        print("probe: no places printed")
        return 1
    (ra, ca), (rb, cb), (rc, cc), (rm, _), (_, cf), (_, cg) = places
    body = lambda r: (int(r[0] + r[2] / 2), int(r[1] + r[3] / 2))  # noqa: E731
    A, B, M = body(ra), body(rb), body(rm)
    a_out, b_in0, b_in1, c_in0 = ca[2], cb[0], cb[1], cc[0]
    link_mid = ((a_out[0] + c_in0[0]) // 2, (a_out[1] + c_in0[1]) // 2)
    value_mid = ((cf[-1][0] + cg[0][0]) // 2, (cf[-1][1] + cg[0][1]) // 2)
    bent = (link_mid[0], link_mid[1] + 60)
    empty = (600, 500)
    FG = ("f", 0, "g", 0)
    INNER = (10 * Z + 16, 10 * Z + 16)  # the body of the Add inside m
    SQUARE = (int(rm[0] + rm[2]) - 4, int(rm[1] + rm[3]) - 4)  # in m's resize square (its last unit)
    # a moved by (5, -1) units: its output lies level with b's first input, 5 units away.
    NEAR_B = (A[0] + 5 * Z, A[1] - Z)

    # Each case: steps, edits to undo, and what the saved blob must show.
    def moved(dx, dy, clamp_left=False):
        if clamp_left:  # the corner of a's rectangle stops at the schematic's left edge
            return 4 - int(ra[0] // Z), 4 + (snap(A[1] + dy) - snap(A[1])) // Z
        x = min(max(A[0] + dx, 0), 960)
        return 4 + (snap(x) - snap(A[0])) // Z, 4 + (snap(A[1] + dy) - snap(A[1])) // Z

    cases = [
        ("move", ["drag:%s,%d,%d" % (pt(A), A[0] + 37, A[1] + 21)], 1, ("a_at", moved(37, 21))),
        ("move-tiny", ["drag:%s,%d,%d" % (pt(A), A[0] + 3, A[1] + 3)], 0, ("a_at", (4, 4))),
        ("move-right-edge", ["drag:%s,%d,%d" % (pt(A), 2000, A[1])], 1, ("a_at", moved(2000 - A[0], 0))),
        ("move-left-edge", ["drag:%s,%d,%d" % (pt(A), -300, A[1])], 1, ("a_at", moved(0, 0, True))),
        ("band-right", ["drag:%d,%d,%d,%d" % (ra[0] - 4, ra[1] - 20, ra[0] + ra[2] + 4, ra[1] + ra[3] + 4), "key:Delete"], 1,
         ("left", ["b", "c", "m", "f", "g"])),
        ("band-right-partial", ["drag:%d,%d,%d,%d" % (ra[0] - 4, ra[1] - 20, ra[0] + ra[2] - 8, ra[1] + ra[3] + 4), "key:Delete"], 1,
         ("left", ["a", "b", "c", "m", "f", "g"])),
        ("band-left", ["drag:%d,%d,%d,%d" % (rb[0] + rb[2] + 6, rb[1] + rb[3] + 6, ra[0] + ra[2] - 4, rb[1] + 8), "key:Delete"], 1,
         ("left", ["c", "m", "f", "g"])),
        ("band-shift", ["click:%s" % pt(A), "keydown:Shift",
                        "drag:%d,%d,%d,%d" % (ra[0] - 4, ra[1] - 20, rb[0] + rb[2] + 4, rb[1] + rb[3] + 4), "keyup:Shift", "key:Delete"], 1,
         ("left", ["a", "c", "m", "f", "g"])),
        ("new-link", ["drag:%s,%s" % (pt(a_out), pt(b_in0))], 1, ("links", [("a", 0, "c", 0), FG, ("a", 0, "b", 0)])),
        ("new-link-on-output", ["drag:%s,%s" % (pt(a_out), pt(cb[2]))], 0, ("links", [("a", 0, "c", 0), FG])),
        ("lift-drop", ["drag:%s,%s" % (pt(c_in0), pt(empty))], 1, ("links", [FG])),
        ("lift-move", ["drag:%s,%s" % (pt(c_in0), pt(b_in1))], 1, ("links", [("a", 0, "b", 1), FG])),
        ("lift-back", ["drag:%s,%s" % (pt(c_in0), pt(c_in0))], 0, ("links", [("a", 0, "c", 0), FG])),
        ("ctrl-click-link", ["keydown:Ctrl", "click:%s" % pt(link_mid), "keyup:Ctrl"], 1, ("links", [FG])),
        ("bend", ["drag:%s,%s" % (pt(link_mid), pt(bent))], 1,
         ("points", [[unit(bent[0]), unit(bent[1])]])),
        ("bend-then-clear", ["drag:%s,%s" % (pt(link_mid), pt(bent)), "keydown:Shift", "click:%s" % pt(bent), "keyup:Shift"], 2,
         ("points", None)),
        ("ctrl-shift-value-link", ["keydown:Ctrl", "keydown:Shift", "click:%s" % pt(value_mid), "keyup:Shift", "keyup:Ctrl"], 1,
         ("blocks", [False, True])),
        ("ctrl-shift-stream-link", ["keydown:Ctrl", "keydown:Shift", "click:%s" % pt(link_mid), "keyup:Shift", "keyup:Ctrl"], 1,
         ("points", [[unit(link_mid[0]), unit(link_mid[1])]])),
        ("bend-shift-straight", ["down:%s" % pt(link_mid), "move:%s" % pt(bent), "keydown:Shift", "up:%s" % pt(bent), "keyup:Shift"], 2,
         ("straight", [True, False])),
        ("bend-shift-held", ["down:%s" % pt(link_mid), "move:%s" % pt(bent), "keydown:Shift", "keydown:Shift",
                             "up:%s" % pt(bent), "keyup:Shift"], 2, ("straight", [True, False])),
        ("bend-ctrl-held", ["down:%s" % pt(link_mid), "move:%s" % pt(bent), "keydown:Ctrl", "keydown:Ctrl",
                            "up:%s" % pt(bent), "keyup:Ctrl"], 2, ("straight", [True, False])),
        ("bend-shift-twice", ["down:%s" % pt(link_mid), "keydown:Shift", "keyup:Shift", "keydown:Ctrl", "keyup:Ctrl",
                              "up:%s" % pt(bent)], 1, ("straight", [False, False])),
        ("nudge", ["click:%s" % pt(A), "key:Right", "key:Right", "key:Down"], 3, ("a_at", (6, 5))),
        ("nudge-left-limit", ["click:%s" % pt(A)] + ["key:Left"] * 5, 3, ("a_at", (4 - int(ra[0] // Z), 4))),
        ("nudge-scrolls", ["click:%s" % pt(A), "keydown:Ctrl", "keydown:Shift", "wheel:600,500,-3", "keyup:Shift",
                           "keyup:Ctrl", "key:Left"], 1, ("a_scroll", ((3, 4), [6 * Z - 1.5 * Z, 0]))),
        ("escape-clears", ["click:%s" % pt(A), "key:Escape", "key:Delete"], 1, ("left", ["a", "b", "c", "m", "f", "g"])),
        ("resize", ["click:%s" % pt(M), "drag:%s,%d,%d" % (pt(SQUARE), SQUARE[0] + 37, SQUARE[1] + 21)], 1,
         ("m_width", resized_width(rm, SQUARE, drag_points(SQUARE, (SQUARE[0] + 37, SQUARE[1] + 21))))),
        ("resize-back", ["click:%s" % pt(M), "down:%s" % pt(SQUARE), "move:%d,%d" % (SQUARE[0] + 37, SQUARE[1]),
                         "move:%d,%d" % (SQUARE[0] + 16, SQUARE[1]), "up:%d,%d" % (SQUARE[0] + 16, SQUARE[1])], 1,
         ("m_width", resized_width(rm, SQUARE, [(SQUARE[0] + 37, SQUARE[1]), (SQUARE[0] + 16, SQUARE[1])]))),
        ("menu-keys", ["rclick:%s" % pt(A), "key:Down", "key:Return"], 1, ("left", ["b", "c", "m", "f", "g"])),
        ("menu-escape", ["rclick:%s" % pt(A), "key:Escape", "key:Escape"], 0, ("left", ["a", "b", "c", "m", "f", "g"])),
        ("menu-click", ["rclick:%s" % pt(B), "click:%d,%d" % (B[0] + 30, B[1] + 10)], 1, ("left", ["a", "c", "m", "f", "g"])),
        ("menu-click-outside", ["rclick:%s" % pt(A), "click:%s" % pt(empty), "key:Delete"], 1,
         ("left", ["b", "c", "m", "f", "g"])),
        ("menu-background", ["drag:%s,%d,%d" % (pt(A), A[0] + 40, A[1]), "rclick:%s" % pt(empty)] + ["key:Down"] * 3 +
         ["key:Return"], 0,
         ("a_at", (4, 4))),
        ("auto-link", ["down:%s" % pt(A), "move:%s" % pt(NEAR_B), "wait:850", "up:%s" % pt(NEAR_B)], 2,
         ("a_links", ((9, 3), [("a", 0, "c", 0), FG, ("a", 0, "b", 0)]))),
        ("auto-link-not-yet", ["down:%s" % pt(A), "move:%s" % pt(NEAR_B), "wait:800", "up:%s" % pt(NEAR_B)], 1,
         ("a_links", ((9, 3), [("a", 0, "c", 0), FG]))),
        ("auto-link-undo-order", ["down:%s" % pt(A), "move:%s" % pt(NEAR_B), "wait:850", "up:%s" % pt(NEAR_B), "key:Ctrl+Z"], 1,
         ("a_links", ((9, 3), [("a", 0, "c", 0), FG]))),
        ("auto-link-right-press", ["down:%s" % pt(A), "move:%s" % pt(NEAR_B), "rclick:%s" % pt(NEAR_B), "up:%s" % pt(NEAR_B)], 2,
         ("a_links", ((9, 3), [("a", 0, "c", 0), FG, ("a", 0, "b", 0)]))),
        ("into-module", ["dblclick:%s" % pt(M), "click:%s" % pt(INNER), "key:Delete"], 1, ("inner", [])),
        ("bookmark", ["dblclick:%s" % pt(M), "key:Shift+F3", "dblclick:%s" % pt(empty), "key:F3", "click:%s" % pt(INNER),
                      "key:Delete"], 1, ("inner", [])),
        ("number-key", ["key:3", "click:%s" % pt(INNER), "key:Delete"], 1, ("inner", [])),
    ]
    # The view scrolled back where the case started (the blob keeps the scroll); the wait lets the
    # first wheel message go before this one is queued (queued wheel messages are answered once).
    AFTER_UNDO = {"nudge-scrolls": ["wait:20", "keydown:Ctrl", "keydown:Shift", "wheel:600,500,3", "keyup:Shift", "keyup:Ctrl"]}
    args = [tool, "edit", built, "--headless"]
    for name, steps, undo, _ in cases:
        args += sum((["--step", s] for s in steps), [])
        args += ["--step", "save:" + os.path.join(work, name + ".bin")]
        args += sum((["--step", "key:Ctrl+Z"] for _ in range(undo)), [])
        args += sum((["--step", step] for step in AFTER_UNDO.get(name, [])), [])
        # An undo shows the module it changed; key 2 opens the navigator's second row, the file's
        # module (the first is the engine's root module, which holds it), and clears the selection.
        args += ["--step", "key:2", "--step", "save:" + os.path.join(work, name + "-undone.bin")]
    # Items deleted inside a module and never restored are still held by the history when the
    # command ends.
    args += ["--step", "dblclick:%s" % pt(M), "--step", "click:%s" % pt(INNER), "--step", "key:Delete"]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + (r.stdout + r.stderr).strip())
        return 1
    original = open(built, "rb").read()
    problems = []
    for name, _, _, (kind, want) in cases:
        d = dump(tool, os.path.join(work, name + ".bin"))
        if d is None:
            problems.append(name + ": no dump")
            continue
        labels = [c.get("label") for c in d["components"]]
        if kind == "a_at":
            a = d["components"][0]
            got = (a["x"], a["y"])
        elif kind == "left":
            got = labels
        elif kind == "links":
            got = [(labels[l["from"][0]], l["from"][1], labels[l["to"][0]], l["to"][1]) for l in d["links"]]
        elif kind == "points":
            got = d["links"][0].get("points") if d["links"] else "no link"
        elif kind in ("straight", "blocks"):
            key = {"straight": "straight", "blocks": "blocksTriggers"}[kind]
            got = [l.get(key, False) for l in d["links"]]
        elif kind == "a_links":
            a = d["components"][0]
            got = ((a["x"], a["y"]), [(labels[l["from"][0]], l["from"][1], labels[l["to"][0]], l["to"][1]) for l in d["links"]])
        elif kind == "a_scroll":
            a = d["components"][0]
            got = ((a["x"], a["y"]), d["scroll"])
        elif kind == "m_width":
            got = d["components"][3]["width"]
        elif kind == "inner":
            got = [c.get("label") for c in d["components"][3]["components"]]
        if got != want:
            problems.append("%s: %s is %s, not %s" % (name, kind, got, want))
        if open(os.path.join(work, name + "-undone.bin"), "rb").read() != original:
            problems.append("%s: undone, the module differs from the built one" % name)
    problems += check_quick(tool, work, built, a_out)
    problems += check_reorder(tool, work)
    print("\n".join(problems) if problems else "ok gestures")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
