#!/usr/bin/env python3
"""Drives SDK components through `wirebench` with module libraries that this check compiles
from C (tests/tools/sdk/test_module.c, against components/devices/sdk/WbSdk.h) into WORK/modules.
Each library appends every call of its entry to the file $WBSDK_TEST_LOG names, so the check reads
which opcodes reached it, in what order. Prints "ok CASE" per case, or the differences, and exits 1
when any case differs.

    check_sdk.py TOOL WORK_DIR SOURCE_ROOT

Cases:
  layout   the header's static assertions hold when compiled for x86-64 and for x86 (-m64, -m32,
           freestanding: only the compiler's own headers)
  events   one `wirebench run` process (the JSON tree built in it first): input values, one
           pointer for two reads of an input in a wave, outputs triggered at once, timer events by
           wait:, state from the saved record; opcodes 0, 2 and 3 once per process, 1 only at exit
           and only after 0; a module whose opcode 0 says no never gets 1; an input without a
           value for modules (MIDI) gives no pointer, its failure kept on the host's side of the
           callback; names with a folder part ("../x", an absolute path) never load a library,
           even where one lies
  state    `module build` of a record with state keeps it without the module; `run` with the
           module resumes from it; `module resave --modules` saves the module's own state; an
           absent module stays a placeholder that keeps its links and resaves identical bytes
  stream   `render` of a module that doubles a Mono stream: twice the input, one 64-sample block
           late, the block's sample count in each process call
"""
import json
import os
import shutil
import struct
import subprocess
import sys

import numpy as np

import wbrun

FLOAT, STRING, INT, MIDI, MONO, BOOLEAN = 2, 1, 3, 4, 6, 15
SDK = 700
PROBE_INPUTS = [("x", "Float"), ("s", "String"), ("m", "Midi")]
PROBE_OUTPUTS = [("y", "Float"), ("echo", "String"), ("same", "Boolean"), ("count", "Int"), ("ticks", "Int"),
                 ("none", "Boolean")]


def cstring(text):
    data = text.encode()
    assert len(data) < 255
    return bytes([len(data)]) + data


def sdk_record(name, inputs, outputs, state=b"", values=()):
    """The SDK component's saved record: module name, caption, pin types, state, output values."""
    data = cstring(name) + cstring(name)
    for types in (inputs, outputs):
        data += struct.pack("<I", len(types)) + b"".join(struct.pack("<i", t) for t in types)
    data += struct.pack("<I", len(state)) + state + struct.pack("<I", len(values)) + b"".join(values)
    return data


def schematic(components, inputs, outputs):
    """Component 0 of `components` linked to a module input per input and a module output per
    output (pins in order); the other components stand alone."""
    comps = list(components)
    links = []
    for k, (name, kind) in enumerate(inputs):
        comps.append(wbrun.io(name, kind, 1, 2 + 2 * k, "in"))
        links.append(((len(comps) - 1, 0), (0, k)))
    for k, (name, kind) in enumerate(outputs):
        comps.append(wbrun.io(name, kind, 40, 2 + 2 * k, "out"))
        links.append(((0, k), (len(comps) - 1, 0)))
    return wbrun.module("sdk", comps, links)


def sdk(label, name, inputs, outputs, y=2, state=b""):
    return {"type": SDK, "label": label, "x": 20, "y": y, "data": sdk_record(name, inputs, outputs, state).hex()}


def probe(state=b"", name="probe"):
    types = [wbrun.TYPES[k] for _, k in PROBE_INPUTS], [wbrun.TYPES[k] for _, k in PROBE_OUTPUTS]
    return sdk("probe", name, *types, state=state)


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.split() for line in f.read().splitlines()]


def compile_modules(root, modules):
    source = os.path.join(root, "tests", "tools", "sdk", "test_module.c")
    for name, defines in (("probe", ["-DMODULE_PROBE"]), ("refuse", ["-DMODULE_REFUSE"]),
                          ("doubler", ["-DMODULE_DOUBLER"]), ("../escape", ['-DLOG_NAME="escape"'])):
        subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-Wall", "-Werror", "-I", root] + defines +
                       [source, "-o", os.path.join(modules, name + ".wb64")], check=True)


def case_layout(root, work):
    header = os.path.join(root, "components", "devices", "sdk", "WbSdk.h")
    problems = []
    for bits in ("-m64", "-m32"):
        r = subprocess.run(["cc", bits, "-ffreestanding", "-std=c11", "-fsyntax-only", "-x", "c", header],
                           capture_output=True, text=True)
        if r.returncode != 0:
            problems.append(f"{bits}: {r.stderr.strip()}")
    return problems


