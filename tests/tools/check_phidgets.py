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
MOTOR, SERVO, STEPPER, ANALOG, LED = 577, 574, 575, 1029, 576
TEMP, ACCEL, BRIDGE, ENCODER, COUNTER, GPS, RFID = 569, 570, 1030, 578, 1028, 1027, 580
TOOL = STANDINS = WORK = None


def schematic(type_id, inputs, outputs):
    """The component with a module input per (pin, label, type) and a module output per (pin,
    label, type)."""
    return wbrun.wired("dev", type_id, inputs, outputs)


def env(library=True):
    e = dict(os.environ)
    e["PHIDGET_STANDIN_LOG"] = os.path.join(WORK, "calls.log")
    e["PHIDGET_STANDIN_SCRIPT"] = os.path.join(WORK, "script.txt")
    e["WIREBENCH_DEBUG"] = "1"
    e["XDG_CONFIG_HOME"] = os.path.join(WORK, "config")  # the settings store of the passwords
    if library:
        e["LD_LIBRARY_PATH"] = STANDINS
    else:
        e.pop("LD_LIBRARY_PATH", None)
    return e


def run(case, module, steps, script="", library=True):
    """(the last printed block as a dict, the calls the stand-in logged, stderr)."""
    with open(os.path.join(WORK, "script.txt"), "wb") as f:
        f.write(script.encode("latin-1"))
    log = os.path.join(WORK, "calls.log")
    lines, calls, stderr = wbrun.run_logged(TOOL, WORK, case, module, steps, log, env(library))
    count = len(lines) // (len(steps) + 1)
    last = dict(lines[-count:]) if count else {}
    return last, calls, stderr


def compare(problems, what, got, want):
    if got != want:
        problems.append(f"{what}: got {got!r}, expected {want!r}")


