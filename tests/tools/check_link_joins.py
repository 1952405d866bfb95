#!/usr/bin/env python3
"""JSON schematics without pin types, built as the schematic window joins drawn links: type-
adaptive kinds take their types from their links, and kinds that grow a connector when their last
free one is linked grow it before the next link of the list. One schematic holds a group per kind
(module inputs of fixed types into the kind, its outputs into module outputs) and runs in one
`wirebench run`; every printed value is compared with what python computes from the kinds' rules:
sine and cosine (float32), add, multiply, power (input 1 raised to input 0), sort, the note name
of a number, the trigger-sampled switch, the selector (index into its value inputs), the
multiplexer (input to the output the index names), trigger-to-index (the input that fired last)
and the modulation matrix ("in,out" pairs routing stream inputs to outputs). A group whose pins
are listed keeps those types (an Int multiply fed floats). Then one `module build` of a
link that the window refuses (a code component's text output into a Mono output) fails with the
reason. Prints "ok joins" or what differs, and exits 1 when anything differs.

    check_link_joins.py TOOL WORK_DIR
"""
import json
import os
import subprocess
import sys

import numpy as np

STRING, FLOAT, INT, MONO, TRIGGER, FLOAT_ARRAY = 1, 2, 3, 6, 9, 23
SIN, COS, ADD, MULTIPLY, POW, SORT, TO_NOTE_NAME, SAMPLED_SWITCH = 651, 652, 1042, 1044, 675, 1169, 682, 1053
SELECTOR, MULTIPLEXER, TRIGGER_TO_INDEX, MOD_MATRIX, DSP_CODE = 137, 149, 1085, 541, 154
NOTES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def f32(x):
    return float(np.float32(x))


