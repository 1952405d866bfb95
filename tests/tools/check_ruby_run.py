#!/usr/bin/env python3
"""Runs Ruby components with `wirebench run` and compares every printed line with what python
computes on its own: arithmetic as float32 and int32, texts and lists transformed in python,
trigger counts and orders written by hand, MIDI bytes made by mido, the saved script state as
Ruby's Marshal format written out byte by byte. Prints "ok CASE" per case, or the differences,
and exits 1 when any case differs.

    check_ruby_run.py TOOL WORK_DIR CASE...

Cases: values (each value type into a script and back out), order (the output triggers a script
sends while it handles a trigger reach a second script in the order sent), midi (messages out of
Midi objects and a message in), timeout (a script that never returns is stopped, the component
switched off, the host goes on), storm (a script that keeps sending itself events at one moment
is switched off by the queue's limit per pass), syntax (a script that does not compile reports
its line and keeps reporting it), state (the state in a record survives `module build` and reaches `run`),
bridges (the stream bridges between Mono streams and a script's Frames and Arrays), tools (fonts,
pens, brushes and bitmaps from one script to another through Font, Paint Tool and Bitmap links).
"""
import json
import os
import sys

import mido

import ruby_cases
import wbrun
from wbrun import f32

wbrun.alone = True  # the Ruby interpreter is process-wide: each run in a process of its own
F32 = wbrun.Float32
run = wbrun.run  # prints of the script errors ("! rb = ...") read as lines too


def i32(x):
    return (x + 2 ** 31) % 2 ** 32 - 2 ** 31


TYPES = {"Bitmap": 16, "Font": 17, "PaintTool": 14, "Colour": 13, "String": 1, "Float": 2, "Int": 3, "Midi": 4, "Trigger": 9, "Boolean": 15, "FloatArray": 23,
         "IntArray": 24, "PointArray": 29, "StringArray": 33, "Point": 52}


class Prefix:
    """A printed text that starts with this."""

    def __init__(self, text):
        self.text = text

    def __eq__(self, got):
        return isinstance(got, str) and got.startswith(self.text)

    def __repr__(self):
        return "%r..." % self.text


def same(expected, got):
    if isinstance(expected, Prefix):
        return expected == got
    if isinstance(expected, list):
        return isinstance(got, list) and len(got) == len(expected) and all(same(e, g) for e, g in zip(expected, got))
    return wbrun.same(expected, got)


def pin(name, type_name):
    return {"type": TYPES[type_name], "name": name}


def schematic(ins, outs, code, extra_components=(), extra_links=(), data=None):
    """A module whose inputs feed a Ruby component (component len(ins)) whose outputs feed the
    module's outputs."""
    comps = [{"type": 138, "label": n, "x": 1, "y": 2 + 2 * k, "outputs": [{"type": TYPES[t]}]}
             for k, (n, t) in enumerate(ins)]
    ruby = {"type": 1110, "label": "rb", "x": 10, "y": 2, "inputs": [pin(n, t) for n, t in ins],
            "outputs": [pin(n, t) for n, t in outs], "code": code}
    if data is not None:
        ruby["data"] = data
    comps.append(ruby)
    r = len(ins)
    comps += [{"type": 139, "label": n, "x": 80, "y": 2 + 2 * k, "inputs": [{"type": TYPES[t]}]}
              for k, (n, t) in enumerate(outs)]
    links = [{"from": [k, 0], "to": [r, k]} for k in range(len(ins))]
    links += [{"from": [r, k], "to": [r + 1 + k, 0]} for k in range(len(outs))]
    comps += list(extra_components)
    links += list(extra_links)
    return {"type": 1, "label": "ruby", "components": comps, "links": links}


def compare(lines, want):
    problems = []
    if [n for n, _ in lines] != [n for n, _ in want]:
        return [f"printed {lines} instead of {want}"]
    for k, ((name, got), (_, exp)) in enumerate(zip(lines, want)):
        if not same(exp, got):
            problems.append(f"line {k + 1} {name}: got {got!r}, expected {exp!r}")
    return problems


def write(work, case, tree):
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(tree, f)
    return path


