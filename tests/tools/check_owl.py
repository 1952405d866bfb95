#!/usr/bin/env python3
"""The OWL energy monitor component (1032) through `wirebench run` against the stand-in bridge the
tests build (tests/tools/standins/theowl.c, found on LD_LIBRARY_PATH as libtheowl.so beside
stand-ins of libtheowl_api.so and libtenxhid.so), its answers scripted per call: start, read and
the data text's parse with every edge the component knows, each step's outputs and trigger counts
and the bridge calls made. Then the bridge's libraries missing (their message once, nothing
started) and a libtheowl.so without the bridge's entries ("OWL DLLs Missing" at every start).
One run per table.

    check_owl.py TOOL STANDIN_DIR WORK_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

OWL = 1032
INS = [(0, "Start", "Trigger"), (1, "Read", "Trigger"), (2, "Sensor", "Int")]
OUTS = [(0, "Started", "Boolean"), (0, "From0", "Trigger"), (1, "Status", "String"), (1, "From1", "Trigger"),
        (2, "Ids", "IntArray"), (3, "Values", "FloatArray"), (4, "Value", "Float")]
DATA = "3,1,2.5,2,0.75,3,1.25"
SCRIPT = [
    "init 1", "init 1", "init fail",
    "available 1", "available 1", "available 1", "available 1", "available 1", "available 1", "available 1",
    "available 0", "available fail",
    "query " + DATA, "query " + DATA, "query " + DATA, "query 3,1,2.5,2", "query 0", "query fail", "query 1,5,3.5",
]


def state(started, status, fired_from, ids=(), values=(), value=0):
    """One print: the flags, the status, the outputs fired (from output 0 or 1 on, or none)."""
    return {"Started": started, "From0": {"trigger": 1 if fired_from == 0 else 0}, "Status": status,
            "From1": {"trigger": 1 if fired_from in (0, 1) else 0}, "Ids": list(ids), "Values": list(values),
            "Value": value}


# (step, the print after it, the bridge calls it made)
TABLE = [
    (None, state(False, "Not Started", None), []),
    ("Sensor=2", state(False, "Not Started", 1), []),  # a read before a start asks nothing
    ("Start!", state(True, "Started", 0), ["init"]),
    ("Read!", state(True, "Connected - Data read successfully", 0, [1, 2, 3], [2.5, 0.75, 1.25], 0.75),
     ["available", "query"]),
    ("Sensor=0", state(True, "Connected - Data read successfully", 1, [1, 2, 3], [2.5, 0.75, 1.25], 2.5),
     ["available", "query"]),
    ("Sensor=9", state(True, "Connected - Data read successfully", 1, [1, 2, 3], [2.5, 0.75, 1.25], 0),
     ["available", "query"]),
    ("Read!", state(True, "Connected - Data read successfully", 1, [1], [2.5], 0), ["available", "query"]),
    ("Read!", state(True, "Connected - Waiting for OWL data", 1), ["available", "query"]),
    ("Read!", state(True, "Connected", 1), ["available", "query"]),  # the query failed
    ("Start!", state(True, "Started", 0), ["init"]),  # connected is cleared
    ("Read!", state(True, "Connected - Data read successfully", 0, [5], [3.5], 0), ["available", "query"]),
    ("Read!", state(True, "Not Connected", 0), ["available"]),
    ("Read!", state(True, "Not Connected", 1), ["available"]),  # a failed call keeps the flag
    ("Start!", state(False, "Not Started", 0), ["init"]),  # init failed
    ("Read!", state(False, "Not Started", 1), []),
]


def run_owl(tool, work, case, steps, env):
    path = os.path.join(work, case + ".json")
    wbrun.write_json(path, wbrun.wired("owl", OWL, INS, OUTS))
    r = wbrun.call([tool, "run", path] + wbrun.flags("--step", steps), capture_output=True, text=True,
                   env=dict(env, WIREBENCH_DEBUG="1"))
    if r.returncode != 0:
        raise AssertionError(f"{case}: exit {r.returncode}: {r.stdout}{r.stderr}")
    return wbrun.parse_run_blocks(r.stdout), r.stderr


def check_bridge(tool, standins, work):
    log, script = os.path.join(work, "owl.log"), os.path.join(work, "owl.txt")
    if os.path.exists(log):
        os.remove(log)
    with open(script, "w") as f:
        f.write("\n".join(SCRIPT) + "\n")
    env = dict(os.environ, LD_LIBRARY_PATH=standins, OWL_STANDIN_LOG=log, OWL_STANDIN_SCRIPT=script)
    blocks, _ = run_owl(tool, work, "owl", [step for step, _, _ in TABLE[1:]], env)
    problems = []
    for k, ((step, want, _), got) in enumerate(zip(TABLE, blocks)):
        if got != want:
            problems.append(f"after {step or 'the load'}: {got}\n    expected {want}")
    if len(blocks) != len(TABLE):
        problems.append(f"{len(blocks)} prints for {len(TABLE)}")
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    want_calls = [c for _, _, made in TABLE for c in made]
    if calls != want_calls:
        problems.append(f"bridge calls {calls}\n    expected {want_calls}")
    return problems


def check_missing(tool, standins, work):
    """No bridge library: a start shows the family's message once and starts nothing. A bridge
    library without the bridge's entries: each start shows "OWL DLLs Missing"."""
    problems = []
    text = "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and tenxhid.dll installed"
    for case, folder, count in (("missing", work, 0), ("nobridge", os.path.join(standins, "owl-nobridge"), 2)):
        env = dict(os.environ, LD_LIBRARY_PATH=folder)
        blocks, stderr = run_owl(tool, work, case, ["Start!", "Start!", "Read!"], env)
        if stderr.count(text) != (1 if case == "missing" else 0) or stderr.count("OWL DLLs Missing") != count:
            problems.append(f"{case}: the messages in {stderr!r}")
        # A start that finds the libraries fires every output, the bridge made or not.
        fired = 0 if case == "nobridge" else None
        want = [state(False, "Not Started", None), state(False, "Not Started", fired),
                state(False, "Not Started", fired), state(False, "Not Started", 1)]
        if blocks != want:
            problems.append(f"{case}: {blocks}\n    expected {want}")
    return problems


def main():
    tool, standins, work = sys.argv[1:4]
    for case, check in (("owl", check_bridge), ("missing", check_missing)):
        problems = check(tool, standins, work)
        if problems:
            print(f"FAIL {case}:\n  " + "\n  ".join(problems))
            sys.exit(1)
        print(f"ok {case}")


if __name__ == "__main__":
    main()
