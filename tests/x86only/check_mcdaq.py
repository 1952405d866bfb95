#!/usr/bin/env python3
"""The data-acquisition board components of the 32-bit build through its `wirebench run` against
the stand-in Universal Library the tests build (tests/tools/standins/cbw.c, found on
LD_LIBRARY_PATH as libcbw.so), one batch process for the table: configuration texts to library
calls (ports, bits, single-ended or differential, ranges, scales, volts), the clamp of the analog
outputs, bit writes only to output bits, counter resets at the next poll, the readings of a poll
(engineering units, bits, counter, temperatures), the status texts and a missing library's
message once.

    check_mcdaq.py TOOL STANDIN_DIR WORK_DIR [CASE...]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standin_check import Check, compare, main, wbrun  # noqa: E402

USB1208FS, USB1608FS, USBTEMP = 1025, 1031, 1073
MESSAGE = "To interface to a Measurement Computing board you need libcbw.so installed on your system."


def schematic(type_id, inputs, outputs):
    """The component with a module input per (pin, label, type) and a module output per (pin,
    label, type); links into the disabled bit types are forced."""
    return wbrun.wired("daq", type_id, inputs, outputs, out_x=60, forced=True)


CHECK = Check("CBW_STANDIN_LOG", "CBW_STANDIN_SCRIPT")
run = CHECK.run


READS = ("cbAIn", "cbToEngUnits", "cbCIn", "cbDIn", "cbTIn", "cbVIn")


def polls(calls):
    """The reading calls grouped by poll: each poll starts with its port reads."""
    groups = []
    for c in calls:
        if c.split()[0] not in READS:
            continue
        if not groups or (c.startswith("cbDIn") and not groups[-1][-1].startswith("cbDIn")):
            groups.append([])
        groups[-1].append(c)
    return groups


def commands(calls):
    return [c for c in calls if c.split()[0] not in READS]


def analog_poll(board, ranges, channels):
    out = []
    for c in channels:
        out += [f"cbAIn {board} {c} {ranges[c]}", f"cbToEngUnits {board} {ranges[c]} %d"]
    return out


def case_1208fs():
    ins = [(0, "Board", "Int"), (1, "Config", "String"), (2, "Apply", "Trigger"), (3, "Ao0", "Int"),
           (4, "Ao1", "Int"), (5, "D0", "Boolean"), (14, "D9", "Boolean"), (21, "Reset", "Trigger")]
    outs = [(0, "Status", "String"), (1, "A0", "Float"), (2, "A1", "Float"), (3, "A2", "Float"),
            (9, "B0", "Boolean"), (11, "B2", "Boolean"), (24, "B15", "Boolean"), (25, "Count", "Int")]
    script = "raw 0 150\nraw 1 250\nraw 2 300\nport 10 5\nport 11 128\ncount 42\n"
    steps = ["wait:10", "Ao0=5000", "Ao1=-3", "D0=true",
             'Config="AO, BI, D, R0=BIP2VOLTS, R, A, R9=BIP2VOLTS"', "Apply!", "D0=true", "D9=true", "wait:10",
             "Reset!", "wait:10", "wait:10", "Board=3", 'Config="S,R0=BIP2VOLTS"', "Apply!", "wait:10"]
    blocks, calls, _ = run("1208fs", schematic(USB1208FS, ins, outs), steps, script)
    problems = []
    compare(problems, "after the first poll", blocks[1],
            {"Status": "OK", "A0": 1001.5, "A1": 1002.5, "A2": 1003, "B0": True, "B2": True, "B15": True,
             "Count": 42})
    # Differential: channel c's value on output 1 + 2c, the odd outputs read 0; port A is an
    # output now, its bits read 0.
    compare(problems, "after the differential poll", blocks[9],
            {"Status": "OK", "A0": 14001.5, "A1": 0, "A2": 1002.5, "B0": False, "B2": False, "B15": True,
             "Count": 42})
    compare(problems, "counter after the reset", (blocks[11]["Count"], blocks[12]["Count"]), (0, 42))
    compare(problems, "configuration, output, bit and counter calls", commands(calls), [
        "cbAOut 0 0 114 4095", "cbAOut 0 1 114 0",          # clamped to 0..4095
        "cbDConfigPort 0 10 1", "cbSetConfig 2 0 0 7 4",    # AO, D ("BI" is as it was)
        "cbDBitOut 0 10 0 1",                               # bit 0 of port A, an output now; bit 9 is an input
        "cbCLoad 0 1 0",
        "cbSetConfig 2 3 0 7 8",                            # S on board 3
    ])
    p = polls(calls)
    first = ["cbDIn 0 10", "cbDIn 0 11"] + [x.replace("%d", str(raw)) for x, raw in zip(
        analog_poll(0, [1] * 8, range(8)), [0, 150, 0, 250, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])] + ["cbCIn 0 1"]
    compare(problems, "first poll", p[0] if p else None, first)
    differential = (["cbDIn 0 11"] + [x.replace("%d", str(raw)) for x, raw in zip(
        analog_poll(0, [14, 1, 1, 1], range(4)), [0, 150, 0, 250, 0, 300, 0, 0])] + ["cbCIn 0 1"])
    compare(problems, "differential poll", p[1] if len(p) > 1 else None, differential)
    last = p[-1] if p else []
    compare(problems, "single-ended again on board 3", [c for c in last if c.startswith("cbAIn")],
            [f"cbAIn 3 {c} 1" for c in range(8)])
    return problems


def case_1608fs():
    ins = [(1, "Config", "String"), (2, "Apply", "Trigger"), (3, "D0", "Boolean"), (6, "D3", "Boolean"),
           (11, "Reset", "Trigger")]
    outs = [(0, "Status", "String"), (2, "A1", "Float"), (3, "A2", "Float"), (9, "B0", "Boolean"),
            (17, "Count", "Int")]
    script = "raw 1 100\nraw 2 200\nport 1 9\ncount 7\n"
    steps = ['Config="DI0,DO3,R1=BIP5VOLTS,R2=BIPPT5VOLTS,DO,DI,DO9,DOx,R,R8=BIP2VOLTS"', "Apply!", "D0=true",
             "D3=true", "wait:10", "Reset!", "wait:10"]
    blocks, calls, _ = run("1608fs", schematic(USB1608FS, ins, outs), steps, script)
    problems = []
    compare(problems, "after the poll", blocks[5], {"Status": "OK", "A1": 1001, "A2": 6002, "B0": True, "Count": 7})
    compare(problems, "after the reset", blocks[7]["Count"], 0)
    # "DO" alone names no bit: bit 0 stays an input, so its write goes nowhere.
    compare(problems, "configuration, bit and counter calls", commands(calls),
            ["cbDConfigBit 0 1 3 1", "cbDBitOut 0 1 3 1", "cbCLoad 0 1 0"])
    p = polls(calls)
    want = ["cbDIn 0 1"] + [x.replace("%d", str(raw)) for x, raw in zip(
        analog_poll(0, [1, 1, 6, 1, 1, 1, 1, 1], range(8)), [0, 0, 0, 100, 0, 200] + [0] * 10)] + ["cbCIn 0 1"]
    compare(problems, "poll", p[0] if p else None, want)
    return problems


def case_usbtemp():
    ins = [(1, "Config", "String"), (2, "Apply", "Trigger"), (10, "D7", "Boolean")]
    outs = [(0, "Status", "String"), (3, "T2", "Float"), (6, "V5", "Float"), (16, "B7", "Boolean")]
    script = "temp 2 21.5\ntemp 5 3.25\nport 1 128\n"
    steps = ['Config="SF2,V,R5=BIP5VOLTS,R1=BIP5VOLTS,DO7,S,SK,SK9"', "Apply!", "D7=true", "wait:10",
             'Config=""', "Apply!", "wait:10"]
    blocks, calls, _ = run("usbtemp", schematic(USBTEMP, ins, outs), steps, script)
    problems = []
    compare(problems, "after the poll", blocks[4], {"Status": "OK", "T2": 21.5, "V5": 3.25, "B7": True})
    # The empty text configures the defaults: bit 7 an input again.
    compare(problems, "configuration and bit calls", commands(calls),
            ["cbDConfigBit 0 1 7 1", "cbDBitOut 0 1 7 1", "cbDConfigBit 0 1 7 2"])
    p = polls(calls)
    compare(problems, "volts poll", p[0] if p else None,
            ["cbDIn 0 1", "cbTIn 0 0 0 0", "cbTIn 0 1 0 0", "cbTIn 0 2 1 0", "cbTIn 0 3 0 0", "cbVIn 0 4 1 0",
             "cbVIn 0 5 0 0", "cbVIn 0 6 1 0", "cbVIn 0 7 1 0"])
    p = polls(calls)
    compare(problems, "defaults poll", p[-1] if p else None,
            ["cbDIn 0 1"] + [f"cbTIn 0 {c} 0 0" for c in range(8)])
    return problems


def case_status():
    """The first failure of a poll is the status (the later readings succeed); a failed reading
    keeps the channel's value; a failed bit write shows at the next tick; a missing board."""
    ins = [(1, "Config", "String"), (2, "Apply", "Trigger"), (6, "D3", "Boolean")]
    outs = [(0, "Status", "String"), (4, "A3", "Float")]
    problems = []
    steps = ["wait:10", "wait:10", "wait:10"]
    # Poll 1 succeeds; poll 2: the port read fails with 5, channel 3 with 7 (its second read).
    blocks, calls, _ = run("status1", schematic(USB1608FS, ins, outs), steps,
                           "raw 3 400\nfail cbDIn 1 5 2\nfail cbAIn 3 7 2\n")
    compare(problems, "status and channel 3 over three polls",
            [(b["Status"], b["A3"]) for b in blocks[1:]], [("OK", 1004), ("ERROR (5)", 1004), ("ERROR (5)", 1004)])
    compare(problems, "engineering units of poll 2", len([c for c in polls(calls)[1] if "ToEng" in c]), 7)
    steps = ['Config="DO3"', "Apply!", "D3=true", "wait:10", "wait:10"]
    blocks, calls, _ = run("status2", schematic(USB1608FS, ins, outs), steps, "fail cbDBitOut -1 9\n")
    compare(problems, "a failed bit write", [b["Status"] for b in blocks[3:]], ["OK", "ERROR (9)", "OK"])
    blocks, calls, _ = run("status3", schematic(USB1608FS, ins, outs), ["wait:10"], "fail cbDIn -1 1\n")
    compare(problems, "no board", blocks[1]["Status"], "NOBOARD")
    return problems


def case_missing():
    """Without the library: the message once for three components, and "NOBOARD"."""
    comps, links = [], []
    for k, type_id in enumerate((USB1208FS, USB1608FS, USBTEMP)):
        comps.append({"type": type_id, "label": f"daq{k}", "x": 24, "y": 2 + 40 * k})
        comps.append(wbrun.io(f"Status{k}", "String", 60, 2 + 40 * k, "out"))
        links.append(((2 * k, 0), (2 * k + 1, 0)))
    blocks, calls, err = run("missing", wbrun.module("daq", comps, links), ["wait:30"], library=False)
    problems = []
    compare(problems, "the message", err.count(MESSAGE), 1)
    compare(problems, "statuses", blocks[1], {"Status0": "NOBOARD", "Status1": "NOBOARD", "Status2": "NOBOARD"})
    return problems


CASES = {"1208fs": case_1208fs, "1608fs": case_1608fs, "usbtemp": case_usbtemp, "status": case_status,
         "missing": case_missing}


if __name__ == "__main__":
    main(CASES, CHECK)