def blocks(outputs, states, errors=None):
    """The printed lines: each state's outputs in order, then the error line where one changed."""
    want = []
    for k, state in enumerate(states):
        want += [(n, state[n]) for n in outputs]
        if errors and k in errors:
            want.append(("! rb", errors[k]))
    return want


def case_values(tool, work):
    ins = [("i", "Int"), ("f", "Float"), ("s", "String"), ("b", "Boolean"), ("fa", "FloatArray"),
           ("sa", "StringArray"), ("pt", "Point"), ("c", "Colour")]
    outs = [("io", "Int"), ("fo", "Float"), ("so", "String"), ("bo", "Boolean"), ("fao", "FloatArray"),
            ("sao", "StringArray"), ("pao", "PointArray"), ("iao", "IntArray"), ("co", "Colour")]
    code = "\n".join([
        "def event(c, v)",
        "  case c",
        "  when 'i' then output 'io', v * 3 - 7",
        "  when 'f' then output 'fo', v / 4 + @i",
        "  when 's' then output 'so', v.upcase + v.length.to_s",
        "  when 'b' then output 'bo', !v",
        "  when 'fa'",
        "    output 'fao', v.map { |x| x * 2 }",
        "    output 'iao', v.map(&:round)",
        "  when 'sa' then output 'sao', v.reverse + [v.join('+')]",
        "  when 'pt' then output 'pao', [v, [v[1], v[0]]]",
        "  when 'c'",
        "    a, r, g, b = v.getARGB",
        "    output 'co', Color.new(a, b, g, r)",
        "  end",
        "end"])
    state = {"io": 0, "fo": F32(0), "so": "", "bo": False, "fao": [], "sao": [], "pao": [], "iao": [], "co": None}
    states, steps = [dict(state)], []
    i, fa = 0, []
    for text, change in [
        ("i=5", lambda: {"io": 5 * 3 - 7}),
        ("i=-1000000000", lambda: {"io": i32(-1000000000 * 3 - 7)}),
        ("f=0.1", lambda: {"fo": F32(f32(0.1) / 4 + i)}),
        ('s="abc"', lambda: {"so": "ABC3"}),
        ("b=true", lambda: {"bo": False}),
        ("b=false", lambda: {"bo": True}),
        ("fa=[1.5, -2.25, 3.49]", lambda: {"fao": [F32(f32(x) * 2) for x in fa],
                                            "iao": [int(round(f32(x))) for x in fa]}),
        ('sa=["x", "yz", ""]', lambda: {"sao": ["", "yz", "x", "x+yz+"]}),
        ("pt=[3, 4.5]", lambda: {"pao": [[F32(3), F32(4.5)], [F32(4.5), F32(3)]]}),
        ("c=%d" % 0x80112233, lambda: {"co": 0x80332211}),
    ]:
        if text.startswith("i="):
            i = int(text[2:])
        if text.startswith("fa="):
            fa = json.loads(text[3:])
        steps.append(text)
        state.update(change())
        states.append(dict(state))
    path = write(work, "values", schematic(ins, outs, code))
    return compare(run(tool, path, steps), blocks([n for n, _ in outs], states))


def case_order(tool, work):
    """A script that answers a trigger by sending outputs b, a, b: a second script logs the order
    in which the triggers reach it."""
    first = "def event(i, v)\n  output 'b', 1\n  output 'a', 2\n  output 'b', 3\nend"
    second = {"type": 1110, "label": "log", "x": 40, "y": 2, "inputs": [pin("a", "Trigger"), pin("b", "Trigger")],
              "outputs": [pin("text", "String")],
              "code": "def init\n  @log = ''\nend\ndef event(i, v)\n  @log += i.name\n  output 0, @log\nend"}
    tree = schematic([("t", "Trigger")], [("a", "Trigger"), ("b", "Trigger")], first,
                     extra_components=[second,
                                       {"type": 139, "label": "text", "x": 80, "y": 10, "inputs": [{"type": 1}]}],
                     extra_links=[{"from": [1, 0], "to": [4, 0]}, {"from": [1, 1], "to": [4, 1]},
                                  {"from": [4, 0], "to": [5, 0]}])
    path = write(work, "order", tree)
    states = [{"a": {"trigger": 0}, "b": {"trigger": 0}, "text": ""}]
    log = ""
    for _ in range(2):
        log += "bab"
        states.append({"a": {"trigger": 1}, "b": {"trigger": 2}, "text": log})
    return compare(run(tool, path, ["t!", "t!"]), blocks(["a", "b", "text"], states))