def compare(case, got, expected):
    """got: (NAME, VALUE) pairs of a run; expected: one dict per print."""
    names = [n for n, _ in PROBE_OUTPUTS]
    prints = [dict(got[i:i + len(names)]) for i in range(0, len(got), len(names))]
    problems = []
    if len(prints) != len(expected):
        return [f"{case}: {len(prints)} prints, expected {len(expected)}"]
    for k, (want, have) in enumerate(zip(expected, prints)):
        for name, value in want.items():
            if not wbrun.same(value, have.get(name)):
                problems.append(f"{case} print {k} {name}: {have.get(name)!r}, expected {value!r}")
    return problems


def case_events(tool, work, modules, log):
    # Libraries where a name with a folder part would find them if such names were followed.
    shutil.copy(os.path.join(work, "escape.wb64"), os.path.join(work, "absolute.wb64"))
    others = [sdk("refuse", "refuse", [FLOAT], [FLOAT], 30), sdk("escape", "../escape", [FLOAT], [FLOAT], 40),
              sdk("absolute", os.path.join(work, "absolute"), [FLOAT], [FLOAT], 50),
              probe(struct.pack("<II", 40, 7)) | {"label": "second", "y": 60}]
    path = os.path.join(work, "events.json")
    with open(path, "w") as f:
        json.dump(schematic([probe(struct.pack("<II", 40, 7))] + others, PROBE_INPUTS, PROBE_OUTPUTS), f)
    env = dict(os.environ, WBSDK_TEST_LOG=log)
    cmd = [tool, "run", path, "--modules", modules]
    for step in ('s="hi"', "x=1.5", "wait:1000", 's="ho"', "x=-2"):
        cmd += ["--step", step]
    r = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=120)
    if r.returncode != 0:
        return [f"events: exit {r.returncode}: {r.stderr}"]
    start = {"y": 0, "echo": "", "same": False, "count": 0, "ticks": 0, "none": False}
    # Reading the MIDI input, of a type without a value for modules, fails inside the callback:
    # the module gets no pointer, and the failure never unwinds through the module's frames.
    after_x = {"y": 3, "echo": "hi!", "same": True, "count": 41, "ticks": 0, "none": True}
    problems = compare("events", wbrun.parse_run(r.stdout), [
        start, start, after_x, after_x | {"ticks": 10}, after_x | {"ticks": 10},
        {"y": -4, "echo": "ho!", "same": True, "count": 42, "ticks": 10, "none": True}])

    lines = read_log(log)
    mine = [op for name, op in lines if name == "probe"]
    for op in ("0", "2", "3"):
        if mine.count(op) != 1:
            problems.append(f"events: opcode {op} reached the library {mine.count(op)} times")
    if mine[:3] != ["0", "2", "3"] or mine[-1:] != ["1"] or mine.count("1") != 1:
        problems.append(f"events: the library's first calls {mine[:3]}, last {mine[-1:]}")
    if mine.count("4") != mine.count("5") or mine.count("4") < 2:
        problems.append(f"events: {mine.count('4')} instances made, {mine.count('5')} destroyed")
    loads = [i for i, op in enumerate(mine) if op == "8:-2"]
    if not loads or any(mine[i + 1] != "8:-4" for i in loads):
        problems.append(f"events: the after-load events {mine}")
    refused = [line for line in lines if line[0] == "refuse"]
    if not refused or any(op != "0" for _, op in refused):
        problems.append(f"events: the library that refuses was sent {refused}")
    escaped = [line for line in lines if line[0] == "escape"]
    if escaped:
        problems.append(f"events: a name with a folder part loaded a library: {escaped}")
    return problems


