#!/usr/bin/env python3
"""A seeded monkey test of the schematic editor: `wirebench edit FILE --headless` fed random clicks,
drags, context menus walked item by item, moves ended by other buttons or cut short by a right
click while the left button is held, edits in the root view, modules inserted into inserted
modules and undone, keys, typing, wheel turns and undo bursts, then undone all the way back; the
module saved at the end must hold the components and links it was opened with.

    monkey_edit.py TOOL WORK_DIR [--runs R | --seconds S] [--shard K/M] [--seed N] [--steps K]

Run k uses seed N + k (N from --seed, else WB_MONKEY_SEED, else 1); the seed chooses the fixture
(the module fixtures of tests/ in turn, a JSON schematic built to a blob first), the view (the
window's own size, or fitted to the module with --fit, a third of those with the panels around
it, --panels, where the steps' points are moved onto the view) and the steps, so that
`--seed N --runs 1` repeats run N exactly. With --runs the test makes R runs (the seeds N to
N + R - 1, every fixture in turn); `--shard K/M` makes only the runs k with k % M = K,
so that M jobs share them. Without --runs, runs follow one another until S seconds (default 25)
have passed. The toolbox's module files beside the tool (Modules/ next to its bin/), when built,
are what the nested inserts drop. A run fails when the command fails or prints a sanitizer
report, when steps remain to undo (also when made again with Escape first, which cancels a
file dialog that a menu walk left open), or when the components or links differ from those the file
was opened with (the view's zoom and scroll and what only the view shows are not compared, nor the
sync ids of a run that confirmed Release Synchronisation, which no undo brings back); a
failure prints its seed, fixture and steps. Prints "ok monkey: R runs" or the failures, and exits
1 on any.
"""
import argparse
import glob
import json
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "plugin"))
import toolbox_modules as toolbox_files  # noqa: E402
import wbrun  # noqa: E402

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = ["tools/fixtures/*.json", "tools/fixtures/*.bin", "vst3host/*.json", "plugin/fixtures/preset_*.json",
            "model/fixtures/module_*.bin"]
# What the module records keep of the view (zoom, scroll) rather than of the schematic.
VIEW_KEYS = {"zoom", "scroll", "scrollX", "scrollY", "view"}
REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "AddressSanitizer:DEADLYSIGNAL")
WIDTH, HEIGHT = 960, 640  # the headless window without --fit
# With --panels the view lies at this point of the main window, whose points the steps take.
PANELS_VIEW = (240, 128)
# The steps that carry points: number pairs first (a drag two, the others one).
POINTER_STEPS = {"click", "dblclick", "rclick", "down", "up", "rdown", "rup", "mdown", "mup", "move", "drag", "wheel",
                 "drop"}
KEYS = ["Delete", "Space", "Return", "Tab", "Left", "Right", "Up", "Down", "Backspace", "Home", "End", "Ctrl+Z",
        "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+C", "Ctrl+V", "Ctrl+A", "Ctrl+D", "a", "e", "m", "o", "1", "F2"]
WORDS = ["x", "gain", "12", "0.5", "add", "str"]


def fixtures():
    found = []
    for pattern in FIXTURES:
        found += sorted(glob.glob(os.path.join(TESTS, pattern)))
    return found


def schematic(module):
    """The parts of a dumped module the edits and their undoing must give back."""
    if isinstance(module, dict):
        return {k: schematic(v) for k, v in module.items() if k not in VIEW_KEYS}
    if isinstance(module, list):
        return [schematic(v) for v in module]
    return module


def released(module):
    """A dumped module with every sync id given up, as Release Synchronisation leaves it: the
    editor asks before it and no undo brings the ids back, so a run that confirmed it is judged
    with them left out."""
    if isinstance(module, dict):
        return {k: released(v) for k, v in module.items() if k != "syncId"}
    if isinstance(module, list):
        return [released(v) for v in module]
    return module


def dump(tool, path):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None, "dump %s: %s" % (os.path.basename(path), r.stderr.strip())
    return json.loads(r.stdout), None


