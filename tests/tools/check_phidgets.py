#!/usr/bin/env python3
"""The Phidgets components through `wirebench run` against the stand-in library the tests build
(tests/tools/standins/phidget21.c, found on LD_LIBRARY_PATH under its soname). The stand-in logs
every call it gets and plays a script of device events (attach, sensor values, spatial samples,
infrared codes) from a thread of its own after each open; the runs' sleep: steps let the UI
thread's drain deliver them. Expected calls and values come from the rules of the components
(address texts, screen sizes, clamps, the spatial heading from a numpy model of its steps).

    check_phidgets.py TOOL STANDIN_DIR WORK_DIR [CASE...]
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

IFKIT_008, IFKIT_004, IFKIT_222, LCD, SPATIAL, IR = 565, 566, 1026, 567, 579, 571
TOOL = STANDINS = WORK = None


def schematic(type_id, inputs, outputs):
    """The component with a module input per (pin, label, type) and a module output per (pin,
    label, type)."""
    comps = [{"type": type_id, "label": "dev", "x": 24, "y": 2}]
    links = []
    for k, (pin, name, kind) in enumerate(inputs):
        comps.append(wbrun.io(name, kind, 1, 2 + 2 * k, "in"))
        links.append(((len(comps) - 1, 0), (0, pin)))
    for k, (pin, name, kind) in enumerate(outputs):
        comps.append(wbrun.io(name, kind, 50, 2 + 2 * k, "out"))
        links.append(((0, pin), (len(comps) - 1, 0)))
    return wbrun.module("dev", comps, links)


def env(library=True):
    e = dict(os.environ)
    e["PHIDGET_STANDIN_LOG"] = os.path.join(WORK, "calls.log")
    e["PHIDGET_STANDIN_SCRIPT"] = os.path.join(WORK, "script.txt")
    e["WIREBENCH_DEBUG"] = "1"
    if library:
        e["LD_LIBRARY_PATH"] = STANDINS
    else:
        e.pop("LD_LIBRARY_PATH", None)
    return e


def run(case, module, steps, script="", library=True):
    """(the last printed block as a dict, the calls the stand-in logged, stderr)."""
    path = os.path.join(WORK, case + ".json")
    with open(path, "w") as f:
        json.dump(module, f)
    with open(os.path.join(WORK, "script.txt"), "w") as f:
        f.write(script)
    log = os.path.join(WORK, "calls.log")
    if os.path.exists(log):
        os.remove(log)
    cmd = [TOOL, "run", path] + [a for s in steps for a in ("--step", s)]
    r = wbrun.call(cmd, capture_output=True, text=True, env=env(library))
    if r.returncode != 0:
        raise AssertionError(f"{case}: exit {r.returncode}: {r.stdout}{r.stderr}")
    lines = wbrun.parse_run(r.stdout)
    names = [n for n, _ in lines]
    count = len(names) // (len(steps) + 1)
    last = dict(lines[-count:]) if count else {}
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    return last, calls, r.stderr


def compare(problems, what, got, want):
    if got != want:
        problems.append(f"{what}: got {got!r}, expected {want!r}")


def case_address(_tool, _work):
    # The address text decides the open call; every open closes first.
    m = schematic(IFKIT_008, [(0, "Open", "Trigger"), (1, "Address", "String")], [(0, "Attached", "Boolean")])
    table = [
        ("", "CPhidget_open -1"),
        ("12345", "CPhidget_open 12345"),
        ("12345,myserver", "CPhidget_openRemote 12345 myserver []"),
        ("12345,10.0.0.2,5001", "CPhidget_openRemoteIP 12345 10.0.0.2 5001 []"),
        ("12345,myserver,secret", "CPhidget_openRemote 12345 myserver [secret]"),
        ("12345,host,5001,pw", "CPhidget_openRemoteIP 12345 host 5001 [pw]"),
        ("7, 1.2.3.4 ,80,pw,extra", "CPhidget_openRemoteIP 7 1.2.3.4 80 [pw]"),
    ]
    steps = []
    for text, _ in table:
        steps += ["Address=" + json.dumps(text), "Open!"]
    _, calls, err = run("address", m, steps)
    want = ["CPhidgetInterfaceKit_create"]
    for _, call in table:
        want += ["CPhidget_close", call]
    want.append("CPhidget_delete")  # the run's end: never attached, so deleted without a close
    problems = []
    compare(problems, "calls", calls, want)
    # A password in the address text is warned about once.
    compare(problems, "password warnings", err.count("sent in the clear"), 1)
    return problems


def case_ifkit(_tool, _work):
    problems = []
    # Linked outputs are written on attach, each input in its own wave; unlinked ones are not.
    m = schematic(IFKIT_008, [(0, "Open", "Trigger"), (2, "D0", "Boolean"), (5, "D3", "Boolean")],
                  [(0, "Attached", "Boolean")])
    last, calls, _ = run("ifkit8", m, ["D0=true", "D3=true", "Open!", "sleep:150", "D3=false"], "attach 129\n")
    compare(problems, "0/0/8 calls", calls[3:], ["setOutputState 0 1", "setOutputState 3 1", "setOutputState 3 0",
                                             "CPhidget_close", "CPhidget_delete"])
    compare(problems, "0/0/8 attached", last["Attached"], True)
    # A board of another id is refused and closed.
    m = schematic(IFKIT_004, [(0, "Open", "Trigger"), (2, "D0", "Boolean")], [(0, "Attached", "Trigger"),
                                                                              (0, "State", "Boolean")])
    last, calls, _ = run("ifkit4", m, ["D0=true", "Open!", "sleep:150"], "attach 129\n")
    compare(problems, "0/0/4 calls", calls, ["CPhidgetInterfaceKit_create", "CPhidget_close", "CPhidget_open -1",
                                             "CPhidget_close", "CPhidget_delete"])
    compare(problems, "0/0/4 attached", last["State"], False)
    # Sensors and inputs of a 2/2/2 kit; sensor 2 does not exist on it.
    m = schematic(IFKIT_222, [(0, "Open", "Trigger")],
                  [(0, "Attached", "Boolean"), (1, "S0", "Int"), (2, "S1", "Int"), (3, "I0", "Boolean"),
                   (4, "I1", "Boolean"), (4, "I1fired", "Trigger")])
    last, calls, _ = run("ifkit222", m, ["Open!", "sleep:150"],
                         "attach 54\nsensor 0 512\nsensor 2 7\ninput 1 1\nsensor 1 3\n")
    compare(problems, "2/2/2 values", [last[k] for k in ("Attached", "S0", "S1", "I0", "I1")], [True, 512, 3, False, True])
    compare(problems, "2/2/2 input trigger", last["I1fired"], {"trigger": 1})
    compare(problems, "2/2/2 sensor triggers", [c for c in calls if "Sensor" in c],
            ["setSensorChangeTrigger 0 1", "setSensorChangeTrigger 1 1"])
    return problems


def case_lcd(_tool, _work):
    problems = []
    ins = [(0, "Open", "Trigger"), (2, "Text", "String"), (6, "Contrast", "Int"), (7, "Bright", "Int"),
           (8, "Screen", "Int"), (9, "Size", "String")]
    m = schematic(LCD, ins, [(0, "Attached", "Boolean")])
    steps = ["Size=\"2x20\"", "Screen=1", "Open!", "sleep:150",
             "Text=\"Hello\\nWorld\"", "Contrast=0", "Contrast=300", "Bright=-5",
             "Size=\" 2X16 \"", "Size=\"12x4\"", "Size=\"3x16\"", "Size=\"4x20\"", "Text=\"\\nabc\"",
             "Text=\"\"", "Size=\"2x16\"", "Text=\"abcdefghijklmnopqrs\""]
    _, calls, _ = run("lcd", m, steps, "attach 1\n")
    want = ["CPhidgetTextLCD_create", "CPhidget_close", "CPhidget_open -1",
            # on attach: the screen and its size first, then every linked value input from 2 up
            "setScreen 1", "setScreenSize 7",
            "setDisplayString 0 []", "setDisplayString 1 []", "setContrast 255", "setBrightness 0",
            "setScreen 1", "setScreenSize 7",
            "setDisplayString 0 [Hello]", "setDisplayString 1 [World]", "setContrast 255", "setContrast 0",
            "setBrightness 0", "setScreenSize 5", "setScreenSize 8",
            "setDisplayString 0 []", "setDisplayString 1 [abc]", "setDisplayString 2 []", "setDisplayString 3 []",
            "setDisplayString 0 []", "setDisplayString 1 []", "setScreenSize 5",
            "setDisplayString 0 [abcdefghijklmnop]", "setDisplayString 1 [qrs]", "CPhidget_close", "CPhidget_delete"]
    compare(problems, "display calls", calls, want)
    # A linked position writes one character; beyond the screen nothing.
    m = schematic(LCD, [(0, "Open", "Trigger"), (2, "Text", "String"), (3, "Pos", "Int")],
                  [(0, "Attached", "Boolean")])
    _, calls, _ = run("lcdpos", m, ["Open!", "sleep:150", "Pos=5", "Text=\"Hi\"", "Pos=40", "Text=\"Hi\"",
                                   "Pos=21", "Text=\"Yo\""], "attach 2\n")
    compare(problems, "character calls", calls[3:],
            ["setDisplayString 0 []", "setDisplayString 1 []", "setDisplayCharacter 0 5 H", "setDisplayCharacter 1 1 Y", "CPhidget_close",
             "CPhidget_delete"])
    return problems


KPI, K2PI, KDEG = 3.14159, 6.28318, 57.295827908797776


def heading_model(samples):
    """The tilts and heading in degrees after each sample, by the component's steps in numpy."""
    window, mean_h, mag_kept, out = [], 0.0, np.zeros(3), []
    for acc, mag in samples:
        acc, mag = np.asarray(acc, float), np.asarray(mag, float)
        if np.all(mag < 1000):
            mag_kept = mag
        a = np.array([acc[0], acc[2], acc[1]])
        u = a / np.linalg.norm(a)
        t1, t2 = math.asin(u[0]), math.asin(u[2])
        if u[1] < 0:
            t1, t2 = -t1, -t2
        r1 = np.array([[math.cos(t1), -math.sin(t1), 0], [math.sin(t1), math.cos(t1), 0], [0, 0, 1]])
        r2 = np.array([[1, 0, 0], [0, math.cos(t2), -math.sin(t2)], [0, math.sin(t2), math.cos(t2)]])
        v = (r1 @ r2) @ np.array([mag_kept[0], mag_kept[2], -mag_kept[1]])
        p, q = -v[2], -v[0]
        if p < 0:
            h = KPI - math.atan(q / p)
        elif p > 0 and q < 0:
            h = -math.atan(q / p)
        elif p > 0 and q > 0:
            h = K2PI - math.atan(q / p)
        elif p == 0 and q < 0:
            h = KPI / 2
        elif p == 0 and q > 0:
            h = KPI * 1.5
        else:
            h = 0.0
        if u[1] < 0:
            h = abs(h - K2PI)
        if abs(h - mean_h) > 2 and window:
            shift = K2PI if h > mean_h else -K2PI
            window = [(wh + shift, w1, w2) for wh, w1, w2 in window]
        window = (window + [(h, t1, t2)])[-20:]
        w = np.array(window)
        mean_h = w[:, 0].mean()
        out.append((w[:, 1].mean() * KDEG, w[:, 2].mean() * KDEG, mean_h * KDEG))
    return out


