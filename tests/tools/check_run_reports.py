#!/usr/bin/env python3
"""What `wirebench run` reports of components that act outside the value protocol, in one run of
one schematic (written here) at a sample rate of 96000, every printed line read by python's json
module:

- the after-load component fires once, after the load, and never again;
- the shell-execute component without the shell reports through its 100 ms ticker: a child that
  exits 0 sets its output true and fires it once within the next wait (a wait gives a running
  child the real time it names, and runs on at once when the child has ended, so the long wait
  costs only the child's own time: a child of a loaded machine, or one that starts under qemu's
  emulator as the 32-bit tree's do, may take more than a second), one that exits 1 sets it false
  and fires it once;
- stream value samplers read a DSP code component's streams (a count of samples, 1/0, -1/0 and
  0/0) although the module has no Mono output: rendered samples still run that code;
- the infinities and NaN print as Infinity, -Infinity and NaN.

Prints "ok reports" or what differs, and exits 1 when anything differs.

    check_run_reports.py TOOL WORK_DIR
"""
import json
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

STRING, FLOAT, TRIGGER, BOOLEAN, MONO = 1, 2, 9, 15, 6
AFTER_LOAD, SHELL_EXECUTE, DSP_CODE, VALUE_SAMPLER = 258, 286, 154, 1104
MODULE_IN, MODULE_OUT = 138, 139

STREAMS = ["n", "inf", "ninf", "nan"]
CHILD_WAIT = "wait:20000"  # the real time a child gets to end and report
CODE = ("streamout n; streamout inf; streamout ninf; streamout nan; float c, z;\r\n"
        "c = c + 1; n = c; inf = 1 / z; ninf = -1 / z; nan = z / z;\r\n")


def schematic():
    comps, links = [], []

    def add(c):
        comps.append(c)
        return len(comps) - 1

    cmd = add({"type": MODULE_IN, "label": "cmd", "x": 1, "y": 2, "outputs": [{"type": STRING}]})
    par = add({"type": MODULE_IN, "label": "par", "x": 1, "y": 4, "outputs": [{"type": STRING}]})
    go = add({"type": MODULE_IN, "label": "go", "x": 1, "y": 6, "outputs": [{"type": TRIGGER}]})
    sample = add({"type": MODULE_IN, "label": "sample", "x": 1, "y": 8, "outputs": [{"type": TRIGGER}]})
    loaded = add({"type": AFTER_LOAD, "label": "after load", "x": 10, "y": 20})
    shell = add({"type": SHELL_EXECUTE, "label": "run", "x": 10, "y": 2})
    code = add({"type": DSP_CODE, "label": "streams", "x": 10, "y": 30, "code": CODE})
    for k, (source, pin) in enumerate([(cmd, 0), (par, 1), (go, 2)]):
        links.append({"from": [source, 0], "to": [shell, pin]})
    outs = [("loaded", TRIGGER, loaded), ("ok", BOOLEAN, shell), ("done", TRIGGER, shell)]
    for k, name in enumerate(STREAMS):
        sampler = add({"type": VALUE_SAMPLER, "label": "read " + name, "x": 30, "y": 30 + 4 * k,
                       "inputs": [{"type": MONO}, {"type": TRIGGER}]})
        links.append({"from": [code, 1 + k], "to": [sampler, 0]})  # output 0 is the code's own text
        links.append({"from": [sample, 0], "to": [sampler, 1]})
        outs.append((name, FLOAT, sampler))
    for k, (name, kind, source) in enumerate(outs):
        out = add({"type": MODULE_OUT, "label": name, "x": 50, "y": 2 + 2 * k, "inputs": [{"type": kind}]})
        links.append({"from": [source, 0], "to": [out, 0]})
    return {"type": 1, "label": "reports", "components": comps, "links": links}


def expected():
    """One dictionary per print: after the load, then after each step."""
    quiet = {"loaded": {"trigger": 0}, "done": {"trigger": 0}}
    state = {"loaded": {"trigger": 1}, "ok": False, "done": {"trigger": 0}, "n": 0.0, "inf": 0.0, "ninf": 0.0,
             "nan": 0.0}
    prints = [dict(state)]
    steps = []

    def step(text, **changes):
        steps.append(text)
        state.update(quiet)
        state.update(changes)
        prints.append(dict(state))

    step("samples:10")
    step("sample!", n=10.0, inf=math.inf, ninf=-math.inf, nan=math.nan)
    step('cmd="/bin/echo"')
    step('par="hello"')
    step("go!")
    step(CHILD_WAIT, ok=True, done={"trigger": 1})
    step("wait:1000")
    step('cmd="/bin/false"')
    step("go!")
    step(CHILD_WAIT, ok=False, done={"trigger": 1})
    step("samples:5")
    step("sample!", n=15.0)
    return steps, prints


def same(want, got):
    """Numbers by value (json reads 10 as an int), NaN only as NaN, the rest as they are."""
    number = (int, float)
    if isinstance(want, float):
        if not isinstance(got, number) or isinstance(got, bool):
            return False
        return math.isnan(got) if math.isnan(want) else got == want
    return type(want) is type(got) and want == got


def main():
    tool, work = sys.argv[1], sys.argv[2]
    path = os.path.join(work, "reports.json")
    wbrun.write_json(path, schematic())
    steps, prints = expected()
    cmd = [tool, "run", path, "--rate", "96000"] + wbrun.flags("--step", steps)
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        print("reports: exit %d: %s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    lines = r.stdout.splitlines()
    names = ["loaded", "ok", "done"] + STREAMS
    problems = []
    if len(lines) != len(prints) * len(names):
        problems.append("%d lines, expected %d" % (len(lines), len(prints) * len(names)))
    for p, want in enumerate(prints):
        for k, name in enumerate(names):
            at = p * len(names) + k
            if at >= len(lines):
                break
            line = lines[at]
            label, _, text = line.partition(" = ")
            got = json.loads(text) if label == name else "<" + line + ">"
            if not same(want[name], got):
                where = "after the load" if p == 0 else "after " + steps[p - 1]
                problems.append("%s: %s = %r, expected %r" % (where, name, got, want[name]))
    if problems:
        print("reports:\n  " + "\n  ".join(problems))
        return 1
    print("ok reports")
    return 0


if __name__ == "__main__":
    sys.exit(main())
