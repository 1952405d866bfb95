#!/usr/bin/env python3
"""What the command line remembers and what it refuses, seen from outside.

    check_export_answers.py TOOL [WORK_DIR] [CASE...]   (cases: remembered names failures)

remembered: two `export plugin` runs of tests/tools/fixtures/gain.json with one HOME (no
    XDG_CONFIG_HOME, no display): the first answers the vendor, the second does not. Both
    products, read by the independent reader tests/plugin/product_tool.py, carry the first run's
    vendor and the same class id (not all zeros), and the settings file under HOME/.config
    exists. A third run that presses "New class id" (8921) gets a new class id, and the run after
    it keeps that one. `product list` prints the class id as python's uuid reads the 16 bytes
    little-endian (the registry form), the bytes beside it; a fifth run answering 9020 with the
    first product's registry form writes the first product's bytes again.
names: three `export plugin` runs from one HOME, named "My Gain", "Other" and "My Gain": the
    class id follows the name, so the two products of "My Gain" carry one class id and "Other"
    another (read by tests/plugin/product_tool.py); each of the first two runs says in one line
    that its plug-in is new to hosts, and the third does not.
failures: a table of command lines that must fail, run in one `wirebench batch`: each ends with
    its status and one line on standard error that names the problem, prints nothing on standard
    output, and writes no output file. The exported program's `--help` prints its usage on
    standard output with status 0.
Prints "ok CASE" for each case, or what differs.
"""
import os
import re
import subprocess
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "plugin"))
import product_tool  # noqa: E402
import wbrun  # noqa: E402

GAIN = os.path.join(wbrun.ROOT, "tests", "tools", "fixtures", "gain.json")


def case_folder(work, case):
    folder = os.path.join(os.path.abspath(work), case)
    os.makedirs(folder)
    return folder


def home_env(work):
    """HOME in WORK as the only place of settings and plug-ins; no display, so no test host."""
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "DISPLAY"):
        env.pop(name, None)
    os.makedirs(env["HOME"], exist_ok=True)
    return env


def export(tool, env, answers):
    """One export in a process of its own (what it remembers must outlive the process)."""
    argv = [tool, "export", "plugin", GAIN]
    for a in answers:
        argv += ["--answer", a]
    return subprocess.run(argv, capture_output=True, text=True, env=env, timeout=300)


def library(folder, name):
    return os.path.join(folder, name + " (64).vst3", "Contents", "x86_64-linux", name + " (64).so")


def check_remembered(tool, work):
    work = case_folder(work, "remembered")
    problems = []
    env = home_env(work)
    out = [os.path.join(work, "out%d" % k) for k in range(6)]
    base = ["8801=1", "9007=0", "9008=1", "9009=CG"]
    runs = [base + ["9015=" + out[1], "9012=AcmeVendor"], base + ["9015=" + out[2]],
            base + ["9015=" + out[3], "8921"], base + ["9015=" + out[4]]]
    headers = []
    for answers in runs:
        r = export(tool, env, answers)
        path = library(answers[4].split("=", 1)[1], "CG")
        if r.returncode != 0 or path not in r.stdout.splitlines():
            problems.append("export %s: status %d, %r" % (answers[4:], r.returncode, r.stdout + r.stderr))
            return problems
        headers.append(product_tool.inspect(path).get("header", {}))
    vendors = [h.get("vendor") for h in headers]
    ids = [h.get("class_id") for h in headers]
    if vendors != ["AcmeVendor"] * 4:
        problems.append("vendors %s" % vendors)
    if ids[0] == "0" * 32 or ids[1] != ids[0]:
        problems.append("the second export changed the class id: %s" % ids[:2])
    if ids[2] == ids[0] or ids[3] != ids[2]:
        problems.append("a new class id on request, kept after it: %s" % ids)
    if not os.path.isdir(os.path.join(env["HOME"], ".config", "wirebench")):
        problems.append("no settings under %s/.config/wirebench" % env["HOME"])
    # The registry form that `product list` prints first reads the bytes as python's uuid does with
    # bytes_le; answered to 9020 it gives those bytes again.
    listed = subprocess.run([tool, "product", "list", library(out[1], "CG")], capture_output=True, text=True,
                            env=env, timeout=120)
    line = re.search(r"^  class id +([0-9A-F-]{36}) \(host bytes ([0-9A-F]{32})\)$", listed.stdout, re.M)
    registry = str(uuid.UUID(bytes_le=bytes.fromhex(ids[0]))).upper()
    if not line or line.group(1) != registry or line.group(2) != ids[0].upper():
        problems.append("product list: %r, not %s beside %s" % (line and line.group(0), registry, ids[0].upper()))
        return problems
    r = export(tool, env, base + ["9015=" + out[5], "9020=" + line.group(1)])
    again = product_tool.inspect(library(out[5], "CG")).get("header", {}).get("class_id") if r.returncode == 0 else None
    if again != ids[0]:
        problems.append("9020=%s gave %s, not %s: %r" % (line.group(1), again, ids[0], r.stdout + r.stderr))
    return problems