def case_spatial(_tool, _work):
    problems = []
    outs = [(0, "Attached", "Boolean"), (1, "AccAxes", "Int"), (3, "MagAxes", "Int"), (4, "Ax", "Trigger"),
            (10, "M0", "Float"), (12, "M2", "Float"), (13, "Tilt1", "Float"), (14, "Tilt2", "Float"),
            (15, "Heading", "Float")]
    m = schematic(SPATIAL, [(0, "Open", "Trigger"), (2, "Rate", "Int"), (3, "Zero", "Trigger")], outs)
    # The worked example: one sample, heading 90.0. The linked rate (0, sent as 8) is applied on attach.
    first = [((0, 0, 1), (1, 0, 0))]
    last, calls, _ = run("spatial1", m, ["Open!", "sleep:150", "Rate=0", "Rate=20", "Rate=1000", "Zero!"],
                         "attach 51\naxes 3 3 1\nspatial 3 0 0 1 0 0 0 1 0 0\n")
    compare(problems, "axes", (last["AccAxes"], last["MagAxes"]), (3, 1))
    compare(problems, "one event per batch", last["Ax"], {"trigger": 0})
    if abs(last["Heading"] - 90.0) > 1e-4 or heading_model(first)[0][2] != 1.570795 * KDEG:
        problems.append(f"heading of the example: {last['Heading']}")
    compare(problems, "rates", [c for c in calls if c.startswith(("setDataRate", "zeroGyro"))],
            ["setDataRate 8", "setDataRate 8", "setDataRate 24", "setDataRate 1000", "zeroGyro"])
    # Twenty-two samples about a turn's seam, a bad compass sample among them: the window, the wrap
    # and the kept field against the model.
    rng = np.random.default_rng(58)
    samples = []
    for k in range(22):
        angle = (6.2 if k % 2 else 0.1) + rng.uniform(-0.05, 0.05)
        acc = (rng.uniform(-0.3, 0.3), rng.uniform(-0.3, 0.3), 1.0)
        mag = (math.sin(angle), math.cos(angle), 0.1 * rng.uniform(-1, 1))
        samples.append((acc, (1e300, 1e300, 1e300) if k == 7 else mag))
    script = "attach 127\n" + "".join("spatial 1 %r %r %r 0 0 0 %r %r %r\n" % (a + m_) for a, m_ in samples)
    last, _, _ = run("spatial2", m, ["Open!", "sleep:200"], script)
    want = heading_model(samples)[-1]
    for name, value in zip(("Tilt1", "Tilt2", "Heading"), want):
        if abs(last[name] - value) > 1e-3:
            problems.append(f"{name}: got {last[name]}, model {value}")
    if not (300 < want[2] < 420 or -60 < want[2] < 60):
        problems.append(f"the model's mean heading {want[2]} collapsed toward the middle of the turn")
    compare(problems, "kept field", (wbrun.f32(last["M0"]), wbrun.f32(last["M2"])),
            (wbrun.f32(samples[-1][1][0]), wbrun.f32(samples[-1][1][2])))
    return problems


