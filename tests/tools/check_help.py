#!/usr/bin/env python3
"""`--help` and a wrong option on every command of `wirebench` (one batch process for the table,
started in the work folder; `batch` itself alone), and on `wbvst3host` when its path is given and
it was built.

    check_help.py TOOL WORK_DIR [WBVST3HOST]

The commands are the ones `wirebench --help` lists. For each, `COMMAND --help` ends with status 0
and prints its usage ("usage: wirebench COMMAND ...") on standard output, `run --help` and
`export --help` and `edit --help` their longer help; `COMMAND --no-such-option` ends with status 2 and names the
option and the usage on standard error, and reads no file of that name. The first word of a group
of commands ("module") with `--help` lists the usage of each of its commands. Then a table of the
command line's messages: a file that cannot be read gives the system's reason, an unknown
subcommand is named, an export whose module file was left out says that it is needed, `edit` on a
new file in a folder that does not exist says so when it opens, `export --help` says whether this build finds its 32-bit plug-in template
(the path it names exists) or not (it does not), and an export into a folder that does not exist
says that it made it, from the first folder missing down (a home of its own in the work folder).
Prints "ok help" or what differs.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wbrun  # noqa: E402


# The commands whose `--help` is a longer help of their own (options and steps explained).
LONG_HELP = ("run", "export", "edit")


def command_names(listing):
    """The names in the list of `wirebench --help`: the leading lower-case words (at most two) of
    each line's head, which blanks part from its summary."""
    names = []
    for line in listing.splitlines():
        if not line.startswith("  "):
            continue
        words = []
        for word in re.split(r"\s{2,}", line.strip())[0].split()[:2]:
            if not re.fullmatch(r"[a-z]+", word):
                break
            words.append(word)
        if words:
            names.append(" ".join(words))
    return names


def main():
    tool, work = sys.argv[1], sys.argv[2]
    host = sys.argv[3] if len(sys.argv) > 3 else ""
    problems = []

    def call(args):
        if args[0] == "batch":  # a batch runs no batch: this one alone
            return subprocess.run([tool] + args, capture_output=True, text=True, cwd=work)
        return wbrun.call([tool] + args, capture_output=True, text=True, cwd=work)

    top = call(["--help"])
    names = command_names(top.stdout)
    if top.returncode != 0 or "edit" not in names or "module dump" not in names:
        problems.append("wirebench --help: status %d, commands %s" % (top.returncode, names))
    groups = sorted({n.split()[0] for n in names if " " in n})
    for name in names:
        words = name.split()
        shown = call(words + ["--help"])
        want = "usage: wirebench " + name
        if shown.returncode != 0 or not (shown.stdout.startswith(want) or (name == "run" and want in shown.stdout)):
            problems.append("%s --help: status %d, %r" % (name, shown.returncode, (shown.stdout + shown.stderr)[:200]))
        elif name in LONG_HELP and len(shown.stdout.splitlines()) < 4:
            problems.append("%s --help: no longer help, %r" % (name, shown.stdout[:200]))
        wrong = call(words + ["--no-such-option"])
        if wrong.returncode != 2 or "--no-such-option" not in wrong.stderr or want not in wrong.stderr:
            problems.append("%s --no-such-option: status %d, %r" % (name, wrong.returncode, wrong.stderr[:200]))
        if "cannot read" in wrong.stderr:
            problems.append("%s --no-such-option: read as a file" % name)
    for group in groups:
        listed = call([group, "--help"])
        members = [n for n in names if n.startswith(group + " ")]
        if listed.returncode != 0 or any("usage: wirebench " + m not in listed.stdout for m in members):
            problems.append("%s --help: status %d, %r" % (group, listed.returncode, listed.stdout[:200]))

    # (words, status, what standard error holds)
    messages = [
        (["run", "missing.hom"], 1, "wirebench: cannot read missing.hom: No such file or directory\n"),
        (["module", "build", "missing.json", "out.bin"], 1, "wirebench: cannot read missing.json: No such file or directory\n"),
        (["dsp", "translate", "missing.dsp"], 1, "wirebench: cannot read missing.dsp: No such file or directory\n"),
        (["export", "plugn", "x"], 2, "wirebench export: unknown subcommand plugn (exe or plugin)\nusage: wirebench export"),
        (["export", "plugin", "--answer", "9025=0"], 2,
         "wirebench export: a module file is needed after plugin (found --answer)\nusage: wirebench export"),
        (["edit", os.path.join("nofolder", "x.hom"), "--headless", "--seconds", "0.01"], 0,
         "wirebench edit: the folder nofolder does not exist: nofolder/x.hom cannot be saved until it is made\n"),
    ]
    home = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                XDG_DATA_HOME=os.path.join(work, "data"))
    home.pop("DISPLAY", None)
    for words, status, want in messages:
        r = wbrun.call([tool] + words, capture_output=True, text=True, cwd=work, env=home)
        if r.returncode != status or not r.stderr.startswith(want):
            problems.append("%s: status %d, %r" % (" ".join(words), r.returncode, r.stderr[:200]))
    deep = os.path.join(work, "deep")
    made = wbrun.call([tool, "export", "plugin", os.path.join(wbrun.ROOT, "tests", "tools", "fixtures", "gain.json"),
                       "--answer", "8801=1", "--answer", "9007=0", "--answer", "9008=1", "--answer", "9009=Made",
                       "--answer", "9015=" + os.path.join(deep, "a", "b"), "--answer", "9025=0"],
                      capture_output=True, text=True, cwd=work, env=dict(os.environ, HOME=work))
    want = "message: The folder %s did not exist and was made, from %s down.\n" % (os.path.join(deep, "a", "b"), deep)
    if made.returncode != 0 or want not in made.stdout:
        problems.append("export into a new folder: status %d, %r" % (made.returncode, made.stdout + made.stderr))
    # The longer helps name what the documents say they name.
    for words, needles in ((["export", "--help"], ("9024=", "9025=", "9026=", "tests/tools/fixtures/gain.json")),
                           (["run", "--help"], ("drop:X,Y", "[--panel OUT.png]", "[--answer TEXT]", "[--loop A,B]")),
                           (["edit", "--help"], ("wheel", "Ctrl+Z", "docs/cli.md"))):
        shown = call(words).stdout
        problems += ["%s lacks %s" % (" ".join(words), n) for n in needles if n not in shown]
    line = next((l for l in call(["export", "--help"]).stdout.splitlines() if "9007=" in l), "")
    found = re.search(r"this build finds its template at (.+)\)$", line)
    missing = re.search(r"this build has no 32-bit template: (.+) does not exist\)$", line)
    if not (found and os.path.isfile(found.group(1))) and not (missing and not os.path.exists(missing.group(1))):
        problems.append("export --help on the 32-bit template: %r" % line)

    if host and os.path.exists(host):
        shown = subprocess.run([host, "--help"], capture_output=True, text=True, timeout=30)
        if shown.returncode != 0 or not shown.stdout.startswith("usage: wbvst3host"):
            problems.append("wbvst3host --help: status %d, %r" % (shown.returncode, shown.stdout + shown.stderr))
        wrong = subprocess.run([host, "x.vst3", "--no-such-option", "1"], capture_output=True, text=True, timeout=30)
        if wrong.returncode != 2 or "usage: wbvst3host" not in wrong.stderr:
            problems.append("wbvst3host --no-such-option: status %d, %r" % (wrong.returncode, wrong.stderr))

    return wbrun.report(problems, "help")


if __name__ == "__main__":
    sys.exit(main())