def check_names(tool, work):
    work = case_folder(work, "names")
    problems = []
    env = home_env(work)
    ids, said = [], []
    for k, name in enumerate(("My Gain", "Other", "My Gain")):
        out = os.path.join(work, "out%d" % k)
        r = export(tool, env, ["8801=1", "9007=0", "9008=1", "9009=" + name, "9015=" + out, "9025=0"])
        path = library(out, name)
        if r.returncode != 0 or path not in r.stdout.splitlines():
            return problems + ["export %s: status %d, %r" % (name, r.returncode, r.stdout + r.stderr)]
        ids.append(product_tool.inspect(path).get("header", {}).get("class_id"))
        said.append([line for line in r.stdout.splitlines() if "new plug-in to hosts" in line])
    if ids[0] != ids[2] or ids[1] == ids[0] or None in ids or "0" * 32 in ids:
        problems.append("class ids of My Gain, Other, My Gain: %s" % ids)
    registry = [str(uuid.UUID(bytes_le=bytes.fromhex(i))).upper() if i else "" for i in ids]
    for k, name in enumerate(("My Gain", "Other")):
        line = '"%s" is a new plug-in to hosts: class id %s.' % (name, registry[k])
        if said[k] != [line]:
            problems.append("export %d of %s said %r, not %r" % (k + 1, name, said[k], line))
    if said[2]:
        problems.append("the second export of My Gain said %r" % said[2])
    return problems