def hex_of(message):
    return " ".join("%02X" % b for b in message.bytes())


def case_midi(tool, work):
    code = "\n".join([
        "def event(i, v)",
        "  if i == 'v'",
        "    output 0, Midi.new('noteon', 2, 60, v)",
        "    output 0, Midi.new('cc', 7, 127)",
        "    output 0, Midi.new('sysex', 0x7E, 0x7F, 0x09, 0x01)",
        "  else",
        "    output 'text', v.to_array.inspect",
        "    output 0, Midi.new(v.status, v.channel, v.data1 + 12, v.data2)",
        "  end",
        "end"])
    tree = schematic([("v", "Int"), ("m", "Midi")], [("out", "Midi"), ("text", "String")], code)
    path = write(work, "midi", tree)
    note_in = mido.Message("note_on", channel=3, note=64, velocity=32)
    steps = ["v=100", "wait:1", 'm="%s"' % hex_of(note_in), "wait:1"]
    sent = [mido.Message("note_on", channel=1, note=60, velocity=100),
            mido.Message("control_change", channel=0, control=7, value=127),
            mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01])]
    states = [{"out": [], "text": ""}, {"out": [], "text": ""},
              {"out": [hex_of(m) for m in sent], "text": ""},
              {"out": [], "text": "[144, 4, 64, 32]"},
              {"out": [hex_of(note_in.copy(note=76))], "text": "[144, 4, 64, 32]"}]
    return compare(run(tool, path, steps), blocks(["out", "text"], states))


def case_timeout(tool, work):
    code = "def event(i, v)\n  if v > 10\n    loop do\n    end\n  end\n  output 0, v * 2\nend"
    path = write(work, "timeout", schematic([("x", "Float")], [("y", "Float")], code))
    lines = run(tool, path, ["x=3", "x=11", "x=4"], extra=["--ruby-timeout", "200"])
    # Switched off after the time-out: later values no longer reach the script.
    want = [("y", F32(0)), ("y", F32(6)), ("y", F32(6)), ("! rb", Prefix("Line 4: ")), ("y", F32(6))]
    return compare(lines, want)


def case_storm(tool, work):
    """A script that sends itself a value at the same moment from every event: one pass of the
    event queue fires no more than its limit of them, and the component is switched off."""
    code = "def event(i, v)\n  input 0, nil, time\nend"
    path = write(work, "storm", schematic([("t", "Trigger")], [("n", "Int")], code))
    want = [("n", 0), ("n", 0), ("n", 0), ("! rb", Prefix("The script ran longer than its time-out")), ("n", 0)]
    return compare(run(tool, path, ["t!", "wait:1", "wait:1"]), want)


def case_syntax(tool, work):
    code = "output 0, @x + 1\ny = ) 2\noutput 0, 3"
    path = write(work, "syntax", schematic([("x", "Float")], [("y", "Float")], code))
    want = [("y", F32(0)), ("y", F32(0)), ("! rb", Prefix("Line 2: syntax error")), ("y", F32(0))]
    return compare(run(tool, path, ["x=3", "x=5"]), want)


def marshal_int(n):
    """Ruby's Marshal form of a small Integer (-123 < n < 123)."""
    if n == 0:
        return b"i\x00"
    return b"i" + bytes([(n + 5) if n > 0 else (n - 5) & 0xFF])