def case_ir(_tool, _work):
    problems = []
    outs = [(0, "Attached", "Boolean"), (1, "Code", "String"), (2, "Learned", "String"), (3, "Repeats", "Int"),
            (3, "RepeatFired", "Trigger")]
    m = schematic(IR, [(0, "Open", "Trigger"), (2, "Line", "String"), (3, "Send", "Trigger")], outs)
    mask = "00ff0000000000000000000000000001"
    script = ("attach 77\ncode 0aff 0\ncode 0aff 1\ncode 0aff 1\n"
              "learn 0aff 16 1 0 0 0 9000 4500 560 1690 560 560 3 100 200 300 4 %s 38000 33\n" % mask)
    learned = "0aff,16,1,0,0,0,9000,4500,560,1690,560,560,100,200,300,|,4,%s,38000,33" % mask
    transmitted = ("CPhidgetIR_Transmit 0aff 16 1 0 0 0 9000 4500 560 1690 560 560 r 100 200 300" + " 0" * 23 +
                   " m 4 %s 38000 33" % mask)
    old_line = "0aff,16,1,0,0,0,9000,4500,560,1690,560,560,100,|,2,ab,38000,33"
    old_sent = ("CPhidgetIR_Transmit 0aff 16 1 0 0 0 9000 4500 560 1690 560 560 r 100" + " 0" * 25 +
                " m 2 6162" + "00" * 14 + " 38000 33")
    steps = ["Open!", "sleep:150", "Line=" + json.dumps(learned), "Send!",
             "Line=" + json.dumps(learned.replace(",", "\r\n", 5)), "Send!",
             "Line=" + json.dumps(old_line), "Send!",
             "Line=\"0aff\"", "Send!", "Line=" + json.dumps(",".join(learned.split(",")[:16])), "Send!"]
    last, calls, _ = run("ir", m, steps, script)
    compare(problems, "code", last["Code"], "0aff")
    compare(problems, "learned", last["Learned"], learned)
    compare(problems, "repeats", last["Repeats"], 2)
    compare(problems, "sent", [c for c in calls if c.startswith("CPhidgetIR_Transmit")],
            [transmitted, transmitted, old_sent])
    return problems


def case_missing(_tool, _work):
    # Without the library: the message once per process, no crash, nothing attached.
    m = schematic(IFKIT_008, [(0, "Open", "Trigger")], [(0, "Attached", "Boolean")])
    problems = []
    text = "To interface to the Phidgets boards you need libphidget21.so.0 installed on your system"
    for k in range(2):
        last, _, err = run("missing", m, ["Open!", "Open!"], library=False)
        compare(problems, f"messages of run {k}", err.count(text), 1 if k == 0 else 0)
        compare(problems, "attached", last["Attached"], False)
    return problems


CASES = {"address": case_address, "ifkit": case_ifkit, "lcd": case_lcd, "spatial": case_spatial, "ir": case_ir,
         "missing": case_missing}

if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    TOOL, STANDINS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
    wbrun.main(CASES, argv=[sys.argv[0], TOOL, WORK] + sys.argv[4:])
