"""What the checks of Ruby components and script classes share: running `wirebench ruby eval` on a
script, one process each (the Ruby interpreter is process-wide), and the command line of a table
of cases (each case answers a list of problems)."""
import os
import subprocess

import wbrun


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
    work folder given, or a new temporary one) and answers its problems (wbrun.main)."""
    wbrun.main(cases, argv=argv, usage=usage)