def case_state(tool, work):
    """The record holds the state [@ins, @outs, saveState] = [[nil], [41], 41] as Marshal writes it:
    built into a blob (which saves it again through the script) and run, the count goes on from 41."""
    code = ("def init\n  @count = 0\nend\ndef event(i, v)\n  @count += 1\n  output 'n', @count\nend\n"
            "def saveState\n  @count\nend\ndef loadState(v)\n  @count = v\nend")
    state = b"\x04\x08[\x08[\x060[\x06" + marshal_int(41) + marshal_int(41)
    data = [{"str": code}, {"f32": 40}, {"f32": 25}, {"f32": 6}, {"f32": 0.5}, {"u8": 0},
            {"i32": 1}, {"i32": 1}, {"u16": TYPES["Trigger"]}, {"str": "t"}, {"u16": TYPES["Int"]}, {"str": "n"},
            {"i32": len(state)}, {"hex": state.hex()}, {"i32": 0}]
    tree = schematic([("t", "Trigger")], [("n", "Int")], code, data=data)
    path = write(work, "state", tree)
    blob = os.path.join(work, "state.bin")
    r = wbrun.call([tool, "module", "build", path, blob], capture_output=True, text=True)
    if r.returncode != 0:
        return [f"module build failed: {r.stderr}"]
    return compare(run(tool, blob, ["t!", "t!"]), [("n", 41), ("n", 42), ("n", 43)])


def case_bridges(tool, work):
    """A DSP counter recorded into Frames that a script sums, and a frame clock whose block sizes a
    script answers with a ramp that plays back on a Mono output: the same ramp, without gaps,
    after a fixed latency (rendered with `wirebench render`, read with numpy)."""
    import numpy as np
    counter = {"type": 154, "label": "count", "x": 2, "y": 2, "code": "streamout out; float t;\r\nt = t + 1;\r\nout = t;\r\n"}
    summer = {"type": 1110, "label": "rb", "x": 40, "y": 2, "inputs": [{"type": 51, "name": "f"}],
              "outputs": [pin("last", "Float"), pin("size", "Int"), pin("sum", "Float")],
              "code": "def event(i, v)\n  a = v.to_array\n  output 'last', a.last\n  output 'size', v.size\n"
                      "  output 'sum', a.sum\nend"}
    outs = [{"type": 139, "label": n, "x": 80, "y": 2 + 2 * k, "inputs": [{"type": t}]}
            for k, (n, t) in enumerate([("last", 2), ("size", 3), ("sum", 2), ("audio", 6)])]
    tree = {"type": 1, "label": "to ruby", "components": [counter, {"type": 1034, "label": "frame", "x": 30, "y": 2}, summer] + outs,
            "links": [{"from": [0, 1], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}, {"from": [2, 0], "to": [3, 0]},
                      {"from": [2, 1], "to": [4, 0]}, {"from": [2, 2], "to": [5, 0]}, {"from": [0, 1], "to": [6, 0]}]}
    path = write(work, "to_ruby", tree)
    # Rendering fills a frame per block of 64; the script's answer leaves with the next step.
    states, rendered, frame = [{"last": 0, "size": 0, "sum": 0, "audio": None}], 0, None
    state = dict(states[0])
    for step in ["samples:64", "wait:1", "samples:64", "wait:1"]:
        if step.startswith("samples:"):
            rendered += 64
            frame = list(range(rendered - 63, rendered + 1))
            state["audio"] = F32(rendered)
        else:
            state.update(last=F32(frame[-1]), size=len(frame), sum=F32(sum(frame)))
        states.append(dict(state))
    problems = compare(run(tool, path, ["samples:64", "wait:1", "samples:64", "wait:1"]),
                       blocks(["last", "size", "sum", "audio"], states))

    ramp = {"type": 1110, "label": "ramp", "x": 10, "y": 2, "inputs": [{"type": 51, "name": "n"}],
            "outputs": [{"type": 51, "name": "samples"}],
            "code": "def init\n  @t = 0\nend\ndef event(i, v)\n  output 0, Array.new(v) { @t += 1; @t * 0.001 }\nend"}
    tree = {"type": 1, "label": "bridge", "components": [
        {"type": 1035, "label": "clock", "x": 2, "y": 2}, ramp, {"type": 1033, "label": "play", "x": 60, "y": 2},
        {"type": 139, "label": "Out", "x": 80, "y": 4, "inputs": [{"type": 6, "name": ""}]}],
        "links": [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}, {"from": [2, 0], "to": [3, 0]}]}
    path = write(work, "from_ruby", tree)
    blob = os.path.join(work, "from_ruby.bin")
    wav = os.path.join(work, "from_ruby.wav")
    r = wbrun.call([tool, "module", "build", path, blob], capture_output=True, text=True)
    if r.returncode != 0:
        return problems + [f"module build failed: {r.stderr}"]
    r = wbrun.call([tool, "render", blob, "--out", wav, "--frames", "2048", "--block", "64"], capture_output=True,
                       text=True)
    if r.returncode != 0:
        return problems + [f"render failed: {r.stderr}"]
    data = open(wav, "rb").read()
    samples = np.frombuffer(data[data.find(b"data") + 8:], dtype=np.float32)
    nonzero = np.nonzero(samples)[0]
    if len(nonzero) == 0:
        return problems + ["the ramp never plays"]
    latency = int(nonzero[0])
    want = np.float32(np.arange(1, len(samples) - latency + 1) * 0.001)
    if not 0 < latency < 8192 or not np.array_equal(samples[latency:], want) or np.any(samples[:latency]):
        problems.append(f"the ramp plays from sample {latency}: {samples[latency:latency + 4]} ...")
    return problems