def note_name(n):
    return "" if n < 0 or n > 127 else "%s%d" % (NOTES[n % 12], n // 12 - 1)


class Schematic:
    def __init__(self):
        self.comps, self.links, self.steps, self.outs = [], [], [], []
        self.y = 2

    def add(self, c):
        self.comps.append(c)
        return len(self.comps) - 1

    def source(self, name, kind):
        self.y += 2
        return self.add({"type": 138, "label": name, "x": 1, "y": self.y, "outputs": [{"type": kind}]})

    def sink(self, name, kind):
        self.outs.append(name)
        return self.add({"type": 139, "label": name, "x": 60, "y": self.y, "inputs": [{"type": kind}]})

    def kind(self, type_id, **pins):
        return self.add(dict({"type": type_id, "x": 30, "y": self.y}, **pins))

    def link(self, a, output, b, input):
        self.links.append({"from": [a, output], "to": [b, input]})

    def fed(self, type_id, sources, **pins):
        """A component of the kind whose inputs 0, 1, ... are linked from the sources' output 0."""
        k = self.kind(type_id, **pins)
        for n, source in enumerate(sources):
            self.link(source, 0, k, n)
        return k

    def tree(self):
        return {"type": 1, "label": "joins", "components": self.comps, "links": self.links}


def groups():
    """The schematic, its steps and the value each output prints after the last step."""
    s = Schematic()
    want = {}

    def two_operand(type_id, name, kind, a, b, result):
        k = s.fed(type_id, [s.source(name + "_a", kind), s.source(name + "_b", kind)])
        s.link(k, 0, s.sink(name, kind), 0)
        s.steps += ["%s_a=%s" % (name, json.dumps(a)), "%s_b=%s" % (name, json.dumps(b))]
        want[name] = result

    def one_operand(type_id, name, kind_in, kind_out, value, result, **pins):
        k = s.fed(type_id, [s.source(name + "_x", kind_in)], **pins)
        s.link(k, 0, s.sink(name, kind_out), 0)
        s.steps.append("%s_x=%s" % (name, json.dumps(value)))
        want[name] = result

    one_operand(SIN, "sin", FLOAT, FLOAT, 0.5, f32(np.sin(np.float32(0.5))))
    one_operand(COS, "cos", FLOAT, FLOAT, 0.5, f32(np.cos(np.float32(0.5))))
    two_operand(ADD, "add", INT, 7, -12, -5)
    two_operand(MULTIPLY, "mul", FLOAT, 1.5, -2.25, f32(1.5 * -2.25))
    two_operand(POW, "pow", FLOAT, 3, 2, 8.0)
    one_operand(SORT, "sort", FLOAT_ARRAY, FLOAT_ARRAY, [3.5, -1, 2.25], [-1.0, 2.25, 3.5])
    # Listed pins keep their types: an Int multiply takes the floats as whole numbers (1.25 as 1).
    k = s.fed(MULTIPLY, [s.source("imul_a", FLOAT), s.source("imul_b", FLOAT)], inputs=[{"type": INT}, {"type": INT}],
              outputs=[{"type": INT}])
    s.link(k, 0, s.sink("imul", INT), 0)
    s.steps += ["imul_a=1.25", "imul_b=4"]
    want["imul"] = 4
    one_operand(TO_NOTE_NAME, "note", INT, STRING, 61, note_name(61))

    # The trigger-sampled switch holds what it read at the last trigger.
    k = s.fed(SAMPLED_SWITCH, [s.source("hold_v", STRING), s.source("hold_t", TRIGGER)])
    s.link(k, 0, s.sink("hold", STRING), 0)
    s.steps += ['hold_v="first"', "hold_t!", 'hold_v="second"']
    want["hold"] = "first"

    # The selector grows a value input for each one linked; the index picks one.
    k = s.fed(SELECTOR, [s.source("sel_i", INT)] + [s.source("sel_%d" % n, STRING) for n in range(3)])
    s.link(k, 0, s.sink("sel", STRING), 0)
    s.steps += ['sel_%d="v%d"' % (n, n) for n in range(3)] + ["sel_i=2"]
    want["sel"] = "v2"

    # The multiplexer grows an output for each one linked; the index names the one that carries
    # its input, the others answer the empty text.
    k = s.fed(MULTIPLEXER, [s.source("mux_i", INT), s.source("mux_v", STRING)])
    for n in range(3):
        s.link(k, n, s.sink("mux_%d" % n, STRING), 0)
    s.steps += ['mux_v="q"', "mux_i=1"]
    want.update({"mux_0": "", "mux_1": "q", "mux_2": ""})

    # Trigger-to-index grows a trigger input for each one linked and answers the last that fired.
    k = s.fed(TRIGGER_TO_INDEX, [s.source("tti_%d" % n, TRIGGER) for n in range(3)])
    s.link(k, 0, s.sink("tti", INT), 0)
    s.steps += ["tti_2!", "tti_0!", "tti_1!"]
    want["tti"] = 1

    # The modulation matrix grows stream inputs and outputs as they are linked; "in,out" pairs
    # route input 1 into output 0 and input 0 into output 1.
    k = s.fed(MOD_MATRIX, [s.source("mm_r", STRING)] + [s.source("mm_%d" % n, MONO) for n in range(2)])
    for n in range(2):
        s.link(k, n, s.sink("mm_out%d" % n, MONO), 0)
    s.steps += ['mm_r="1,0,0,1"', "mm_0=0.25", "mm_1=-0.5", "samples:4"]
    want.update({"mm_out0": -0.5, "mm_out1": 0.25})
    return s, want


def same(want, got):
    if isinstance(want, float):
        return isinstance(got, (int, float)) and not isinstance(got, bool) and f32(got) == f32(want)
    if isinstance(want, list):
        return isinstance(got, list) and len(got) == len(want) and all(same(w, g) for w, g in zip(want, got))
    return type(want) is type(got) and want == got


def main():
    tool, work = sys.argv[1], sys.argv[2]
    s, want = groups()
    path = os.path.join(work, "joins.json")
    with open(path, "w") as f:
        json.dump(s.tree(), f)
    cmd = [tool, "run", path]
    for step in s.steps:
        cmd += ["--step", step]
    r = subprocess.run(cmd, capture_output=True, text=True)
    problems = []
    if r.returncode != 0:
        problems.append("run exited %d: %s%s" % (r.returncode, r.stdout, r.stderr))
    else:
        last = r.stdout.splitlines()[-len(s.outs):]
        got = {}
        for line in last:
            name, _, text = line.partition(" = ")
            got[name] = json.loads(text)
        for name in s.outs:
            if name not in got or not same(want[name], got[name]):
                problems.append("%s = %r, expected %r" % (name, got.get(name), want[name]))

    # A link the window refuses: the text output of a code component into a Mono output.
    refused = {"type": 1, "label": "refused", "components": [
        {"type": DSP_CODE, "label": "code", "x": 10, "y": 2, "code": "streamout out; out = 1;"},
        {"type": 139, "label": "o", "x": 30, "y": 2, "inputs": [{"type": MONO}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}]}
    path = os.path.join(work, "refused.json")
    with open(path, "w") as f:
        json.dump(refused, f)
    r = subprocess.run([tool, "module", "build", path, os.path.join(work, "refused.bin")], capture_output=True,
                       text=True)
    reason = "/links/0 (line 1): a String output cannot be linked to a Mono input"
    if r.returncode != 1 or reason not in r.stderr:
        problems.append("refused link: exit %d, %r" % (r.returncode, r.stderr))

    if problems:
        print("joins:\n  " + "\n  ".join(problems))
        return 1
    print("ok joins")
    return 0


if __name__ == "__main__":
    sys.exit(main())