def check_failures(tool, work):
    work = case_folder(work, "failures")
    problems = []
    env = home_env(work)
    out = os.path.join(work, "never")
    folder = os.path.join(work, "folder")
    os.makedirs(folder)
    asm, dsp = os.path.join(work, "a.asm"), os.path.join(work, "a.dsp")
    with open(asm, "w") as f:
        f.write("mov eax,1;\n")
    with open(dsp, "w") as f:
        f.write("streamout o; o = 1;\n")
    # Exports that would write the 64-bit plug-in into OUT if the bad answer were passed over.
    plugin = [tool, "export", "plugin", GAIN, "--answer", "8801=1", "--answer", "9007=0"]
    writes = ["--answer", "9008=1", "--answer", "9015=" + out, "--answer", "9025=0"]
    table = [
        (plugin + ["--answer", "9008=0", "--answer", "9015=" + out], 1,
         "wirebench export: the VST 3 page's Export stays disabled: nothing to export, neither export box is "
         "checked (9007, 9008)"),
        (plugin + ["--answer", "9008=5", "--answer", "9015=" + out], 2,
         "wirebench export: --answer 9008=5: control 9008 (the VST 3 64-bit export box) takes 0 or 1"),
        (plugin + writes + ["--answer", "9009="], 1,
         "wirebench export: the VST 3 page's Export stays disabled: the name is empty (9009)"),
        (plugin + writes + ["--answer", "8801=7"], 2,
         "wirebench export: --answer 8801=7: control 8801 (the tab) takes 0 (VST 2) or 1 (VST 3)"),
        (plugin + writes + ["--answer", "8801=x"], 2,
         "wirebench export: --answer 8801=x: control 8801 (the tab) takes 0 (VST 2) or 1 (VST 3)"),
        (plugin + writes + ["--answer", "9010=99"], 2,
         "wirebench export: --answer 9010=99: control 9010 (the VST 3 type list) takes 0 to 25"),
        (plugin + writes + ["--answer", "9010=-1"], 2,
         "wirebench export: --answer 9010=-1: control 9010 (the VST 3 type list) takes 0 to 25"),
        (plugin + writes + ["--answer", "99999=1"], 2,
         "wirebench export: --answer 99999=1: the plug-in dialog has no control 99999"),
        (plugin + writes + ["--answer", "9009"], 2,
         "wirebench export: --answer 9009: control 9009 (the VST 3 plug-in name) is no button: it takes a text"),
        (plugin + writes + ["--answer", "2"], 1, "wirebench export: nothing was written: the answers cancelled the dialog"),
        ([tool, "asm", asm, "--target", "arm"], 2, "wirebench: --target takes x64 or x86, not arm"),
        ([tool, "dsp", "translate", "--target", "arm", dsp], 2, "wirebench: --target takes x64 or x86, not arm"),
        ([tool, "dsp", "translate"], 2, "wirebench: a DSP text is needed: a file, or - for standard input"),
        ([tool, "code", "colour", dsp, "--language", "cobol"], 2, "wirebench: --language takes dsp, asm or ruby, not cobol"),
        ([tool, "code", "colour", dsp], 2, "wirebench: code colour needs --language dsp, asm or ruby"),
        ([tool, "code", "snippets", "--target", "arm"], 2, "wirebench: --target takes x64 or x86, not arm"),
        ([tool, "dsp", "run", dsp, "--samples", "-5"], 2,
         "wirebench: --samples takes a whole number of samples from 0 to 100000000, not -5"),
        ([tool, "dsp", "run", dsp, "--samples", "abc"], 2,
         "wirebench: --samples takes a whole number of samples from 0 to 100000000, not abc"),
        ([tool, "module", "dump", folder], 1, "wirebench: cannot read %s: Is a directory" % folder),
        ([tool, "run", folder], 1, "wirebench: cannot read %s: Is a directory" % folder),
        ([tool, "asm", folder], 1, "wirebench: cannot read %s: Is a directory" % folder),
        ([tool, "export", "plugin", folder], 1, "wirebench: cannot read %s: Is a directory" % folder),
        ([tool, "edit", folder, "--headless"], 1, "wirebench: cannot read %s: Is a directory" % folder),
    ]
    problems += wbrun.refusal_problems(table, env, work, [out])
    # An unknown command names itself and shows the usage, as an unknown subcommand does.
    r = wbrun.call([tool, "nosuch"], capture_output=True, text=True, env=env, cwd=work)
    if r.returncode != 2 or r.stderr.splitlines() != ["wirebench: unknown command 'nosuch' (see wirebench --help)",
                                                      "usage: wirebench COMMAND [ARGUMENTS]"]:
        problems.append("nosuch: status %d, %r" % (r.returncode, r.stderr))
    # The exported program's help is an answer, not an error: the template is that program.
    program = os.path.join(os.path.dirname(os.path.dirname(tool)), "x64", "wbprogram")
    r = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=120)
    if r.returncode != 0 or not r.stdout.startswith("usage: ") or "[--seconds S]" not in r.stdout or r.stderr:
        problems.append("program --help: status %d, out %r, errors %r" % (r.returncode, r.stdout, r.stderr))
    return problems


CASES = {"remembered": check_remembered, "names": check_names, "failures": check_failures}

if __name__ == "__main__":
    wbrun.main(CASES)