def case_tools(tool, work):
    """Fonts, paint tools, string formats and bitmaps from one script to another through Font,
    Paint Tool, StringFormat and Bitmap links: each arrives as a copy, marshalled (or measured) by
    the receiver."""
    first = ("def event(i, v)\n  output 'font', Font.new('Liberation Sans', 12.5, 'bold')\n"
             "  output 'pen', Pen.new(Color.new(255, 255, 0, 0), 2)\n  output 'brush', Brush.new(Color.new(1, 2, 3, 4))\n"
             "  f = StringFormat.new('center', 'bottom', 4096)\n  output 'format', f\n  f.setAlignment('far')\n"
             "  b = Bitmap.new(2, 1)\n  b.setPixel(3, 2, 'RED')\n  output 'bitmap', b\n  b.setPixel(3, 2, 'BLUE')\nend")
    second = {"type": 1110, "label": "got", "x": 40, "y": 2,
              "inputs": [{"type": 17, "name": "font"}, {"type": 14, "name": "pen"}, {"type": 14, "name": "brush"},
                         {"type": 16, "name": "bitmap"}, {"type": 18, "name": "format"}],
              "outputs": [pin("text", "String")],
              "code": "def event(i, v)\n  text = i == 'bitmap' ? [v.sizePixels, v.getPixel(3, 2).getARGB].inspect : v._dump(0)\n"
                      "  (@seen ||= []) << i.name + '=' + v.class.name + ':' + text\n  output 0, @seen.join(' ')\nend"}
    tree = schematic([("t", "Trigger")], [], first,
                     extra_components=[second, {"type": 139, "label": "text", "x": 80, "y": 10, "inputs": [{"type": 1}]}],
                     extra_links=[{"from": [1, 0], "to": [2, 0]}, {"from": [1, 1], "to": [2, 1]},
                                  {"from": [1, 2], "to": [2, 2]}, {"from": [1, 3], "to": [2, 3]},
                                  {"from": [1, 4], "to": [2, 4]}, {"from": [2, 0], "to": [3, 0]}])
    tree["components"][1]["outputs"] = [{"type": 17, "name": "font"}, {"type": 14, "name": "pen"},
                                        {"type": 14, "name": "brush"}, {"type": 16, "name": "bitmap"},
                                        {"type": 18, "name": "format"}]
    path = write(work, "tools", tree)
    # The bitmap and the format as they stood when the sending script's event ended (it drew on
    # and aligned the format far after sending): no wrapping (4096), far (2), at the bottom (2).
    text = ("font=Font:Liberation Sans:12.500000:1 pen=Pen:255:255:0:0:2.000000 brush=Brush:1:2:3:4 "
            "format=StringFormat:4096:2:2 bitmap=Bitmap:[[16, 8], [255, 0, 0, 255]]")
    return compare(run(tool, path, ["t!"]), [("text", ""), ("text", text)])


CASES = {"storm": case_storm, "tools": case_tools, "bridges": case_bridges, "values": case_values, "order": case_order, "midi": case_midi, "timeout": case_timeout,
         "syntax": case_syntax, "state": case_state}


if __name__ == "__main__":
    sys.exit(ruby_cases.main(sys.argv, CASES, __doc__))
