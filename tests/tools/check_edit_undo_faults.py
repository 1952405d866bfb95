#!/usr/bin/env python3
"""Edits of `wirebench edit --headless` on the fixtures, each undone to what the file held,
open-then-save with no edit, and `run --panel` of modules whose panel is a module GUI component:
the shortest steps of what the editor's monkey test found (tests/tools/monkey_edit.py), one case
each, in one `wirebench batch`.

    check_edit_undo_faults.py TOOL WORK_DIR [PART/PARTS]

With PART/PARTS (1/2, 2/2) it runs every PARTS-th of its checks from the PART-th on, the table's
cases among them, so that the parts of the table run as tests of their own.

Each case opens a fixture or a schematic of SCHEMATICS (a JSON schematic built to a blob first),
may select one component (`--select N` also prints the component's rectangle, its connectors'
points and the action bar's buttons, which a probe run reads first), feeds its steps and saves at the end. A case passes
when the command ends well with no sanitizer report and the saved module holds the components
and links it was opened with (the view's zoom and scroll aside), and what the case adds holds:
"bytes" the very bytes opened, "steps N" N steps left to undo, "resaved" the bytes `module resave`
writes, "asked" a `? dialog` line printed ("deleted": the edit is left in the undo history, nothing
compared); a "mark" step saves where the edit is done, which must show the modified title and
differ from the file. Prints "ok undo faults" or each case's problem, and exits 1 on any.
"""
import json
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from monkey_edit import TESTS, dump, first_difference, sanitizer_report, schematic  # noqa: E402

MAKE_MODULE, ENABLE_PROPERTY, TOGGLE_FRONT_PANEL, TOGGLE_MINIMIZE, TOGGLE_SHOW_IN_PARENT = 3, 6, 7, 8, 9
TOGGLE_EDIT_PANEL = 10
ZOOM = 8  # the fixtures' own zoom