def first_difference(a, b, where="module"):
    """Where two dumps first differ, as a readable path and both values."""
    if type(a) is not type(b):
        return "%s: %r != %r" % (where, a, b)
    if isinstance(a, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                return "%s.%s: %r != %r" % (where, k, a.get(k), b.get(k))
            d = first_difference(a[k], b[k], "%s.%s" % (where, k))
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return "%s: %d items != %d" % (where, len(a), len(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, "%s[%d]" % (where, i))
            if d:
                return d
        return None
    return None if a == b else "%s: %r != %r" % (where, a, b)


def sanitizer_report(text):
    return next((line for line in text.splitlines() if any(r in line for r in REPORTS)), None)


def random_steps(rng, count, width, height, modules=()):
    """count random steps inside a window of that size, each one of the editor's step words (a
    nested insert drops one of the module files `modules`)."""
    def point():
        return "%d,%d" % (rng.randrange(width), rng.randrange(height))

    steps = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.16:
            steps.append("click:" + point())
        elif kind < 0.22:
            steps.append("dblclick:" + point())
        elif kind < 0.28:
            # A move (or band, or link) ended by another button than its own left release, or cut
            # short by a right press and release while the left button is held.
            end = point()
            steps += ["down:" + point(), "move:" + point()] + rng.choice(
                [["click:" + end], ["mdown:" + end, "mup:" + end], ["rup:" + end, "up:" + end], ["rclick:" + end],
                 ["dblclick:" + end], ["down:" + end, "up:" + end], ["rdown:" + end, "rup:" + end, "up:" + end]])
        elif kind < 0.31:
            # Up to the root view (a double-click on the background), where the file's top module is
            # an item like any other.
            steps.append("dblclick:%d,%d" % (width - 2, height - 2))
        elif kind < 0.34 and modules:
            # A module dropped, opened, a module dropped into it, and both inserts undone.
            at = (rng.randrange(width - 40), rng.randrange(height - 40))
            module = rng.choice(modules)
            steps += ["drop:%d,%d,%s" % (at[0], at[1], module), "dblclick:%d,%d" % (at[0] + 4, at[1] + 4),
                      "drop:%s,%s" % (point(), rng.choice(modules)), "key:Ctrl+Z", "key:Ctrl+Z"]
        elif kind < 0.50:
            held = rng.choice([None, None, "Shift", "Ctrl"])
            if held:
                steps.append("keydown:" + held)
            steps.append("drag:%s,%s" % (point(), point()))
            if held:
                steps.append("keyup:" + held)
        elif kind < 0.58:
            # A context menu walked to an item (into a submenu or not), which is taken or not.
            walk = ["key:Down"] * rng.randrange(12)
            if rng.random() < 0.3:
                walk += ["key:Right"] + ["key:Down"] * rng.randrange(4)
            # (Not Escape: an Escape the view does not use ends the headless command.)
            steps += ["rclick:" + point()] + walk + [rng.choice(["key:Return", "key:Return", "click:-10,-10"])]
        elif kind < 0.66:
            steps.append("wheel:%s,%d" % (point(), rng.choice([-2, -1, 1, 2])))
        elif kind < 0.84:
            steps.append("key:" + rng.choice(KEYS))
        elif kind < 0.92:
            steps.append("type:" + rng.choice(WORDS))
        else:
            steps += ["key:Ctrl+Z"] * rng.randint(1, 4)
    return steps


def shifted(steps, dx, dy):
    """The steps with every point moved by (dx, dy)."""
    out = []
    for step in steps:
        word, _, rest = step.partition(":")
        if word not in POINTER_STEPS:
            out.append(step)
            continue
        parts = rest.split(",")
        pairs = 1 if word in ("wheel", "drop") else len(parts) // 2
        for k in range(pairs):
            parts[2 * k] = str(int(parts[2 * k]) + dx)
            parts[2 * k + 1] = str(int(parts[2 * k + 1]) + dy)
        out.append(word + ":" + ",".join(parts))
    return out


def blob_of(tool, work, fixture, problems):
    """The fixture as a module blob (a JSON schematic built to one in the work folder)."""
    if not fixture.endswith(".json"):
        return fixture
    out = os.path.join(work, os.path.basename(fixture)[:-5] + ".bin")
    if not os.path.exists(out):
        source = fixture
        with open(fixture, encoding="utf-8") as f:
            tree = json.load(f)
        if '"toolbox"' in json.dumps(tree):
            # Components that name a module file of the toolbox: the build's own file in their place.
            source = out[:-4] + ".toolbox.json"
            with tempfile.TemporaryDirectory() as scratch:
                toolbox_files.resolve(os.path.dirname(os.path.dirname(os.path.abspath(tool))), tree, scratch)
            with open(source, "w", encoding="utf-8") as f:
                json.dump(tree, f)
        r = wbrun.call([tool, "module", "build", source, out], capture_output=True, text=True)
        if r.returncode != 0:
            problems.append("build %s: %s" % (fixture, r.stderr.strip()))
            return None
    return out


def toolbox_modules(tool):
    """A few small module files of the toolbox beside the tool, if they were built."""
    found = sorted(glob.glob(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "Modules", "*",
                                          "*.hom")))
    names = ("Knob.hom", "Push Button.hom", "Toggle Switch.hom", "Level Meter.hom")
    return [f for f in found if os.path.basename(f) in names]


def edit_and_undo(tool, work, fixture, fit, steps, closing, panels=False):
    """The steps on a copy of the fixture, the CLOSING steps, then every step undone (with the
    panels around the view, the steps' points moved onto it): the problem, or None."""
    start, end = os.path.join(work, "start.bin"), os.path.join(work, "end.bin")
    # A copy is opened, in the work folder: a menu walked to Save writes the file, Save As a name
    # in the working folder.
    opened = os.path.join(work, "opened.bin")
    shutil.copyfile(fixture, opened)
    # Back to the schematic, then every step undone. The first click closes a context menu left
    # open (the click that closes one goes no further), the second an edit left open; a click can
    # still open one (a selected item's label starts its rename, wherever the view put it), which
    # Return closes, its text unchanged (in the view Return does nothing).
    tail = closing + ["click:-10,-10", "wait:50", "click:-10,-10", "wait:50", "key:Return", "wait:50"]
    tail += ["key:Ctrl+Z"] * (len(steps) + 8)
    args = [tool, "edit", opened, "--headless"] + (["--fit"] if fit else []) + (["--panels"] if panels else [])
    if panels:
        # (The tail's clicks stay outside every window.)
        steps = shifted(steps, *PANELS_VIEW)
    for step in ["save:" + start] + steps + tail:
        args += ["--step", step]
    args += ["--save", end]
    r = wbrun.call(args, capture_output=True, text=True, cwd=work)
    report = sanitizer_report(r.stderr) or sanitizer_report(r.stdout)
    problem = None
    if report:
        problem = report
    elif r.returncode != 0:
        problem = "edit ended with %d: %s" % (r.returncode, r.stderr.strip()[-400:])
    else:
        left = [line for line in r.stdout.splitlines() if line.startswith("saved: " + end)]
        if not left or "(0 undo steps)" not in left[-1]:
            problem = "steps were left to undo: %s" % (left[-1] if left else "no save")
        else:
            before, error = dump(tool, start)
            after, error2 = dump(tool, end)
            problem = error or error2
            if not problem:
                problem = first_difference(schematic(before), schematic(after))
            # Every id given up, and nothing else changed: the confirmed release.
            if problem and released(after) == after and released(schematic(before)) == schematic(after):
                problem = None
    return problem


def run_once(tool, work, seed, fixture, count, name, modules=()):
    """One seeded run: its problem, or None."""
    rng = random.Random(seed)
    # A third of the runs fit the view to the module, a third of those with the panels around it.
    view = rng.random()
    fit, panels = view < 0.3, view < 0.1
    steps = random_steps(rng, count, WIDTH if not fit else 400, HEIGHT if not fit else 300, modules)
    problem = edit_and_undo(tool, work, fixture, fit, steps, [], panels)
    if problem and problem.startswith("steps were left to undo"):
        # A menu walked to a command that asks for a file leaves its dialog open, and the dialog
        # takes no click or undo meant for the view; Escape cancels it. Escape alone in the view
        # would end the command, so only a run left with steps is made again with it first.
        problem = edit_and_undo(tool, work, fixture, fit, steps, ["wait:50", "key:Escape", "wait:50"], panels)
    if not problem:
        return None
    return "seed %d, %s%s%s: %s\n  steps (the view's points): %s" % (
        seed, name, " --fit" if fit else "", " --panels" if panels else "", problem, " ".join(steps))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--seconds", type=float, default=25)
    parser.add_argument("--runs", type=int, default=0)
    parser.add_argument("--shard", default="0/1")
    parser.add_argument("--seed", type=int, default=int(os.environ.get("WB_MONKEY_SEED", "1")))
    parser.add_argument("--steps", type=int, default=12)
    a = parser.parse_args()
    a.tool, a.work = os.path.abspath(a.tool), os.path.abspath(a.work)
    shard, shards = (int(v) for v in a.shard.split("/"))
    # Fixtures that name module files of the toolbox take the build's own: without them, one line.
    build = os.path.dirname(os.path.dirname(a.tool))
    if not os.path.isdir(os.path.join(build, "Modules")):
        print("monkey: %s has no toolbox module files (Modules/): build them first (ninja -C %s wbtoolboxmodules)"
              % (build, build))
        return 1
    problems = []
    blobs = [(b, os.path.relpath(f, TESTS)) for f in fixtures() for b in [blob_of(a.tool, a.work, f, problems)] if b]
    modules = toolbox_modules(a.tool)
    deadline = time.monotonic() + a.seconds
    runs = 0
    seeds = []
    failures = []
    k = shard
    while (k < a.runs) if a.runs else (time.monotonic() < deadline or runs == 0):
        seed = a.seed + k
        blob, name = blobs[seed % len(blobs)]
        failure = run_once(a.tool, a.work, seed, blob, a.steps, name, modules)
        if failure:
            failures.append(failure)
        seeds.append(seed)
        runs += 1
        k += shards
    if problems or failures:
        print("\n".join(problems + failures))
        print("monkey: %d of %d runs failed (seeds %d..%d)" % (len(failures), runs, seeds[0], seeds[-1]))
        return 1
    print("ok monkey: %d runs" % runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
