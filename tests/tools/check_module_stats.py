#!/usr/bin/env python3
"""`wirebench module stats`, the "help" of `module dump` and `module builtin`, in one wirebench
process. Prints "ok" or what differs, and exits 1 when anything does.

    check_module_stats.py TOOL FIXTURE WORK_DIR

FIXTURE (fixtures/module_stats.json) is built; the counts that `module stats` prints are
compared with a walk of the JSON tree here (modules, other components, links, and one wireless
output whose name a wireless input in the inner module shares), and its reading order with the
order the rule gives the edit fields' rectangles: sorted by left edge, each placed before the
first one already placed that lies lower in its column (overlapping by more than 75 % of their
mean width). The dump's "help" is the help component's text with "\\n" made a line feed.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)

EDIT_FIELDS = {11, 29, 88, 406}
BOX_WIDTH = 12.0  # a value box of width 10 with its two cells of frame


def walk(module, counts):
    for c in module["components"]:
        if c["type"] == 1:
            counts["modules"] += 1
            walk(c, counts)
        else:
            counts["components"] += 1
    counts["links"] += len(module.get("links", []))


def reading_order(module):
    fields = [c for c in module["components"] if c["type"] in EDIT_FIELDS]
    by_x = []
    for c in fields:
        at = next((i for i, p in enumerate(by_x) if p["x"] > c["x"]), len(by_x))
        by_x.insert(at, c)
    out = []
    for r in by_x:
        def before(p):
            overlap = min(p["x"], r["x"]) + BOX_WIDTH - max(p["x"], r["x"])
            return overlap > BOX_WIDTH * 0.75 and p["y"] > r["y"]
        at = next((i for i, p in enumerate(out) if before(p)), len(out))
        out.insert(at, r)
    return [c["label"] for c in out]


def main():
    tool, fixture, work = sys.argv[1:4]
    tree = json.load(open(fixture))
    blob = os.path.join(work, "stats.bin")
    problems = []

    def call(*args):
        return wbrun.call([tool, *args], capture_output=True, text=True)

    r = call("module", "build", fixture, blob)
    if r.returncode != 0:
        print("build failed:", r.stderr)
        return 1
    counts = {"modules": 0, "components": 0, "links": 0}
    walk(tree, counts)
    expected = {"links": counts["links"], "modules": counts["modules"], "components": counts["components"],
                "Ruby components": 0, "wireless partner links": 1, "synchronised modules": 0,
                "links inside editors": 0, "modules inside editors": 0, "components inside editors": 0}
    r = call("module", "stats", blob)
    got = dict(line.split(": ", 1) for line in r.stdout.splitlines())
    for name, value in expected.items():
        if got.get(name) != str(value):
            problems.append(f"{name}: {got.get(name)} where {value}")
    order = ", ".join(reading_order(tree))
    if got.get("reading order") != order:
        problems.append(f"reading order: {got.get('reading order')} where {order}")

    r = call("module", "dump", blob)
    help_text = json.loads(r.stdout).get("help")
    if help_text != "Line\nTwo":
        problems.append(f"help: {help_text!r}")

    # A retired kind's built-in module is written as a module blob; a property editor's is not
    # built yet, and an id outside the ranges is refused.
    retired = os.path.join(work, "retired.bin")
    r = call("module", "builtin", "4500", retired)
    if r.returncode != 0 or json.loads(call("module", "dump", retired).stdout).get("type") != 1:
        problems.append(f"builtin 4500: {r.returncode} {r.stderr}")
    r = call("module", "builtin", "12", retired)
    if r.returncode != 2:
        problems.append(f"builtin 12 exited {r.returncode}")

    return wbrun.report(problems)


if __name__ == "__main__":
    sys.exit(main())
