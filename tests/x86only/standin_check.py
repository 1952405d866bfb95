"""What the checks of tests/x86only share: their command line (TOOL STANDIN_DIR WORK_DIR [CASE...]),
a `wirebench run` of a schematic against a stand-in library that logs its calls and answers from a
script (both files named by environment variables), and the report of the cases.

    check = standin_check.Check("CBW_STANDIN_LOG", "CBW_STANDIN_SCRIPT")
    blocks, calls, stderr = check.run("case", module, ["wait:10"], "script text")
    standin_check.main({"case": function}, check)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import wbrun  # noqa: E402,F401  (the checks build their schematics with it)


class Check:
    def __init__(self, log_variable, script_variable):
        self.log_variable, self.script_variable = log_variable, script_variable
        self.tool = self.standins = self.work = None
        self.runs = 0

    def run(self, case, module, steps, script="", library=True):
        """(the printed blocks, one dict per print; the calls the stand-in logged; stderr). Each
        run's script is a new text, so that a stand-in kept loaded by the batch starts afresh."""
        self.runs += 1
        log, answers = os.path.join(self.work, "calls.log"), os.path.join(self.work, "script.txt")
        with open(answers, "w") as f:
            f.write(f"# run {self.runs}\n" + script)
        env = dict(os.environ, WIREBENCH_DEBUG="1")
        env[self.log_variable], env[self.script_variable] = log, answers
        if library:
            env["LD_LIBRARY_PATH"] = self.standins
        else:
            env.pop("LD_LIBRARY_PATH", None)
        lines, calls, stderr = wbrun.run_logged(self.tool, self.work, case, module, steps, log, env)
        per = len(lines) // (len(steps) + 1)
        blocks = [dict(lines[k:k + per]) for k in range(0, len(lines), per)]
        return blocks, calls, stderr


def compare(problems, what, got, want):
    if got != want:
        problems.append(f"{what}:\n    got      {got!r}\n    expected {want!r}")


def main(cases, check):
    """Runs the cases named on the command line (all when none): prints "ok CASE" or "FAIL
    CASE:" with the differences, and exits 1 when any differed."""
    check.tool, check.standins, check.work = sys.argv[1:4]
    failed = False
    for name in sys.argv[4:] or list(cases):
        try:
            problems = cases[name]()
        except AssertionError as e:
            problems = [str(e)]
        if problems:
            failed = True
            print(f"FAIL {name}:\n  " + "\n  ".join(problems))
        else:
            print(f"ok {name}")
        sys.stdout.flush()
    wbrun.close()
    sys.exit(1 if failed else 0)