def fixture(name):
    for folder in ("tools/fixtures", "vst3host", "plugin/fixtures", "model/fixtures"):
        path = os.path.join(TESTS, folder, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(name)


def built(tool, work, name, problems):
    if name in SCHEMATICS:
        path = os.path.join(work, name)
        with open(path, "w") as f:
            json.dump(SCHEMATICS[name], f)
    else:
        path = fixture(name)
    if not path.endswith(".json"):
        return path
    out = os.path.join(work, os.path.basename(name)[:-5] + ".bin")
    if not os.path.exists(out):
        r = wbrun.call([tool, "module", "build", path, out], capture_output=True, text=True)
        if r.returncode != 0:
            problems.append("build %s: %s" % (name, r.stderr.strip()))
    return out


def probe(tool, path, index, options=()):
    """The selected component's rectangle, connector points and action bar buttons {kind: point}."""
    r = wbrun.call([tool, "edit", path, "--headless", "--select", str(index), "--seconds", "0.01"] + list(options),
                   capture_output=True, text=True)
    rect, conns, bar = None, [], {}
    for line in r.stdout.splitlines():
        words = line.split()
        if line.startswith("selected: "):
            rect = [float(v) for v in words[1:]]
        elif line.startswith("connectors:"):
            conns = [tuple(int(float(v)) for v in p.split(",")) for p in words[1:]]
        elif line.startswith("actionbar:"):
            for b in words[1:]:
                kind, at = b.split(":")
                bar[int(kind)] = tuple(int(float(v)) for v in at.split(","))
    return rect, conns, bar


def pt(p):
    return "%d,%d" % tuple(p)


# Each case: name, fixture, component to select (or None), options, a function of the probe
# giving the steps (a "mark" step saves and must show the modified title), and what it adds.
CASES = [
    ("make module on a teaching goal, undone", "teaching_goals.json", 1, [],
     lambda rect, conns, bar: ["click:" + pt(bar[MAKE_MODULE]), "key:Ctrl+Z"], ["bytes"]),
    ("a DirectSound Out deleted, kept by the undo history", "ruby_tone.json", 2, [],
     lambda rect, conns, bar: ["key:Delete"], ["deleted"]),
    ("a move undone after a zoom change", "every_kind.json", 1, ["--fit"],
     lambda rect, conns, bar: ["drag:%d,%d,%d,%d" % (rect[0] + 4, rect[1] + 4, rect[0] + 4, rect[1] + 68),
                               "mark", "wheel:%d,%d,-1" % (rect[0], rect[1]), "key:Ctrl+Z"], []),
    # The spinner is the box's last 1.25 units but 1.75; up 5 units at a step of 2 (2 units right).
    ("a Float box's spinner dragged, then undone", "module_stats.json", 3, [],
     lambda rect, conns, bar: ["drag:%d,%d,%d,%d" % (rect[0] + rect[2] - 2.4 * ZOOM, rect[1] + 2 * ZOOM,
                                                    rect[0] + rect[2] - 0.4 * ZOOM, rect[1] - 3 * ZOOM),
                               "mark", "key:Ctrl+Z"], ["bytes", "steps 0"]),
    ("a Ruby component's code opened in place and left with Escape", "ruby_control.json", 4, [],
     lambda rect, conns, bar: ["click:%d,%d" % (rect[0] + rect[2] / 2, rect[1] + 12), "key:Escape",
                               "click:1,1"], ["bytes", "steps 0"]),
    ("Toggle Show in Parent, undone", "module_panel_chains_v175.bin", 0, [],
     lambda rect, conns, bar: ["click:" + pt(bar[TOGGLE_SHOW_IN_PARENT]), "mark", "key:Ctrl+Z"], ["bytes"]),
    ("a Preset Float deleted and undone", "preset_gain.json", 2, [],
     lambda rect, conns, bar: ["key:Delete", "mark", "key:Ctrl+Z"], ["bytes"]),
    ("a link into a completed teaching goal, undone", "teaching_goals.json", 2, [],
     lambda rect, conns, bar: ["drag:%s,%s" % (pt(SOURCE["t"]), pt(conns[0])), "mark", "key:Ctrl+Z"], ["bytes"]),
    ("opened and saved with no edit (a device index)", "asio_buffer.json", None, [],
     lambda rect, conns, bar: [], ["bytes"]),
    # The top module shows its front panel (20 x 14 units, its own size 30 x 20).
    ("a toolbox item inserted beside a shown front panel, undone", "front_panel.json", None, ["--panels"],
     lambda rect, conns, bar: ["key:Space", "key:Return", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("a toolbox item inserted beside a Ruby control's panel, undone", "ruby_control.json", None, ["--panels"],
     lambda rect, conns, bar: ["key:Space", "key:Return", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("Toggle Front Panel on a sub-module, undone", "module_panel_chains_v175.bin", 0, [],
     lambda rect, conns, bar: ["click:" + pt(bar[TOGGLE_FRONT_PANEL]), "mark", "key:Ctrl+Z"], ["bytes"]),
    # Its Template input and output linked to Float ends stay Template, as the file holds them.
    ("a sub-module deleted and undone", "small_module.bin", 1, [],
     lambda rect, conns, bar: ["key:Delete", "mark", "key:Ctrl+Z"], ["bytes"]),
    # The engine places the code's variables in its data block; the saved code keeps none of that.
    ("the output of a DSP code component deleted and undone", "tone_directsound.json", 1, [],
     lambda rect, conns, bar: ["key:Delete", "mark", "key:Ctrl+Z"], ["bytes"]),
    ("opened and saved with no edit (a version 60 front-panel chain)", "module_panel_chains_v60.bin", None, [],
     lambda rect, conns, bar: [], ["resaved"]),
    # The double-clicks leave a move of the module under way; the right press below the window
    # opens a menu, and the release of the click that closes it is the menu's: it moves nothing.
    ("a context menu closed by a click during a move", "module_panel_chains_v101.bin", None, ["--fit"],
     lambda rect, conns, bar: ["wheel:219,6,1", "dblclick:102,87", "dblclick:140,106", "rclick:120,239",
                               "click:-10,-10", "wait:50", "click:-10,-10"], ["steps 0"]),
    # A move ended by a second press, or after a right release, is one undoable move.
    ("a move ended by a second press", "gain.json", None, [],
     lambda rect, conns, bar: ["down:10,34", "click:500,300", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("a move ended by a click after a right release", "gain.json", None, [],
     lambda rect, conns, bar: ["click:10,34", "down:20,40", "rup:100,100", "click:700,500", "mark", "key:Ctrl+Z"],
     ["steps 0"]),
    ("a move with a middle-button pan in it", "gain.json", None, [],
     lambda rect, conns, bar: ["down:10,34", "move:100,100", "mdown:200,200", "move:250,250", "mup:250,250",
                               "up:300,300", "mark", "key:Ctrl+Z"], ["steps 0"]),
    # Two components at the left edge, clicked without a move: nothing moves, nothing to undo.
    ("a click on two components at the left edge", "module_mixed_stream_flags_v77.bin", None, ["--fit"],
     lambda rect, conns, bar: ["drag:29,29,323,67", "click:34,34", "key:Ctrl+Z"], ["steps 0"]),
    # The opening property panel shifts the module into the window; the undo shifts it back.
    ("Enable Property on a sub-module, undone", "module_panel_chains_v175.bin", 0, ["--fit"],
     lambda rect, conns, bar: ["click:" + pt(bar[ENABLE_PROPERTY]), "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("Toggle Minimize, undone", "module_panel_chains_v175.bin", 0, [],
     lambda rect, conns, bar: ["click:" + pt(bar[TOGGLE_MINIMIZE]), "mark", "key:Ctrl+Z"], ["bytes"]),
    # The top module's front panel component, deleted from the action bar: the module's own size
    # comes back with it.
    ("a front panel component deleted and undone", "ruby_control.json", None, [],
     lambda rect, conns, bar: ["click:10,114", "click:20,193", "mark", "key:Ctrl+Z"], ["steps 0"]),
    # Template connectors that their links typed keep their types through a delete and its undo:
    # a sub-module deleted with its link partners, a Module Output linked from a Module Input, and
    # the link between those two lifted away with Shift.
    ("a sub-module deleted with its link partners, undone", "small_module.bin", None, ["--fit"],
     lambda rect, conns, bar: ["drag:1,1,650,155", "key:Delete", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("a linked Module Output deleted and undone", "vst3_pass_through.bin", 1, ["--fit"],
     lambda rect, conns, bar: ["key:Delete", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("a link lifted away with Shift, undone", "vst3_pass_through.bin", None, [],
     lambda rect, conns, bar: ["keydown:Shift", "drag:20,2,18,1", "keyup:Shift", "mark", "key:Ctrl+Z"],
     ["steps 0", "bytes"]),
    # In the root view the top module's properties button gives back its property panel's shift.
    ("the top module's properties button in the root view, undone", "module_panel_chains_v101.bin", 0, ["--fit"],
     lambda rect, conns, bar: ["drag:34,34,80,-54", "dblclick:39,84", "drag:141,52,162,38", "mark", "key:Ctrl+Z",
                               "key:Ctrl+Z", "key:Ctrl+Z"], ["steps 0"]),
    # The drag's new step drops the undone insert for good; the trigger the Knob queued when it
    # was made is due in the wait.
    ("a Knob dropped in, the drop undone and left behind by an edit", "gain.json", None, [],
     lambda rect, conns, bar: ["drop:500,300," + TOOLBOX["knob"], "key:Ctrl+Z", "drag:64,40,320,40", "wait:100",
                               "key:Ctrl+Z"], ["steps 0"]),
    # Quick keys insert a module and, inside it, a second item; both inserts are undone. The history
    # then drops them at the end of the command, or when a new edit ends the redo side.
    ("an insert into an inserted module, both undone", "gain.json", None, [],
     lambda rect, conns, bar: NESTED_INSERTS, ["steps 0"]),
    ("an insert into an inserted module, both undone, then a new edit", "gain.json", None, [],
     lambda rect, conns, bar: NESTED_INSERTS + ["drag:64,40,320,40", "key:Ctrl+Z"], ["steps 0"]),
    # The sub-module's panel input, out of the schematic, still names the top module's panel output,
    # which the end of the command deletes first.
    ("Toggle Front Panel on a sub-module selected by a click, left done", "module_panel_chains_v175.bin", None,
     ["--fit"], lambda rect, conns, bar: ["click:150,80", "click:248,145"], ["deleted"]),
] + [("Toggle Front Panel on a sub-module, left done (%s)" % name, name, 0, ["--fit"],
      lambda rect, conns, bar: ["click:" + pt(bar[TOGGLE_FRONT_PANEL])], ["deleted"])
     for name in ("module_panel_chains_v60.bin", "module_panel_chains_v61.bin", "module_panel_chains_v101.bin",
                  "module_panel_chains_v175.bin")] + [
    # A double-click on the background opens the root module, where the file's module is an item
    # (at 0,0; its action bar below it): it stays, whatever command tries to take it out. (The
    # click that selects it moves it, which is left out of the comparison.)
    ("the file's module in the root view, %s" % how, "gain.json", None, [],
     lambda rect, conns, bar, steps=steps: ["dblclick:700,500"] + steps, extra)
    for how, steps, extra in (
        ("Delete", ["click:10,10", "key:Delete"], ["deleted"]),
        ("Delete from its menu", ["rclick:10,10", "key:Down", "key:Return"], ["steps 0"]),
        ("Delete from the action bar", ["click:10,10", "click:12,41"], ["deleted"]),
        ("Make Module", ["click:10,10", "click:60,41"], ["deleted"]))]
# The Ruby component's output reads the DirectSound Out's sound process; the history deletes the
# Out first at the end, and the output must hear that its process went.
CASES += [("a DirectSound Out deleted after a click on its label", "ruby_tone.json", None, [],
           lambda rect, conns, bar: ["click:520,44", "click:508,30", "key:Delete"], ["deleted"]),
          # Escape with nothing selected ends the command: the click and Delete after it do nothing.
          ("steps after an Escape that ended the command", "gain.json", None, [],
           lambda rect, conns, bar: ["key:Escape", "click:10,34", "key:Delete"], ["steps 0"])]
# Make Module and Delete give back what taking the items out changed in their module: the size a
# front panel component gave it, and the types that template edges took from links, even in a
# sub-module that is no item (its link partner is).
CASES += [("Make Module of a Front Panel component, undone", "module_own_panel_chain_flag_v175.bin", None, [],
           lambda rect, conns, bar: ["click:2,3", "click:5,12", "mark", "key:Ctrl+Z"], ["steps 0", "resaved"]),
          ("Make Module of a Ruby control's Front Panel component, undone", "ruby_control.json", None, ["--fit"],
           lambda rect, conns, bar: ["rclick:48,288", "click:6,358", "click:104,386", "mark", "key:Ctrl+Z"],
           ["steps 0"])] + [
    ("%s of a sub-module's link partner, undone" % how, "small_module.bin", 0, [],
     lambda rect, conns, bar, first=first: [first(bar), "mark", "key:Ctrl+Z"], ["bytes"])
    for how, first in (("Make Module", lambda bar: "click:" + pt(bar[MAKE_MODULE])),
                       ("Delete", lambda bar: "key:Delete"))]
# Sub-modules with front-panel chains left with the history, their inputs listed by the top's chain output.
CASES += [("Make Module of a sub-module with a front-panel chain, left done", "module_panel_chains_v175.bin", 0,
           ["--fit"], lambda rect, conns, bar: ["click:" + pt(bar[MAKE_MODULE])], ["deleted"]),
          ("Make Module of a sub-module with a front-panel chain, undone and redone", "module_panel_chains_v175.bin",
           0, ["--fit"], lambda rect, conns, bar: ["click:" + pt(bar[MAKE_MODULE]), "key:Ctrl+Z", "key:Ctrl+Y"],
           ["deleted"]),
          ("Make Module of a sub-module selected by a drag, left done (version 61)", "module_panel_chains_v61.bin",
           None, ["--fit"], lambda rect, conns, bar: ["drag:29,29,259,131", "click:152,145"], ["deleted"]),
          ("a sub-module with a front-panel chain deleted, left done", "module_panel_chains_v175.bin", 0, ["--fit"],
           lambda rect, conns, bar: ["key:Delete"], ["deleted"])]
# A module's panel geometry that an edit changes besides what it edits comes back with the undo:
# two Module Outputs grow the Front Panel component's outline for their connectors (one fits the
# module's height); a module made smaller from its bottom-right corner clamps its front-panel
# chain's content rectangle (8 x 4 to 1 x 2). Files of older versions compare with their resave.
CASES += [("two Module Outputs inserted by a quick key, both undone", "module_own_panel_chain_flag_v175.bin", None, [],
           lambda rect, conns, bar: ["key:Ctrl+Shift+9", "key:Ctrl+Shift+9", "mark", "key:Ctrl+Z", "key:Ctrl+Z"],
           ["steps 0", "resaved"])] + [
    ("a module with a front-panel chain made smaller, undone (%s)" % name, name, 0, [],
     lambda rect, conns, bar: ["drag:%d,%d,%d,%d" % (rect[0] + rect[2] - 1, rect[1] + rect[3] - 1, rect[0] + 4, rect[1] + 3),
                               "mark", "key:Ctrl+Z"], extra)
    for name, extra in (("module_panel_chains_v175.bin", ["bytes"]), ("module_panel_chains_v60.bin", ["resaved"]),
                        ("module_panel_chains_v61.bin", ["resaved"]))]
# Undone: a chosen type keeps no fixed flag, Enable Property gives back the pin; a No keeps sync ids.
CASES += [
    # Bus is the third button of the pop-up's first row, 61 pixels right and 16 below the pin.
    ("a Module Input's type chosen in its connector pop-up, undone", "vst3_pass_through.bin", 0, [],
     lambda rect, conns, bar: ["rclick:" + pt(conns[0]), "click:%d,%d" % (conns[0][0] + 61, conns[0][1] + 16), "mark",
                               "key:Ctrl+Z"], ["bytes"]),
    # From outside: the sub-module's Template input (its Module Input behind it), here 13 pixels down.
    ("a sub-module's input type chosen in its connector pop-up, undone", "small_module.bin", 1, [],
     lambda rect, conns, bar: ["rclick:" + pt(conns[0]), "click:%d,%d" % (conns[0][0] + 61, conns[0][1] + 13), "mark",
                               "key:Ctrl+Z"], ["bytes"]),
    # A wireless output typed by its link: Value is the pop-up's second button, 40 pixels right.
    ("a wireless output's type chosen in its connector pop-up, undone", "wireless_unfixed.json", 1, [],
     lambda rect, conns, bar: ["rclick:" + pt(conns[0]), "click:%d,%d" % (conns[0][0] + 40, conns[0][1] + 16), "mark",
                               "key:Ctrl+Z"], ["bytes"]),
    # The view's scroll of half a unit comes back whole (a view field, left out of the comparison).
    ("Enable Property on a module with pinned properties, undone", "every_kind.json", 12, [],
     lambda rect, conns, bar: ["click:" + pt(bar[ENABLE_PROPERTY]), "mark", "key:Ctrl+Z"], ["steps 0"]),
    # The background menu's last item.
    ("Release Synchronisation answered No", "every_kind.json", None, ["--answer", "No"],
     lambda rect, conns, bar: RELEASE_SYNC, ["bytes", "steps 0", "asked"]),
]
# A link into a preset manager's program count, undone: the count and names come back, and so do the
# programs of the Preset Float it drives. A press on the manager's first input starts a move; the
# right click 106 pixels right and 32 up makes the auto links at once (the gain's Value output to
# that input, the manager's Program output to the code's gain input), and the click ends the move.
CASES += [
    ("a link into a preset manager's program count, undone", "preset_gain.json", 1, [],
     lambda rect, conns, bar: ["down:" + pt(conns[0]), "rclick:%d,%d" % (conns[0][0] + 106, conns[0][1] - 32),
                               "click:-10,-10", "mark"] + ["key:Ctrl+Z"] * 4, ["bytes"]),
]
# A Module Input renamed in place, undone: its long label comes back with its label. A link from a
# goal progress's report to its own reset (which starts every goal again), and a goal's link moved
# onto the completed goal 6 units below, undone: the completed goal stays completed. A loop link
# from a sub-module's output to its input, undone: its template pins and the module input and
# output behind them take back the types they had.
CASES += [
    ("a Module Input renamed, undone", "small_module.bin", 0, ["--fit"],
     lambda rect, conns, bar: ["click:88,81", "type:x", "key:Return", "mark", "key:Ctrl+Z"], ["steps 0"]),
    ("a link into a goal progress's reset, undone", "teaching_goals.json", None, [],
     lambda rect, conns, bar: ["drag:248,72,160,40", "mark", "key:Ctrl+Z"], ["bytes"]),
    ("a goal's link moved onto a completed goal, undone", "teaching_goals.json", 1, [],
     lambda rect, conns, bar: ["drag:%s,%d,%d" % (pt(conns[0]), conns[0][0], conns[0][1] + 6 * ZOOM), "mark",
                               "key:Ctrl+Z"], ["bytes"]),
] + [("a loop link around a sub-module with template pins, undone (%s)" % name, name, None, [],
      lambda rect, conns, bar: ["drag:15,6,9,6", "mark", "key:Ctrl+Z"], [extra])
     for name, extra in (("module_nested_v120.bin", "resaved"), ("module_nested_v175.bin", "bytes"))]
# A link partner's connectors and a front panel's whole layout come back with the undo. A DSP
# code's Delete is undone after a click on the first driver of the ASIO Out it feeds (or of the
# ASIO In feeding it), which the headless driver opens with no channels: the pins its links left
# went aside, and the undo's links bring them back (the choice of a driver is no undo step). A
# press on the panel's left edge (one pixel in, with the edit panel unlocked) released where it
# was resizes nothing; a drag of that edge is undone to the edge flags and content rectangle it had.
CASES += [
    ("a DSP code deleted, a driver chosen on ASIO Out, the Delete undone", "tone_asio.json", 0, ["--fit"],
     lambda rect, conns, bar: ["key:Delete", "wheel:605,257,-40", "click:400,64", "mark", "key:Ctrl+Z"],
     ["steps 0"]),
    # ASIO In's driver box lies at (130, 96), left of its two outputs.
    ("a DSP code deleted, a driver chosen on ASIO In, the Delete undone", "asio_in_sink.json", 1, ["--fit"],
     lambda rect, conns, bar: ["key:Delete", "click:130,96", "mark", "key:Ctrl+Z"], ["steps 0"])] + [
    ("a front panel's edge %s, undone (%s)" % (how, name), name, 0, [],
     lambda rect, conns, bar, edge=edge: ["click:" + pt(bar[TOGGLE_EDIT_PANEL])] + edge(rect[0] + 1, rect[1] + 2) +
     ["key:Ctrl+Z"], ["steps 0", "bytes" if name.endswith("v175.bin") else "resaved"])
    for how, edge in (("clicked", lambda x, y: ["click:%d,%d" % (x, y)]),
                      ("dragged 3 pixels right", lambda x, y: ["drag:%d,%d,%d,%d" % (x, y, x + 3, y), "mark"]))
    for name in ("module_panel_chains_v60.bin", "module_panel_chains_v61.bin", "module_panel_chains_v101.bin",
                 "module_panel_chains_v175.bin")]
# A left press held while a right press and release come, then the left release: the gesture ends
# and Ctrl+Z undoes it and what came before. A move of the file's module in the root view with the
# right button over the toolbox; a move after two quick clicks that leave it under way, the right
# button above the view or inside it; a dropped picture moved, with no double-click.
UNDO3 = ["key:Ctrl+Z"] * 3
CASES += [
    ("a move in the root view cut short by a right click over the toolbox, undone", "module_own_panel_chain_flag_v175.bin",
     0, ["--panels"], lambda rect, conns, bar: ["key:Up", "dblclick:1033,329", "down:242,131", "rdown:143,174",
                                                "rup:143,174", "up:143,174"] + UNDO3, ["steps 0"]),
    ("a move cut short by a right click above the view, undone", "code/voice_passes.json", 2, ["--panels"],
     lambda rect, conns, bar: ["down:714,162", "dblclick:244,477", "down:554,146", "rdown:534,105", "rup:534,105",
                               "up:534,105"] + UNDO3, ["steps 0", "bytes"]),
    ("a move cut short by a right click in the view, undone", "preset_gain_bypass.json", 2, ["--panels"],
     lambda rect, conns, bar: ["drag:250,226,140,329", "dblclick:590,493", "down:554,162", "rdown:573,228",
                               "rup:573,228", "up:573,228"] + UNDO3, ["steps 0", "bytes"]),
    ("a dropped picture's move cut short by a right click, undone", "module_panel_chains_v60.bin", 0, ["--panels"],
     lambda rect, conns, bar: ["drop:777,761," + PICTURE["jpeg"], "down:250,134", "rdown:113,207", "rup:113,207",
                               "up:113,207"] + UNDO3, ["steps 0", "resaved"]),
]
# A completed goal renamed (a new label starts it again), undone: it is completed again, with its
# seconds. An edit component made a property, undone: its record drops the property editor the
# toggle made.
CASES += [
    ("a completed teaching goal renamed, undone", "teaching_goals.json", 2, ["--fit"],
     lambda rect, conns, bar: ["click:232,177", "type:\u00ff\u00fe", "key:Return", "mark", "key:Ctrl+Z", "key:Ctrl+Z"],
     ["steps 0"]),
    ("an edit component made a property, undone", "front_panel.json", None, ["--panels", "--fit"],
     lambda rect, conns, bar: ["click:626,898", "click:744,977", "mark", "key:Ctrl+Z", "key:Ctrl+Z"], ["steps 0"]),
]
# Schematics that only this table opens, written to the work folder: ASIO In's two outputs linked
# to the two inputs of a DSP code.
SCHEMATICS = {"asio_in_sink.json": {
    "type": 1, "label": "jackin",
    "components": [{"type": 158, "label": "In", "x": 2, "y": 2, "data": "0000404100000041ffffffff02000000"},
                   {"type": 154, "label": "sink", "x": 30, "y": 2, "code": "streamin a; streamin b;\r\n"}],
    "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [0, 1], "to": [1, 1]}]}}
RELEASE_SYNC = ["rclick:900,600", "key:Up", "key:Return"]
NESTED_INSERTS = ["move:500,300", "key:Ctrl+Shift+3", "click:505,305", "dblclick:505,305", "move:300,300",
                  "key:Ctrl+Shift+6", "key:Ctrl+Z", "key:Ctrl+Z"]
# A module (type 1), a component of type 11 and a Module Output (type 139).
QUICK_KEYS = "1 = CTRL+SHIFT+3\n11 = CTRL+SHIFT+6\n139 = CTRL+SHIFT+9\n"
SOURCE = {}  # the output point of the teaching goals' source t
TOOLBOX = {}  # module files of the toolbox beside the tool's folder
PICTURE = {}  # a small JPEG made in the work folder


def run_case(tool, work, case, problems):
    name, fixture_name, select, options, make_steps, extra = case
    path = built(tool, work, fixture_name, problems)
    if select is not None:
        rect, conns, bar = probe(tool, path, select, options)
        if rect is None:
            return "%s: the probe selected nothing" % name
    else:
        rect, conns, bar = None, [], {}
    try:
        steps = make_steps(rect, conns, bar)
    except KeyError as e:
        return "%s: no action bar button %s" % (name, e)
    stem = os.path.join(work, "case%d" % CASES.index(case))
    start, marked, end = stem + "-start.bin", stem + "-mark.bin", stem + "-end.bin"
    args = [tool, "edit", path, "--headless"] + options + (["--select", str(select)] if select is not None else [])
    for step in ["save:" + start] + steps:
        args += ["--step", "save:" + marked if step == "mark" else step]
    args += ["--save", end]
    r = wbrun.call(args, capture_output=True, text=True)
    report = sanitizer_report(r.stderr)
    if report or r.returncode != 0:
        return "%s: %s" % (name, report or "ended with %d: %s" % (r.returncode, r.stderr.strip()[-300:]))
    if "mark" in steps:
        title = [line for line in r.stdout.splitlines() if line.startswith("saved: " + marked)]
        # With --panels the title is the main window's, not printed here.
        if not title or ("--panels" not in options and not title[0].endswith(' *"')):
            return "%s: the window was not marked modified after the edit (%s)" % (name, title)
        with open(start, "rb") as f, open(marked, "rb") as g:
            if f.read() == g.read():
                return "%s: the edit changed nothing" % name
    with open(start, "rb") as f:
        opened = f.read()
    with open(end, "rb") as f:
        saved = f.read()
    before, error = dump(tool, start)
    after, error2 = dump(tool, end)
    if error or error2:
        return "%s: %s" % (name, error or error2)
    difference = None if "deleted" in extra else first_difference(schematic(before), schematic(after))
    if difference:
        return "%s: %s" % (name, difference)
    for what in extra:
        if what == "bytes" and saved != opened:
            return "%s: the saved bytes differ from those opened" % name
        if what == "bytes":
            with open(path, "rb") as f:  # the file itself (built from its JSON for a JSON fixture)
                if f.read() != saved:
                    return "%s: the saved bytes differ from the file" % name
        if what == "asked" and not any(line.startswith("? dialog ") for line in r.stdout.splitlines()):
            return "%s: no question was asked" % name
        if what.startswith("steps "):
            left = [line for line in r.stdout.splitlines() if line.startswith("saved: " + end)]
            if not left or "(%s undo steps)" % what.split()[1] not in left[0]:
                return "%s: %s" % (name, left)
        if what == "resaved":
            resaved = stem + "-resaved.bin"
            r = wbrun.call([tool, "module", "resave", path, resaved], capture_output=True, text=True)
            with open(resaved, "rb") as f:
                if r.returncode != 0 or f.read() != saved:
                    return "%s: `module resave` writes other bytes" % name
    return None


def check_panels(tool, work, problems):
    """`run BLOB --panel` of modules whose front panel is drawn by a module GUI component: one
    holding nothing else, and the VST 3 host's front panel, each built to a blob. The runs share a
    process of their own, whose first command reads a blob: nothing has drawn there before."""
    alone = os.path.join(work, "gui_alone.json")
    with open(alone, "w") as f:
        json.dump({"type": 1, "label": "gui alone", "components": [
            {"type": 1191, "x": 2, "y": 2, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                                    {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}],
                   "links": []}, f)
    for source in (alone, fixture("front_panel.json")):
        blob = os.path.join(work, os.path.basename(source)[:-5] + "-panel.bin")
        picture = blob[:-4] + ".png"
        r = wbrun.call([tool, "module", "build", source, blob], capture_output=True, text=True)
        if r.returncode == 0:
            r = wbrun.call([os.path.abspath(tool), "run", blob, "--panel", picture], capture_output=True, text=True,
                           cwd=work)
        if r.returncode != 0 or not os.path.exists(picture):
            problems.append("run --panel of %s built: %s" % (os.path.basename(source), r.stderr.strip()))


def check_save_as_answers(tool, work, problems):
    """Save As answered with a button's name: OK and Yes save under the proposed name, No
    saves nothing; no file of the button's name appears in the working folder."""
    for answer, saves in (("OK", True), ("Yes", True), ("No", False)):
        path = os.path.join(work, "save-as-%s.bin" % answer)
        with open(built(tool, work, "gain.json", problems), "rb") as f, open(path, "wb") as g:
            g.write(f.read())
        r = wbrun.call([os.path.abspath(tool), "edit", path, "--headless", "--answer", answer, "--step", "key:Ctrl+Shift+S"],
                       capture_output=True, text=True, cwd=work)
        saved = ("saved: %s," % path) in r.stdout
        stray = os.path.exists(os.path.join(work, answer))
        if r.returncode != 0 or saved != saves or stray:
            problems.append("Save As answered %s: saved %s, a file named %s %s" % (answer, saved, answer, stray))


def check_release_sync_answered_yes(tool, work, problems):
    """Release Synchronisation answered Yes, after its question, gives up the sync ids (answered
    No it keeps them: a case of the table)."""
    end = os.path.join(work, "release-yes.bin")
    args = [tool, "edit", built(tool, work, "every_kind.json", problems), "--headless", "--answer", "Yes"]
    for step in RELEASE_SYNC:
        args += ["--step", step]
    r = wbrun.call(args + ["--save", end], capture_output=True, text=True)
    after, error = dump(tool, end) if r.returncode == 0 else (None, r.stderr.strip()[-300:])
    asked = any(line.startswith("? dialog message ") for line in r.stdout.splitlines())
    kept = error is None and "syncId" in json.dumps(after)
    if error or not asked or kept:
        problems.append("Release Synchronisation answered Yes: %s" %
                        (error or "asked %s, sync ids kept %s" % (asked, kept)))


def main():
    tool, work = sys.argv[1], sys.argv[2]
    part, parts = (int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "1/1").split("/"))
    problems = []
    settings = os.path.join(work, "data", "Wirebench", "Settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "quick.setting"), "w") as f:
        f.write(QUICK_KEYS)
    os.environ["XDG_DATA_HOME"] = os.path.join(work, "data")
    TOOLBOX["knob"] = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "Modules", "Controls",
                                   "Knob.hom")
    PICTURE["jpeg"] = os.path.join(work, "photo.jpg")
    Image.new("RGB", (16, 12), (200, 30, 40)).save(PICTURE["jpeg"], quality=90)
    SOURCE["t"] = probe(tool, built(tool, work, "teaching_goals.json", problems), 0)[1][-1]
    table = [lambda tool, work, problems, case=case: run_case(tool, work, case, problems) for case in CASES]
    checks = [check_panels] + table + [check_save_as_answers, check_release_sync_answered_yes]
    for check in checks[part - 1::parts]:
        problem = check(tool, work, problems)
        if problem:
            problems.append(problem)
    return wbrun.report(problems, "undo faults")


if __name__ == "__main__":
    sys.exit(main())
