#!/usr/bin/env python3
"""What a new user meets first in `wirebench edit --headless`: a table of edit runs on one module
(one batch process): a DSP code component at grid (10, 4), the view's zoom 8, its code area from
pixel (88, 32), a module input at (2, 10) whose link to a module output at (50, 10) runs across
the code at pixel row 88.

    check_edit_first_steps.py TOOL WORK_DIR

  focus    with the main window (--panels): the toolbox's search started by a click and typed
           into, then a click on empty space in the view: Return and typed keys no longer reach
           the search (nothing is inserted); a click into the code then types into the code;
  through  a click on the code text where the link crosses it puts the caret there: the typed
           text goes into the code and the link gets no bend point;
  pins     the pointer resting on each pin of the code component: its hover text names the pin
           and says what it is (the String output 0 is the listing); the component selected,
           the box with its input's name stands whole left of the component;
  status   with the main window, the pointer resting on the input pin and then on the output pin:
           the status bar's upper line is the pin's name (the editor's status title), so the two
           pictures of that line differ, while the lower lines tell the type;
  error    a syntax error typed into the code: the pointer over the code tells the
           translator's reason in the status lines;
  insert   on a new schematic with the main window, a click at view pixel (400, 200), Space,
           "dsp code" and Return: the component goes in at the pointer (grid 50, 25), and the
           navigator's picture of the module is no longer the one of an empty module.
  panel    then a click below it, Space, Ctrl+A, "knob" and Return: the Knob module goes in selected, and
           the grid under its panel does not spread over the rest of the view (the DSP code's
           empty text area stays one colour).
  space    the same without Ctrl+A: Space starts a new search, so "knob" replaces "dsp code" and
           the Knob module goes in.
Prints "ok CASE" for each case or "FAILED CASE:" and what differs; exits 1 when any failed.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

CODE = "streamin in;\r\nstreamout out;\r\nout = in;"
EMPTY = "click:600,400"
# The main window's view starts at (240, 128) (its panels' places are printed).
VIEW_X, VIEW_Y = 240, 128


def dump(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    return json.loads(r.stdout) if r.returncode == 0 else None


def code_of(tree):
    return next(c.get("code") for c in tree["components"] if c["type"] == 154)


def statuses(out):
    return [line[len("status: "):] for line in out.splitlines() if line.startswith("status: ")]


def hint_tips(out):
    return [line.split(" | ")[1] for line in out.splitlines() if line.startswith("hint: ")]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    built = os.path.join(work, "first.bin")
    top = {"type": 1, "label": "top",
           "components": [{"type": 154, "x": 10, "y": 4, "code": CODE},
                          {"type": 138, "label": "a", "x": 2, "y": 10},
                          {"type": 139, "label": "b", "x": 50, "y": 10}],
           "links": [{"from": [1, 0], "to": [2, 0]}]}
    if not wbrun.build_or_print(tool, os.path.join(work, "first.json"), built, top):
        return 1
    failed = False

    def edit(name, steps, extra=()):
        saved = os.path.join(work, name + ".bin")
        r = wbrun.call([tool, "edit", built, "--headless", "--hints", *extra, "--save", saved] +
                       [a for s in steps for a in ("--step", s)], capture_output=True, text=True)
        return r, (dump(tool, saved) if r.returncode == 0 else None)

    # focus
    at = lambda x, y: "click:%d,%d" % (VIEW_X + x, VIEW_Y + y)  # noqa: E731
    r, tree = edit("focus", ["click:20,16", "type:dsp code", at(600, 400), "key:Return", "type:q",
                             at(150, 50), "key:End", "type: // q", at(600, 400)], ["--panels"])
    problems = []
    if tree is None:
        problems.append("edit: %s" % r.stderr.strip())
    else:
        if len(tree["components"]) != 3:
            problems.append("components after Return in the view: %s" % [c["type"] for c in tree["components"]])
        want = CODE.replace("out;\r\nout", "out; // q\r\nout")
        if code_of(tree) != want:
            problems.append("code %r, want %r" % (code_of(tree), want))
    failed |= wbrun.report_case("focus", problems)

    # through
    r, tree = edit("through", ["move:150,88", "wait:400", "click:150,88", "type:X", EMPTY])
    problems = []
    if tree is None:
        problems.append("edit: %s" % r.stderr.strip())
    else:
        if "X" not in code_of(tree):
            problems.append("code %r: the click did not reach the text" % code_of(tree))
        if any("points" in link for link in tree["links"]):
            problems.append("links %s: the click bent the link" % tree["links"])
    failed |= wbrun.report_case("through", problems)

    # pins
    shot = os.path.join(work, "pins.png")
    r, tree = edit("pins", ["move:80,56", "move:256,40", "move:256,56", "move:600,400"],
                   ["--select", "0", "--screenshot", shot])
    problems = []
    want = ["in\\nStream input", "Listing\\nString output: the assembler text that the DSP code translates to",
            "out\\nStream output"]
    tips = [t for t in hint_tips(r.stdout) if t]
    if tips != want:
        problems.append("hover texts %s, want %s" % (tips, want))
    try:
        from PIL import Image
        image = Image.open(shot).convert("RGB")
        # Row 50 crosses the box of the input's name; the component's rectangle starts at x 72.
        dark = [x for x in range(24, 72) if sum(image.getpixel((x, 50))) < 300]
        if len(dark) < 12 or dark[-1] >= 66:
            problems.append("the box of the input's name is not whole left of the component: dark pixels %s" % dark)
    except (ImportError, OSError) as e:
        problems.append("screenshot: %s" % e)
    failed |= wbrun.report_case("pins", problems)

    # status
    problems = []
    lines = {}
    for name, (x, y) in (("in", (80, 56)), ("out", (256, 56))):
        shot = os.path.join(work, "status-%s.png" % name)
        r, tree = edit("status-" + name, ["move:%d,%d" % (VIEW_X + x, VIEW_Y + y)],
                       ["--panels", "--screenshot", shot])
        bar = next((tuple(int(w) for w in line.split()[2:6]) for line in r.stdout.splitlines()
                    if line.startswith("panel statusbar ")), None)
        texts = [line.split(" | ", 1) for line in statuses(r.stdout)]
        if tree is None or bar is None:
            problems.append("%s: %s" % (name, r.stderr.strip() or "no status bar"))
            continue
        if [name, "Stream input" if name == "in" else "Stream output"] not in texts:
            problems.append("%s: status lines %s" % (name, texts))
        try:
            from PIL import Image
            # The title block's upper line: from 10 pixels in, the top half of the bar.
            sx, sy, sw, sh = bar
            upper = Image.open(shot).convert("RGB").crop((sx + 10, sy + 2, sx + 300, sy + 2 + (sh - 3) // 2 - 1))
            pixels = list(upper.getdata())
            if len(set(pixels)) < 2:
                problems.append("%s: the status bar's upper line is empty" % name)
            lines[name] = pixels
        except (ImportError, OSError) as e:
            problems.append("screenshot: %s" % e)
    if len(lines) == 2 and lines["in"] == lines["out"]:
        problems.append("the status bar's upper line is the same over the input and the output pin (not the pin's name)")
    failed |= wbrun.report_case("status", problems)

    # error
    r, tree = edit("error", ["click:150,70", "key:End", "type: *", EMPTY, "move:150,50"])
    problems = []
    want = "The code does not compile | line 3, column 11: syntax error near: *"
    if want not in statuses(r.stdout):
        problems.append("status lines %s, want %r" % (statuses(r.stdout), want))
    failed |= wbrun.report_case("error", problems)

    # insert
    problems = []
    pictures = []
    for name, steps in (("empty", [at(400, 200)]), ("inserted", [at(400, 200), "key:Space", "type:dsp code", "key:Return"])):
        saved, shot = os.path.join(work, name + ".hom"), os.path.join(work, name + ".png")
        r = wbrun.call([tool, "edit", os.path.join(work, "new.hom"), "--headless", "--panels", "--save", saved,
                        "--screenshot", shot] + [a for s in steps for a in ("--step", s)], capture_output=True, text=True)
        tree = dump(tool, saved) if r.returncode == 0 else None
        if tree is None:
            problems.append("%s: %s" % (name, r.stderr.strip()))
            continue
        if name == "inserted":
            placed = [(c["type"], c["x"], c["y"]) for c in tree["components"]]
            if placed != [(154, 50, 25)]:
                problems.append("inserted %s, want [(154, 50, 25)]" % placed)
        try:
            from PIL import Image
            # The navigator strip above the view.
            pictures.append(list(Image.open(shot).convert("RGB").crop((VIEW_X, 0, VIEW_X + 960, 64)).getdata()))
        except (ImportError, OSError) as e:
            problems.append("screenshot: %s" % e)
    if len(pictures) == 2 and pictures[0] == pictures[1]:
        problems.append("the navigator shows the module as it was before the insert")
    failed |= wbrun.report_case("insert", problems)

    # panel
    problems = []
    saved, shot = os.path.join(work, "panel.hom"), os.path.join(work, "panel.png")
    steps = [at(400, 200), "key:Space", "type:dsp code", "key:Return",
             at(400, 450), "key:Space", "key:Ctrl+A", "type:knob", "key:Return", "move:1100,700"]
    r = wbrun.call([tool, "edit", os.path.join(work, "panel-new.hom"), "--headless", "--panels", "--save", saved,
                    "--screenshot", shot] + [a for s in steps for a in ("--step", s)], capture_output=True, text=True)
    tree = dump(tool, saved) if r.returncode == 0 else None
    if tree is None:
        problems.append("edit: %s" % r.stderr.strip())
    elif len(tree["components"]) != 2:
        problems.append("components %s, want the code and the knob" % [c["type"] for c in tree["components"]])
    else:
        try:
            from PIL import Image
            # The code component at view pixel (400, 200): inside its empty text area.
            area = Image.open(shot).convert("RGB").crop((VIEW_X + 420, VIEW_Y + 240, VIEW_X + 540, VIEW_Y + 320))
            colours = sorted(set(area.getdata()))
            if len(colours) != 1:
                problems.append("the code's empty text area shows %d colours (the grid drawn over it)" % len(colours))
        except (ImportError, OSError) as e:
            problems.append("screenshot: %s" % e)
    failed |= wbrun.report_case("panel", problems)

    # space
    problems = []
    saved = os.path.join(work, "space.hom")
    steps = [at(400, 200), "key:Space", "type:dsp code", "key:Return",
             at(400, 450), "key:Space", "type:knob", "key:Return"]
    r = wbrun.call([tool, "edit", os.path.join(work, "space-new.hom"), "--headless", "--panels", "--save", saved] +
                   [a for s in steps for a in ("--step", s)], capture_output=True, text=True)
    tree = dump(tool, saved) if r.returncode == 0 else None
    if tree is None:
        problems.append("edit: %s" % r.stderr.strip())
    else:
        types = [c["type"] for c in tree["components"]]
        if len(types) != 2 or types[0] != 154 or types[1] == 154:
            problems.append("components %s, want the code and the knob (the second search kept \"dsp code\")" % types)
    failed |= wbrun.report_case("space", problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
