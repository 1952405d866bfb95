#!/usr/bin/env python3
"""The property editors' built-in modules on a front panel, through `wirebench run` panel steps,
in one batch of wirebench commands.

    check_editor_modules_run.py TOOL [WORK_DIR] [CASE...]

Each case places one built-in module (`module builtin ID`, read back with `module dump`) in a top
module whose front panel (1191, at the panel's view origin) feeds a wireless output "Properties",
so that the module's "Properties" input shows its controls on that panel as on a property panel.
The top module's inputs "label" and "value" (and more where a case names them) feed the module's inputs 0 (the owner's label) and 1
(the owner's value), its outputs "out" (the module's output 0) and "fired" (the triggers of that
output, counted since the last print) read what the module sends the owner.

The editing pattern: a value from the owner updates the controls without firing the output; a
user edit on the panel fires it once with the new value. The controls lie where the modules put
their panels: a control at panel cell (9, 0) spans pixels 72 .. 72 + 8 w at 8 pixels per cell
(its content, w cells wide, inset by one cell of frame on the left and top).
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

PANEL = {"type": 1191, "x": 1, "y": 1,
         "data": [{"f32": 0}, {"f32": 0}, {"f32": 30}, {"f32": 20}, {"u8": 0}, {"u8": 0},
                  {"f32": 1}, {"f32": 1}, {"f32": 28}, {"f32": 18}, {"u8": 1}]}


def editor_schematic(tool, work, module_id, inputs, out_type):
    blob, dump = (os.path.join(work, "builtin%d.%s" % (module_id, e)) for e in ("bin", "json"))
    r = wbrun.call([tool, "module", "builtin", str(module_id), blob], capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("module builtin %d: %s" % (module_id, r.stderr.strip()))
    r = wbrun.call([tool, "module", "dump", blob], capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError("module dump: " + r.stderr.strip())
    editor = dict(json.loads(r.stdout), x=20, y=4)
    comps = [PANEL, {"type": 401, "label": "Properties", "x": 6, "y": 1, "inputs": [{"type": 7, "name": ""}]}, editor,
             wbrun.io("label", "String", 1, 10, "in"),
             {"type": 139, "label": "out", "x": 40, "y": 4, "inputs": [{"type": out_type, "name": ""}]},
             {"type": 139, "label": "fired", "x": 40, "y": 8, "inputs": [{"type": 9, "name": ""}]}]
    links = [{"from": [0, 0], "to": [1, 0]}, {"from": [3, 0], "to": [2, 0]},
             {"from": [2, 0], "to": [4, 0]}, {"from": [2, 0], "to": [5, 0]}]
    for k, (name, value_type, editor_input) in enumerate(inputs):
        comps.append({"type": 138, "label": name, "x": 1, "y": 14 + 4 * k, "outputs": [{"type": value_type, "name": ""}]})
        links.append({"from": [len(comps) - 1, 0], "to": [2, editor_input]})
    return {"type": 1, "label": "editor %d" % module_id, "components": comps, "links": links}


def case(module_id, value_type, out_type, steps, expected, extra=(), more_inputs=()):
    """value_type: the connector type of the module's input 1, fed by "value" (None: no input 1);
    more_inputs: further (NAME, TYPE, MODULE INPUT)."""
    def run(tool, work):
        inputs = ([("value", value_type, 1)] if value_type is not None else []) + list(more_inputs)
        schematic = editor_schematic(tool, work, module_id, inputs, out_type)
        path = os.path.join(work, "editor%d.json" % module_id)
        with open(path, "w") as f:
            json.dump(schematic, f)
        cmd = [tool, "run", path] + [a for step in steps for a in ("--step", step)] + list(extra)
        r = wbrun.call(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            return ["run: " + r.stdout + r.stderr]
        # The lines of the dialogs answered ("? dialog ...") are not outputs.
        got = wbrun.parse_run("\n".join(line for line in r.stdout.splitlines() if not line.startswith("? ")))
        want = [(name, block[name]) for block in expected for name in ("out", "fired")]
        if len(got) != len(want):
            return ["printed %r, expected %r" % (got, want)]
        return ["print %d %s: got %r, expected %r" % (k // 2, n, g, e)
                for k, ((n, g), (_, e)) in enumerate(zip(got, want)) if not wbrun.same(e, g)]
    return run


def t(n):
    return {"trigger": n}


CASES = {
    # The push button: its label is the owner's; a press fires the output once, the release not.
    "pushbutton": case(4002, None, 9, ['label="Go"', "down:100,8", "up:100,8"],
                       [{"out": t(0), "fired": t(0)}, {"out": t(0), "fired": t(0)},
                        {"out": t(1), "fired": t(1)}, {"out": t(0), "fired": t(0)}]),
    # The edit field: the owner's text reaches the box, not the output (which reads what the box
    # last sent: the saved "wertwet" until an edit); a press opens the edit, the typed text and
    # Return go out once.
    "editcontrol": case(4000, 1, 1, ['value="abc"', "click:100,8", "type:xyz", "key:Return"],
                        [{"out": "wertwet", "fired": t(0)}, {"out": "wertwet", "fired": t(0)},
                         {"out": "wertwet", "fired": t(0)}, {"out": "wertwet", "fired": t(0)},
                         {"out": "xyz", "fired": t(1)}]),
    # The check box: the owner's false reaches the box (the output reads the saved true until a
    # press); a press sends its negation once, and the box then shows what it sent, so the next
    # press sends false.
    "checkbox": case(4003, 15, 15, ["value=false", "click:80,8", "click:80,8"],
                     [{"out": True, "fired": t(0)}, {"out": True, "fired": t(0)}, {"out": True, "fired": t(1)},
                      {"out": False, "fired": t(1)}]),
    # The drop list: the owner's list and index reach it (the output reads the saved 2 until a
    # pick); a pick (answered "c") sends its index.
    "droplist": case(4004, 3, 3, ['list="a,b,c"', "value=1", "click:100,8"],
                     [{"out": 2, "fired": t(0)}, {"out": 2, "fired": t(0)}, {"out": 2, "fired": t(0)},
                      {"out": 2, "fired": t(1)}], extra=["--answer", "c"], more_inputs=[("list", 1, 3)]),
}

if __name__ == "__main__":
    wbrun.main(CASES)
