#!/usr/bin/env python3
"""The central tickers and a custom timer started by an After Load component count wherever a
schematic is loaded from a file: in `wirebench edit` and in an exported program. The module is
tests/plugin/fixtures/ticker_counts.json: four counters count the triggers of the 10, 25 and 40 ms
tickers and of a 10 ms custom timer that its After Load component starts; each counter keeps its
count in its record.

    check_timer_counts.py TOOL WORK_DIR CASE...

The cases:
  edit      `edit FILE --headless`, a wait of 1000 ms on its virtual clock, then a save step: the
            saved counters hold 1000 ms over each period (100, 40, 25 and 100);
  edit-x11  the same on an Xvfb of its own, a real wait of 2000 ms: every counter has counted;
  program   the module exported as a 64-bit program with a Text Save that writes the 10 ms
            ticker's count into a file on each of its ticks, run for 2 s: the file holds a count
            above 0.
Prints "ok CASE" for each, with the counts after it ("  counts: ..."), or what differs.
"""
import json
import os
import struct
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
from xvfb_display import XvfbDisplay  # noqa: E402

FIXTURE = os.path.join(here, "..", "plugin", "fixtures", "ticker_counts.json")
COUNTERS = ["ticks of 10", "ticks of 25", "ticks of 40", "timer ticks"]


def run(argv, env=None):
    return subprocess.run(argv, capture_output=True, text=True, env=env, timeout=120)


def saved_counts(tool, path):
    """The counters' counts in a saved module, in the order of COUNTERS."""
    dump = run([tool, "module", "dump", path])
    if dump.returncode != 0:
        return None
    counts = {}
    for c in json.loads(dump.stdout)["components"]:
        if c.get("label") in COUNTERS:
            data = c.get("data")
            raw = bytes.fromhex(data) if isinstance(data, str) else b""
            counts[c["label"]] = struct.unpack("<i", raw[:4])[0] if len(raw) >= 4 else None
    return [counts.get(name) for name in COUNTERS]


def edit(tool, work, problems, x11):
    saved = os.path.join(work, "edited-x11.bin" if x11 else "edited.bin")
    wait = 2000 if x11 else 1000
    argv = [tool, "edit", FIXTURE, "--step", "wait:%d" % wait, "--step", "save:" + saved]
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    if x11:
        with XvfbDisplay() as display:
            env["DISPLAY"] = display
            r = run(argv + ["--seconds", "0.1"], env)
    else:
        r = run(argv + ["--headless"], env)
    if r.returncode != 0:
        problems.append("edit exited with %d: %s" % (r.returncode, r.stderr.strip()))
        return None
    counts = saved_counts(tool, saved)
    if counts is None or None in counts:
        problems.append("the saved module holds no counts: %s" % counts)
        return None
    if x11:
        if min(counts) <= 0:
            problems.append("on the display not every counter counted in %d ms: %s" % (wait, counts))
    elif counts != [wait // 10, wait // 25, wait // 40, wait // 10]:
        problems.append("headless, %d ms gave the counts %s, not %s" %
                        (wait, counts, [wait // 10, wait // 25, wait // 40, wait // 10]))
    return counts


def program(tool, work, problems):
    module = json.load(open(FIXTURE))
    components, links = module["components"], module["links"]
    counter = next(i for i, c in enumerate(components) if c.get("label") == "ticks of 10")
    written = os.path.join(work, "count.txt")
    # The file's path in a text box, and the Text Save that writes the count on each tick.
    components.append({"type": 88, "label": "file", "x": 30, "y": 30,
                       "data": [{"f32": 10}, {"u8": 0}, {"u8": 0}, {"str": written}]})
    components.append({"type": 287, "label": "save", "x": 40, "y": 30})
    box, save = len(components) - 2, len(components) - 1
    links += [{"from": [counter, 0], "to": [save, 0]}, {"from": [box, 0], "to": [save, 1]},
              {"from": [counter, 0], "to": [save, 2]}]
    source = os.path.join(work, "program.json")
    json.dump(module, open(source, "w"))
    blob = os.path.join(work, "program.bin")
    r = run([tool, "module", "build", source, blob])
    if r.returncode != 0:
        problems.append("module build: " + r.stderr.strip())
        return None
    out = os.path.join(work, "out")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    env.pop("DISPLAY", None)
    answers = ["8707=0", "8708=1", "8716=" + out + "/", "8719=Counts", "8724=0"]
    r = run([tool, "export", "exe", blob] + [a for x in answers for a in ("--answer", x)], env)
    exe = os.path.join(out, "Counts (64)")
    if r.returncode != 0 or not os.path.exists(exe):
        problems.append("export exe: %d %s %s" % (r.returncode, r.stdout.strip(), r.stderr.strip()))
        return None
    r = run([exe, "--seconds", "2"], env)
    if r.returncode != 0:
        problems.append("the program exited with %d: %s" % (r.returncode, r.stderr.strip()))
    text = open(written).read().strip() if os.path.exists(written) else ""
    if not text.isdigit() or int(text) <= 0:
        problems.append("the program's 10 ms ticker wrote no count: %r" % text)
        return None
    return [int(text)]


def main(tool, work, cases):
    failed = False
    for case in cases:
        problems = []
        if case == "edit":
            counts = edit(tool, work, problems, False)
        elif case == "edit-x11":
            counts = edit(tool, work, problems, True)
        elif case == "program":
            counts = program(tool, work, problems)
        else:
            problems.append("unknown case")
            counts = None
        if problems:
            failed = True
            print("FAILED %s: %s" % (case, "; ".join(problems)))
        else:
            print("ok " + case)
            print("  counts: " + ", ".join(str(n) for n in counts))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
