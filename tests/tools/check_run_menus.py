#!/usr/bin/env python3
"""Menus shown in `wirebench run` with no --answer queued stay open and take the steps after the
one that showed them, as the editor window's menus take the input that follows them.

    check_run_menus.py TOOL WORK_DIR

The drop list of tests/tools/check_panel_controls.py ("a,b,<<,c,d,>>,e": ids a 0, c 1, d 2, e 3;
b heads the sub-menu, so the menu rows are a, b, e) is shown by its trigger input, one run:
  - Down, Down (b), Right (opens the sub-menu, c highlighted), Down (d), Return: d is picked;
  - shown again (its unlinked selection input takes it back to a), Down, then a press far
    beside the menu: dismissed, and the press reaches nothing else;
  - shown again and Escape: dismissed; shown as the last step: dismissed when the steps end.
The menu of a Ruby component's createDropList "a,b,c" in the front panel, shown by a click on
the panel, one run: Down, Down, Return picks b (dropListFinished 7 1 b); the next one is left by
Escape (dropListCanceled 7). Every print after a step is checked, the one after the step that
showed a menu included (the menu still open). Prints "ok run menus" or what differs; exits 1.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from check_panel_controls import schematic as controls_schematic  # noqa: E402

wbrun.alone = True  # the Ruby interpreter is process-wide: each command in a process of its own

PANEL = {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}
VIEW, STRING = 7, 1

DROP_STEPS = ["show!", "key:Down", "key:Down", "key:Right", "key:Down", "key:Return",
              "show!", "key:Down", "click:150,110",
              "show!", "key:Escape",
              "show!"]
# (item, id, dismissed fired) after the load and after each step.
DROP_WANT = [("a", 0, 0), ("a", 0, 0), ("a", 0, 0), ("a", 0, 0), ("a", 0, 0), ("a", 0, 0), ("d", 2, 0),
             ("a", 0, 0), ("a", 0, 0), ("a", 0, 1),
             ("a", 0, 0), ("a", 0, 1),
             ("a", 0, 1)]

SCRIPT = ("def isInMousePoint(v, x, y) true end\n"
          "def mouseLDown(v, x, y) createDropList 'panel', 7, [x, y], 'a,b,c' end\n"
          "def dropListFinished(id, index, name) output 'said', \"#{id} #{index} #{name}\" end\n"
          "def dropListCanceled(id) output 'said', \"cancel #{id}\" end\n")
RUBY_STEPS = ["click:20,20", "key:Down", "key:Down", "key:Return", "click:20,20", "key:Escape"]
RUBY_WANT = ["", "", "", "", "7 1 b", "7 1 b", "cancel 7"]


def ruby_schematic():
    comps = [PANEL,
             {"type": 1110, "label": "rb", "x": 2, "y": 2, "inputs": [{"type": VIEW, "name": "panel"}],
              "outputs": [{"type": STRING, "name": "said"}], "code": SCRIPT},
             {"type": 139, "label": "said", "x": 30, "y": 2, "inputs": [{"type": STRING, "name": ""}]}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}]
    return {"type": 1, "label": "ruby menu", "components": comps, "links": links}


def run(tool, work, name, tree, steps):
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    args = [tool, "run", path]
    for s in steps:
        args += ["--step", s]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        return None, ["%s: exit %d\n%s%s" % (name, r.returncode, r.stdout, r.stderr)]
    lines = [line for line in r.stdout.strip().splitlines() if not line.startswith("?")]
    return [line.split(" = ", 1) for line in lines], []


def main():
    tool, work = sys.argv[1], sys.argv[2]
    failures = []
    printed, problems = run(tool, work, "drop_list", controls_schematic(), DROP_STEPS)
    failures += problems
    if printed is not None:
        per = 11  # the outputs of the controls' module, in order
        rows = [dict(printed[k:k + per]) for k in range(0, len(printed), per)]
        got = [(json.loads(r.get("item", "null")), json.loads(r.get("id", "null")),
                json.loads(r.get("dismissed", "{}")).get("trigger")) for r in rows]
        if got != DROP_WANT:
            failures.append("drop list: %s\n  expected %s" % (got, DROP_WANT))
    printed, problems = run(tool, work, "ruby_menu", ruby_schematic(), RUBY_STEPS)
    failures += problems
    if printed is not None:
        got = [json.loads(v) for n, v in printed if n == "said"]
        errors = [n + " = " + v for n, v in printed if n != "said"]
        if got != RUBY_WANT or errors:
            failures.append("ruby menu: %s %s\n  expected %s" % (got, errors, RUBY_WANT))
    if failures:
        print("FAIL run menus\n" + "\n".join(failures))
        return 1
    print("ok run menus")
    return 0


if __name__ == "__main__":
    sys.exit(main())
