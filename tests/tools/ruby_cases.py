"""What the checks of Ruby components and script classes share: running `wirebench ruby eval` on a
script and the command line of a table of cases (each case answers a list of problems)."""
import os
import subprocess
import sys
import tempfile


def evaluate(tool, text, env=None):
    """The lines a script printed through `wirebench ruby eval`; an error of the script (its text
    starts "Line N: ") or a failed run raises AssertionError."""
    r = subprocess.run([tool, "ruby", "eval", "-"], input=text, capture_output=True, text=True, timeout=60,
                       env=None if env is None else dict(os.environ, **env))
    if r.returncode != 0 or r.stdout.startswith("Line "):
        raise AssertionError(f"ruby eval failed ({r.returncode}): {r.stdout}{r.stderr}")
    return r.stdout.replace("\r\n", "\n").splitlines()


def main(argv, cases, usage):
    """argv: TOOL [WORK_DIR] CASE...; a case is called with the tool and a folder of its own (the
    work folder given, or a new temporary one) and answers its problems. Prints "ok CASE" or
    "FAIL CASE" with the problems; answers 1 when any case failed."""
    if len(argv) < 3:
        print(usage, file=sys.stderr)
        return 2
    tool, rest = argv[1], argv[2:]
    work = rest.pop(0) if rest and rest[0] not in cases else tempfile.mkdtemp()
    failed = False
    for case in rest:
        try:
            problems = cases[case](tool, work)
        except AssertionError as e:
            problems = [str(e)]
        if problems:
            failed = True
            print("FAIL " + case)
            for p in problems:
                print("  " + p)
        else:
            print("ok " + case)
    return 1 if failed else 0
