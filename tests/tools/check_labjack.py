#!/usr/bin/env python3
"""The LabJack components through `wirebench run` against the stand-in driver the tests build
(tests/tools/standins/labjackud.c, found on LD_LIBRARY_PATH as liblabjackud.so): the open, the
pin reset, the DACs' clamp, digital writes only to output channels, the channel and timer texts as
driver calls, the poll (temperature in kelvin - 273, analog values, digital states) and a reset
request taken by the next poll only. One batch for the whole table.

    check_labjack.py TOOL STANDIN_DIR WORK_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

LABJACK = 1013


def main():
    tool, standins, work = sys.argv[1:4]
    ins = [(0, "Open", "Trigger"), (2, "Channels", "String"), (3, "ApplyChannels", "Trigger"), (4, "Offset", "Int"),
           (5, "Timers", "String"), (6, "Counters", "Int"), (7, "ApplyTimers", "Trigger"), (8, "Reset", "Int"),
           (9, "Dac0", "Float"), (12, "D5", "Boolean"), (13, "D6", "Boolean")]
    outs = [(0, "Connected", "Boolean"), (1, "Temp", "Float"), (2, "A0", "Float"), (3, "A1", "Float"),
            (6, "Ch4", "Boolean"), (8, "Ch6", "Int")]
    path = os.path.join(work, "labjack.json")
    # The disabled channel types take links only when forced.
    wbrun.write_json(path, wbrun.wired("lj", LABJACK, ins, outs, forced=True))
    log, script = os.path.join(work, "labjack.log"), os.path.join(work, "labjack.txt")
    if os.path.exists(log):
        os.remove(log)
    with open(script, "w") as f:
        f.write("result 15 0 1.25\nresult 15 1 -0.5\nresult 30 4 1\nresult 10 30 300.5\ncounters 0 42\n")
    env = dict(os.environ, LD_LIBRARY_PATH=standins, LABJACK_STANDIN_LOG=log, LABJACK_STANDIN_SCRIPT=script)
    steps = ["Dac0=7.5", "Open!", "Open!", "Channels=\"AI0-SE,AI1-3,DI4,DO5\"", "ApplyChannels!", "D5=true", "D6=true",
             "Dac0=-1", "wait:10", "Offset=4", "Counters=2", "Timers=\"2,48/10,PWM16,32768,DUTYCYCLE,0\"",
             "ApplyTimers!", "Reset=4", "wait:10", "wait:10"]
    lines = wbrun.run(tool, path, steps, env=env)
    problems = []
    per = len(outs)
    blocks = [dict(lines[k:k + per]) for k in range(0, len(lines), per)]
    last = blocks[-1]
    # Channel 4 reads its digital input until the timer text makes it timer 0.
    if blocks[9]["Ch4"] is not True:
        problems.append(f"Ch4 after the first poll: {blocks[9]['Ch4']!r}")
    want = {"Connected": True, "Temp": 27.5, "A0": 1.25, "A1": -0.5, "Ch4": False, "Ch6": 42}
    for name, value in want.items():
        if last[name] != value:
            problems.append(f"{name}: got {last[name]!r}, expected {value!r}")
    calls = [c for c in open(log).read().splitlines() if not c.startswith(("AddRequest", "GoOne"))]
    want_calls = [
        "OpenLabJack 3 1 1 1", "ePut 7 2017 0 0 0",
        "eDAC 7 0 5 0 0 0", "eDAC 7 1 0 0 0 0",      # the DACs fired on open; 7.5 V clamps to 5
        "ePut 7 2015 0 15 16",                       # channel 5 became an output: the masks changed
        "eDO 7 5 1",                                 # channel 6 is an input: nothing for D6
        "eDAC 7 0 0 0 0 0",
        "ePut 7 2015 0 15 16",
        "eTCConfig 7 [1 1] [0 1] 4 26 10 [0 4] [32768 0] 0 0",
        "eTCValues 7 [1 1] [0 0] [0 1] [0 1] 0 0",    # the reset of counter 1, once
        "eTCValues 7 [1 1] [0 0] [0 1] [0 0] 0 0",
    ]
    if calls != want_calls:
        problems.append("calls:\n    " + "\n    ".join(calls) + "\n  expected:\n    " + "\n    ".join(want_calls))
    requests = [c for c in open(log).read().splitlines() if c.startswith("AddRequest")]
    first_poll = requests[:requests.index("AddRequest 7 10 30 0 0 0") + 1]
    want_poll = (["AddRequest 7 15 0 0 31 0", "AddRequest 7 15 1 0 3 0", "AddRequest 7 15 2 0 31 0",
                  "AddRequest 7 15 3 0 31 0", "AddRequest 7 30 4 0 0 0"] +
                 ["AddRequest 7 30 %d 0 0 0" % c for c in range(6, 20)] + ["AddRequest 7 10 30 0 0 0"])
    if first_poll != want_poll:
        problems.append(f"first poll: {first_poll}")
    if problems:
        print("FAIL labjack:\n  " + "\n  ".join(problems))
        sys.exit(1)
    print("ok labjack")


if __name__ == "__main__":
    main()