def case_address(_tool, _work):
    # The address text decides the open call; every open closes first. Passwords come from the
    # settings store by server id or address, or (warned about once) from the text.
    store = os.path.join(WORK, "config", "wirebench")
    os.makedirs(store, exist_ok=True)
    with open(os.path.join(store, "HKEY_CURRENT_USER.reg"), "w") as f:
        f.write('[Software\\Halvercraft\\Wirebench\\Phidgets Passwords]\n'
                '"kept"="from the store"\n"10.0.0.9"="by address"\n')
    m = schematic(IFKIT_008, [(0, "Open", "Trigger"), (1, "Address", "String")], [(0, "Attached", "Boolean")])
    table = [
        ("", "CPhidget_open -1"),
        ("12345", "CPhidget_open 12345"),
        ("12345,myserver", "CPhidget_openRemote 12345 myserver []"),
        ("12345,kept", "CPhidget_openRemote 12345 kept [from the store]"),
        ("12345,10.0.0.9,5001", "CPhidget_openRemoteIP 12345 10.0.0.9 5001 [by address]"),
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
        length = np.linalg.norm(a)
        if not (length > 0 and math.isfinite(length)):  # no direction: left out of the window
            out.append(out[-1] if out else (0.0, 0.0, 0.0))
            continue
        u = a / length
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
    # Twenty-two samples about a turn's seam, a bad compass sample and a sample without
    # acceleration among them: the window, the wrap, the kept field and the skipped sample
    # against the model.
    rng = np.random.default_rng(58)
    samples = []
    for k in range(22):
        angle = (6.2 if k % 2 else 0.1) + rng.uniform(-0.05, 0.05)
        acc = (rng.uniform(-0.3, 0.3), rng.uniform(-0.3, 0.3), 1.0)
        mag = (math.sin(angle), math.cos(angle), 0.1 * rng.uniform(-1, 1))
        samples.append(((0.0, 0.0, 0.0) if k == 13 else acc, (1e300, 1e300, 1e300) if k == 7 else mag))
    script = "attach 127\n" + "".join("spatial 1 %r %r %r 0 0 0 %r %r %r\n" % (a + m_) for a, m_ in samples)
    last, _, _ = run("spatial2", m, ["Open!", "sleep:200"], script)
    want = heading_model(samples)[-1]
    for name, value in zip(("Tilt1", "Tilt2", "Heading"), want):
        if not abs(last[name] - value) <= 1e-3:  # a NaN fails too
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


def settings(calls, prefix):
    """The logged calls of one kind's entries, without the kind's prefix."""
    return [c[len(prefix) + 1:] for c in calls if c.startswith(prefix + "_set")]


def case_motion(_tool, _work):
    problems = []
    # Motor controller: motor 1 chosen before the events; the velocity of motor 0 is ignored, the
    # back EMF of any motor is taken; braking clamps to 0-100.
    m = schematic(MOTOR, [(0, "Open", "Trigger"), (2, "Motor", "Int"), (5, "Brake", "Float")],
                  [(0, "Attached", "Boolean"), (1, "Motors", "Int"), (2, "Velocity", "Float"), (2, "VelFired", "Trigger"),
                   (5, "In0", "Boolean"), (9, "S0", "Int"), (11, "Encoder", "Int"), (12, "Emf", "Float")])
    script = ("value CPhidgetMotorControl_getMotorCount 2\nvalue CPhidgetMotorControl_getVelocity.1 0.25\n"
              "value CPhidgetMotorControl_getEncoderPosition 77\nattach 88\n"
              "await CPhidgetMotorControl_getAccelerationMax\n"
              "fire CPhidgetMotorControl_set_OnVelocityChange_Handler 0 9.5\n"
              "fire CPhidgetMotorControl_set_OnBackEMFUpdate_Handler 0 2.25\n"
              "fire CPhidgetMotorControl_set_OnInputChange_Handler 0 1\n"
              "fire CPhidgetMotorControl_set_OnSensorUpdate_Handler 0 300\n"
              "fire CPhidgetMotorControl_set_OnEncoderPositionChange_Handler 0 5 3\n")
    last, calls, _ = run("motor", m, ["Motor=1", "Brake=150", "Open!", "sleep:300", "Brake=-3"], script)
    compare(problems, "motor values", [last[k] for k in ("Attached", "Motors", "Velocity", "In0", "S0", "Encoder", "Emf")],
            [True, 2, 0.25, True, 300, 77, 2.25])
    compare(problems, "motor settings", settings(calls, "CPhidgetMotorControl"), ["setBraking 1 100", "setBraking 1 0"])
    # Servo: a velocity report that finds the servo stopped fires output 2 with the new state.
    m = schematic(SERVO, [(0, "Open", "Trigger"), (6, "Position", "Float")],
                  [(2, "Stopped", "Boolean"), (2, "StopFired", "Trigger"), (4, "Velocity", "Float")])
    last, calls, _ = run("servo", m, ["Open!", "sleep:200", "Position=12.5"],
                         "value CPhidgetAdvancedServo_getStopped 1\nattach 58\n"
                         "fire CPhidgetAdvancedServo_set_OnVelocityChange_Handler 0 0\n")
    compare(problems, "servo", [last["Stopped"], last["Velocity"]], [True, 0])
    compare(problems, "servo settings", settings(calls, "CPhidgetAdvancedServo"), ["setPosition 0 0", "setPosition 0 12.5"])
    # Stepper: zeroing sets output 3 to 0 in the same wave; the 64-bit position keeps its low bits.
    m = schematic(STEPPER, [(0, "Open", "Trigger"), (8, "Zero", "Trigger")],
                  [(3, "Position", "Int"), (3, "PosFired", "Trigger"), (13, "In0", "Boolean")])
    last, calls, _ = run("stepper", m, ["Open!", "sleep:200", "Zero!"],
                         "attach 122\nfire CPhidgetStepper_set_OnPositionChange_Handler 0 4294967301\n"
                         "fire CPhidgetStepper_set_OnInputChange_Handler 0 1\n")
    compare(problems, "stepper", [last["Position"], last["PosFired"], last["In0"]], [0, {"trigger": 1}, True])
    compare(problems, "stepper settings", settings(calls, "CPhidgetStepper"), ["setCurrentPosition 0 0"])
    # Analog: voltages clamp to -10..10; LED: limits and brightness clamp.
    m = schematic(ANALOG, [(0, "Open", "Trigger"), (3, "V0", "Float"), (9, "V3", "Float"), (2, "E0", "Boolean")],
                  [(0, "Attached", "Boolean")])
    _, calls, _ = run("analog", m, ["Open!", "sleep:150", "V0=12.5", "V3=-11", "E0=true"], "attach 55\n")
    compare(problems, "analog", settings(calls, "CPhidgetAnalog"),
            ["setEnabled 0 0", "setVoltage 0 0", "setVoltage 3 0", "setVoltage 0 10", "setVoltage 3 -10", "setEnabled 0 1"])
    m = schematic(LED, [(0, "Open", "Trigger"), (3, "Bright", "Int"), (4, "Volt", "Int"), (5, "Limit", "Int")],
                  [(1, "Count", "Int"), (2, "Brightness", "Int")])
    last, calls, _ = run("led", m, ["Open!", "sleep:150", "Limit=0", "Limit=9", "Volt=2", "Bright=250"],
                         "value CPhidgetLED_getLEDCount 64\nattach 74\n")
    compare(problems, "led", [last["Count"], last["Brightness"]], [64, 100])
    compare(problems, "led settings", settings(calls, "CPhidgetLED")[3:],
            ["setCurrentLimit 1", "setCurrentLimit 4", "setVoltage 3", "setBrightness 0 100"])
    return problems


def case_sensors(_tool, _work):
    problems = []
    m = schematic(BRIDGE, [(0, "Open", "Trigger"), (2, "Rate", "Int"), (4, "Gain", "Int")],
                  [(1, "B0", "Float"), (4, "B3", "Float")])
    steps = ["Open!", "sleep:150"] + ["Rate=%d" % v for v in (13, 5000)] + ["Gain=%d" % v for v in (10, 12, 4, 5, 200)]
    last, calls, _ = run("bridge", m, steps, "attach 59\nfire CPhidgetBridge_set_OnBridgeData_Handler 3 1.5\n"
                                             "fire CPhidgetBridge_set_OnBridgeData_Handler 6 9\n")
    compare(problems, "bridge", settings(calls, "CPhidgetBridge"),
            ["setDataRate 8", "setGain 0 1", "setDataRate 16", "setDataRate 1000", "setGain 0 2", "setGain 0 3",
             "setGain 0 1", "setGain 0 2", "setGain 0 6"])
    compare(problems, "bridge values", [last["B0"], last["B3"]], [0, 1.5])
    m = schematic(COUNTER, [(0, "Open", "Trigger"), (3, "Filter", "Int"), (5, "Reset", "Trigger")],
                  [(1, "Freq", "Float"), (2, "Time", "Int"), (3, "Count", "Int")])
    last, calls, _ = run("counter", m, ["Open!", "sleep:150", "Filter=1", "Filter=5", "Reset!", "sleep:100"],
                         "value CPhidgetFrequencyCounter_getFrequency 440\n"
                         "value CPhidgetFrequencyCounter_getTotalTime 4294967297\n"
                         "value CPhidgetFrequencyCounter_getTotalCount 12\nattach 53\n")
    compare(problems, "counter", settings(calls, "CPhidgetFrequencyCounter"),
            ["setFilter 0 1", "setFilter 0 2", "setFilter 0 3"])
    compare(problems, "counter values", [last["Freq"], last["Time"], last["Count"]], [440, 1, 12])
    m = schematic(ENCODER, [(0, "Open", "Trigger")],
                  [(2, "Encoder", "Int"), (3, "Position", "Int"), (4, "Change", "Int"), (5, "Time", "Int"),
                   (6, "Index", "Int")])
    last, _, _ = run("encoder", m, ["Open!", "sleep:150"],
                     "value CPhidgetEncoder_getPosition.2 1234\nattach 75\n"
                     "fire CPhidgetEncoder_set_OnPositionChange_Handler 2 700000 -5\n")
    compare(problems, "encoder", [last[k] for k in ("Encoder", "Position", "Change", "Time", "Index")], [2, 1234, -5, 0, 0])
    m = schematic(TEMP, [(0, "Open", "Trigger"), (2, "Type0", "String"), (6, "Trig0", "Float")],
                  [(1, "Ambient", "Float"), (2, "T0", "Float")])
    last, calls, _ = run("temp", m, ["Type0=\"k\"", "Open!", "sleep:150", "Type0=\"J\"", "Type0=\"j\"", "Trig0=-1",
                                     "Trig0=0.5"],
                         "value CPhidgetTemperatureSensor_getAmbientTemperature 21.5\nattach 50\n"
                         "fire CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler 0 80.25\n"
                         "fire CPhidgetTemperatureSensor_set_OnTemperatureChange_Handler 4 99\n")
    compare(problems, "temp", settings(calls, "CPhidgetTemperatureSensor"),
            ["setThermocoupleType 0 1", "setTemperatureChangeTrigger 0 0", "setThermocoupleType 0 2",
             "setThermocoupleType 0 1", "setTemperatureChangeTrigger 0 0.5"])
    compare(problems, "temp values", [last["Ambient"], last["T0"]], [21.5, 80.25])
    m = schematic(RFID, [(0, "Open", "Trigger"), (2, "Antenna", "Boolean")],
                  [(1, "AntennaOn", "Boolean"), (2, "Tag", "Boolean"), (3, "Text", "String"), (3, "TextFired", "Trigger")])
    last, _, _ = run("rfid", m, ["Antenna=true", "Open!", "sleep:150"],
                     "value CPhidgetRFID_getAntennaOn 1\nattach 48\n"
                     "fire CPhidgetRFID_set_OnTag2_Handler AB\xe9CDEF\n")
    compare(problems, "rfid tag", [last["AntennaOn"], last["Tag"], last["Text"]], [True, True, "4142e94344"])
    last, _, _ = run("rfid2", m, ["Open!", "sleep:150"], "attach 49\nfire CPhidgetRFID_set_OnTag2_Handler AB\n"
                                                         "fire CPhidgetRFID_set_OnTagLost2_Handler -\n")
    compare(problems, "rfid lost", [last["Tag"], last["Text"], last["TextFired"]], [False, "", {"trigger": 2}])
    m = schematic(GPS, [(0, "Open", "Trigger")],
                  [(1, "Fix", "Boolean"), (2, "Lat", "Float"), (3, "Lon", "Float"), (4, "Alt", "Float"),
                   (5, "Speed", "Float"), (6, "Heading", "Float"), (2, "LatFired", "Trigger")])
    last, _, _ = run("gps", m, ["Open!", "sleep:150"],
                     "value CPhidgetGPS_getHeading 270\nvalue CPhidgetGPS_getVelocity 3.5\nattach 121\n"
                     "fire CPhidgetGPS_set_OnPositionFixStatusChange_Handler 1\n"
                     "fire CPhidgetGPS_set_OnPositionChange_Handler 51.5 -0.125 35\n")
    compare(problems, "gps", [last[k] for k in ("Fix", "Lat", "Lon", "Alt", "Speed", "Heading", "LatFired")],
            [True, 51.5, -0.125, 35, 3.5, 270, {"trigger": 1}])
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
         "motion": case_motion, "sensors": case_sensors, "missing": case_missing}

if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    TOOL, STANDINS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
    wbrun.main(CASES, argv=[sys.argv[0], TOOL, WORK] + sys.argv[4:])