def dump(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def case_state(tool, work, modules, log):
    env = dict(os.environ, WBSDK_TEST_LOG=log)
    problems = []
    source = os.path.join(work, "state.json")
    built = os.path.join(work, "state.blob")
    with open(source, "w") as f:
        json.dump(schematic([probe(struct.pack("<II", 40, 7))], PROBE_INPUTS, PROBE_OUTPUTS), f)
    wbrun.call([tool, "module", "build", source, built], check=True, env=env)
    if read_log(log):
        problems.append("state: module build without --modules loaded the library")
    got = wbrun.run(tool, built, ["x=1"], ["--modules", modules], env=env)
    problems += compare("state", got, [{"count": 0}, {"y": 2, "count": 41}])
    if read_log(log)[:1] != [["probe", "0"]]:
        problems.append("state: run with --modules did not load the library")
    resaved = os.path.join(work, "state-resaved.blob")
    wbrun.call([tool, "module", "resave", built, resaved, "--modules", modules], check=True, env=env)
    data = bytes.fromhex(dump(tool, resaved)["components"][0]["data"])
    record = sdk_record("probe", [FLOAT, STRING, MIDI], [FLOAT, STRING, BOOLEAN, INT, INT, BOOLEAN],
                        struct.pack("<II", 40, 8))
    if not data.startswith(record[:-4]):
        problems.append(f"state: resaved record {data.hex()}, expected it to start {record[:-4].hex()}")

    # An absent module: its pins, links, state and values come back as they were.
    values = [struct.pack("<i", 2) + struct.pack("<f", 1.25), struct.pack("<i", 1) + cstring("kept"),
              struct.pack("<i", 0)]
    absent = {"type": SDK, "label": "absent", "x": 20, "y": 2,
              "data": sdk_record("absent", [FLOAT, STRING], [FLOAT, STRING, INT], b"\x01\x02\x03", values).hex()}
    source = os.path.join(work, "absent.json")
    with open(source, "w") as f:
        json.dump(schematic([absent], PROBE_INPUTS[:2], PROBE_OUTPUTS[:3]), f)
    built = os.path.join(work, "absent.blob")
    wbrun.call([tool, "module", "build", source, built], check=True, env=env)
    resaved = os.path.join(work, "absent-resaved.blob")
    wbrun.call([tool, "module", "resave", built, resaved, "--modules", modules], check=True, env=env)
    with open(built, "rb") as a, open(resaved, "rb") as b:
        if a.read() != b.read():
            problems.append("state: the absent module's schematic resaved to other bytes")
    tree = dump(tool, resaved)
    if len(tree["links"]) != 5 or tree["components"][0]["data"] != absent["data"]:
        problems.append(f"state: the placeholder kept {len(tree['links'])} links, data {tree['components'][0]['data']}")
    return problems


def write_wav(path, samples, rate=48000):
    data = samples.astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"data")
    size = struct.unpack("<I", data[at + 4:at + 8])[0]
    return np.frombuffer(data[at + 8:at + 8 + size], dtype="<f4")


def case_stream(tool, work, modules, log):
    env = dict(os.environ, WBSDK_TEST_LOG=log)
    source = os.path.join(work, "doubler.json")
    with open(source, "w") as f:
        json.dump(schematic([sdk("doubler", "doubler", [MONO], [MONO])], [("in", "Mono")], [("out", "Mono")]), f)
    built = os.path.join(work, "doubler.blob")
    wbrun.call([tool, "module", "build", source, built], check=True, env=env)
    x = (0.25 * np.sin(np.arange(1000) * 0.05)).astype(np.float32)
    write_wav(os.path.join(work, "in.wav"), x)
    out = os.path.join(work, "out.wav")
    wbrun.call([tool, "render", built, "--in", os.path.join(work, "in.wav"), "--out", out, "--block", "64",
                "--modules", modules], check=True, capture_output=True, env=env)
    y = read_wav(out)
    problems = []
    if len(y) != len(x) or np.any(y[:64] != 0) or np.any(y[64:] != 2 * x[:-64]):
        problems.append(f"stream: not twice the input one block late (max diff "
                        f"{np.max(np.abs(y[64:] - 2 * x[:-64])) if len(y) == len(x) else 'length'})")
    counters = [op for name, op in read_log(log) if name == "doubler" and op.startswith("9:")]
    if counters != ["9:256"] * 15 + ["9:160"]:
        problems.append(f"stream: process calls {counters}")
    return problems


def main():
    tool, work, root = sys.argv[1:4]
    modules = os.path.join(work, "modules")
    os.makedirs(modules, exist_ok=True)
    compile_modules(root, modules)
    failed = False
    cases = [("layout", lambda log: case_layout(root, work)),
             ("events", lambda log: case_events(tool, work, modules, log)),
             ("state", lambda log: case_state(tool, work, modules, log)),
             ("stream", lambda log: case_stream(tool, work, modules, log))]
    for name, run in cases:
        problems = run(os.path.join(work, name + ".log"))
        if problems:
            failed = True
            print("\n".join(problems))
        else:
            print("ok " + name)
    wbrun.close()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
