#!/usr/bin/env python3
"""A release while a front panel's element holds the mouse: the element hears the end of its press
(button-up kind 2, a script's mouseLUpCaptured) and then the element under the pointer hears the
release (kind 1, mouseLUp); without a capture only the release. Through `wirebench run` (the
product's editor view) and through the schematic window of `wirebench edit --headless`.

    check_release_capture.py TOOL WORK_DIR

A Ruby component fills the panel's view: a press logs "d" and captures the mouse when it lies in
the left part of the view (x < 6 grid units); mouseLUpCaptured appends "2" and mouseLUp "1". So a
press and release on the left give "d21" and on the right "d1".
  run:  the top module's panel: down/up on the left, then on the right; the log is printed
        after each step (the capture, asked for in the press, is taken at the end of that step).
  edit: the top module holds module M with that panel shown in the schematic (M's log goes to a
        String box beside the script, whose text is saved); press and release on the left and on
        the right of M's panel, the module saved after each, dumped.
Prints "ok release run" and "ok release edit" or what differs; exits 1 when anything differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

wbrun.alone = True  # the Ruby interpreter is process-wide: each command in a process of its own

VIEW, STRING = 7, 1
SCRIPT = ("def isInMousePoint(v, x, y) true end\n"
          "def mouseLDown(v, x, y)\n"
          "  @log = 'd'\n"
          "  captureMouse 'panel' if x < 6\n"
          "  output 'log', @log\n"
          "end\n"
          "def mouseLUpCaptured(v, x, y) @log = @log.to_s + '2'; output 'log', @log end\n"
          "def mouseLUp(v, x, y) @log = @log.to_s + '1'; output 'log', @log end\n")


def panel():
    return {"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                   {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}


def script():
    return {"type": 1110, "label": "rb", "x": 2, "y": 2, "inputs": [{"type": VIEW, "name": "panel"}],
            "outputs": [{"type": STRING, "name": "log"}], "code": SCRIPT}


def check_run(tool, work):
    tree = {"type": 1, "label": "release", "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}],
            "components": [panel(), script(),
                           {"type": 139, "label": "log", "x": 30, "y": 2, "inputs": [{"type": STRING, "name": ""}]}]}
    path = os.path.join(work, "release.json")
    with open(path, "w") as f:
        json.dump(tree, f)
    steps = ["down:8,20", "up:8,20", "down:100,20", "up:100,20"]
    args = [tool, "run", path]
    for s in steps:
        args += ["--step", s]
    r = wbrun.call(args, capture_output=True, text=True)
    got = [json.loads(line.split(" = ", 1)[1]) for line in r.stdout.splitlines() if line.startswith("log = ")]
    want = ["", "d", "d21", "d", "d1"]
    if r.returncode != 0 or got != want:
        return ["run: %s, expected %s %s" % (got, want, r.stderr.strip())]
    return []


def box(text):
    return {"type": 88, "label": "saved", "x": 30, "y": 2, "data": [{"f32": 10}, {"hex": "0000"}, {"str": text}]}


def saved_log(tool, blob):
    r = wbrun.call([tool, "module", "dump", blob], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    module = next(c for c in json.loads(r.stdout)["components"] if c.get("label") == "M")
    field = next(c for c in module["components"] if c.get("label") == "saved")
    # The box's record: its width (f32), two flag bytes, then the text (a length byte and the
    # characters).
    record = bytes.fromhex(field.get("data", ""))
    return record[7:7 + record[6]].decode() if len(record) > 6 else None


def check_edit(tool, work):
    inner = {"type": 1, "label": "M", "x": 4, "y": 4, "panelMode": 254,
             "components": [panel(), script(), box("")],
             "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}]}
    source, built = os.path.join(work, "edit.json"), os.path.join(work, "edit.bin")
    r = wbrun.build(tool, source, built, {"type": 1, "label": "top", "components": [inner], "links": []})
    if r.returncode != 0:
        return ["edit: build: " + r.stderr.strip()]
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--seconds", "0.01"],
                       capture_output=True, text=True)
    rect = next((line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("selected: ")), None)
    if probe.returncode != 0 or not rect:
        return ["edit: no rectangle printed for M: " + probe.stdout + probe.stderr]
    x, y, w, h = (float(v) for v in rect)
    # About one and twelve grid units into the panel's content (which starts two units into M's
    # body).
    left, right = "%d,%d" % (x + 3 * 8, y + 3 * 8), "%d,%d" % (x + 14 * 8, y + 3 * 8)
    saves = [os.path.join(work, "edit-%d.bin" % k) for k in range(2)]
    steps = ["down:" + left, "wait:50", "up:" + left, "wait:50", "save:" + saves[0],
             "down:" + right, "wait:50", "up:" + right, "wait:50", "save:" + saves[1]]
    args = wbrun.edit_command(tool, built, steps)
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        return ["edit: " + (r.stdout + r.stderr).strip()]
    got = [saved_log(tool, s) for s in saves]
    if got != ["d21", "d1"]:
        return ["edit: the saved logs are %s, expected ['d21', 'd1']" % got]
    return []


def main():
    tool, work = sys.argv[1], sys.argv[2]
    failed = False
    for name, check in (("run", check_run), ("edit", check_edit)):
        problems = check(tool, work)
        if problems:
            failed = True
            print("FAIL release %s\n  %s" % (name, "\n  ".join(problems)))
        else:
            print("ok release " + name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
