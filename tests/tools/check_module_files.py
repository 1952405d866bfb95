#!/usr/bin/env python3
"""Every command that takes a module file takes its JSON tree as it takes the blob, and refuses
what is neither in plain words, through one `wirebench batch`.

    check_module_files.py TOOL WORK_DIR

The gain schematic (tests/tools/fixtures/gain.json) is built into a blob with `module build`;
then each command runs on the JSON tree and on the blob: both succeed, and where the command's
output is the module's (dump, stats, listing, run, a picture, a WAV file, the resaved blob) the
two are the same (the code listing's pieces and sizes: its code holds the addresses of the run). Then each command runs on files that are no module file: random bytes, the
JSON tree cut short, broken JSON, an empty file, a product without its schematic and plain text:
each fails with status 1 and "wirebench: PATH: not a module file: neither a module blob nor module
JSON", or for text that starts as JSON "wirebench: PATH: its JSON does not parse at line L, column
C: REASON" (the reason in the JSON library's words without its own prefix), which `module build`
gives as well, never with a file version. A blob of a newer file version, whole, still names its version. Prints "ok module
files" or what differs.
"""
import os
import random
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

NEITHER = "not a module file: neither a module blob nor module JSON"


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def module_files(tool, work):
    env = dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"))
    env.pop("DISPLAY", None)
    problems = []

    def call(*args):
        return wbrun.call([tool] + [str(a) for a in args], capture_output=True, env=env)

    source = os.path.join(FIXTURES, "gain.json")
    json_text = open(source, "rb").read()
    tree = os.path.join(work, "gain.json")
    open(tree, "wb").write(json_text)
    blob = os.path.join(work, "gain.bin")
    r = call("module", "build", tree, blob)
    if r.returncode != 0:
        return ["module build: %s" % r.stderr.decode()]

    # Each command as it runs on a module file, and the files it writes (compared by content).
    def commands(path, tag):
        out = os.path.join(work, tag)
        os.makedirs(out, exist_ok=True)
        return [
            ("module dump", ["module", "dump", path], []),
            ("module stats", ["module", "stats", path], []),
            ("module resave", ["module", "resave", path, out + "/resaved.bin"], [out + "/resaved.bin"]),
            ("draw module", ["draw", "module", path, out + "/module.png"], [out + "/module.png"]),
            ("code listing", ["code", "listing", path], []),
            ("render", ["render", path, "--frames", "64", "--out", out + "/out.wav"], [out + "/out.wav"]),
            ("run", ["run", path, "--step", "samples:4"], []),
            ("seq list", ["seq", "list", path], []),
            ("bundle", ["bundle", path, out + "/vst3", "--name", "Gain"], []),
            ("export plugin", ["export", "plugin", path, "--answer", "8801=1", "--answer", "9007=0", "--answer", "9008=1",
                               "--answer", "9009=Gain", "--answer", "9015=" + out + "/exported", "--answer", "9025=0"], []),
            ("edit", ["edit", path, "--headless", "--seconds", "0.01", "--save", out + "/edited.bin"], []),
            ("toolbox add", ["toolbox", "add", path, "1"], []),
        ]

    # The JSON tree and the blob give the same.
    for (name, args, files), (_, blob_args, blob_files) in zip(commands(tree, "json"), commands(blob, "blob")):
        a, b = call(*args), call(*blob_args)
        if a.returncode != 0 or b.returncode != 0:
            problems.append(f"{name}: status {a.returncode} on JSON, {b.returncode} on the blob: "
                            f"{a.stderr.decode()[-300:]} {b.stderr.decode()[-300:]}")
            continue
        printed = [a.stdout, b.stdout]
        if name == "code listing":  # the pieces and their sizes (the code holds the addresses of this run)
            printed = [[line for line in p.splitlines() if not line.startswith(b" ")] for p in printed]
        if name in ("module dump", "module stats", "code listing", "run", "seq list") and printed[0] != printed[1]:
            problems.append(f"{name}: the JSON tree printed {printed[0]!r:.300}, the blob {printed[1]!r:.300}")
        for fa, fb in zip(files, blob_files):
            if open(fa, "rb").read() != open(fb, "rb").read():
                problems.append(f"{name}: {fa} differs from {fb}")

    # Files that are no module file.
    rng = random.Random(65)
    plugin_template = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "x64", "wbplugin.so")
    others = {
        "random.bin": bytes(rng.randrange(256) for _ in range(4096)),
        "cut.json": json_text[:len(json_text) // 2],
        "broken.json": b'{"type": 1, "components": [}}',
        "empty.bin": b"",
        "notes.txt": b"a list of things to do\n",
        "template.so": open(plugin_template, "rb").read()[:65536] if os.path.exists(plugin_template) else b"\x7fELF" * 99,
    }
    for file_name, data in others.items():
        path = os.path.join(work, file_name)
        open(path, "wb").write(data)
        for name, args, _ in commands(path, "bad"):
            r = call(*args)
            err = r.stderr.decode(errors="replace")
            if data.lstrip().startswith(b"{"):
                want = f"wirebench: {path}: its JSON does not parse at line "
                ok = r.returncode == 1 and err.startswith(want) and err.count("\n") == 1 and \
                    re.fullmatch(r"\d+, column \d+: \S.*\n", err[len(want):]) is not None and "json.exception" not in err
            else:
                ok = r.returncode == 1 and err == f"wirebench: {path}: {NEITHER}\n"
            if not ok or "version" in err:
                problems.append(f"{name} on {file_name}: status {r.returncode}, {err!r}")
        if data.lstrip().startswith(b"{"):
            # The command that makes a blob of a JSON tree says the same.
            dumped = call("module", "dump", path).stderr.decode(errors="replace")
            built = call("module", "build", path, os.path.join(work, "built.bin"))
            if built.returncode != 1 or built.stderr.decode(errors="replace") != dumped:
                problems.append(f"module build on {file_name}: status {built.returncode}, {built.stderr!r}, "
                                f"where module dump says {dumped!r}")
    broken = os.path.join(work, "broken.json")
    want = (f"wirebench: {broken}: its JSON does not parse at line 1, column 28: syntax error while parsing value - "
            "unexpected '}'; expected '[', '{', or a literal\n")
    got = call("module", "dump", broken).stderr.decode(errors="replace")
    if got != want:
        problems.append(f"module dump on broken.json: {got!r}, not {want!r}")

    # A whole blob of a newer file version is a module file that this build does not read yet.
    newer = open(blob, "rb").read()
    newer = newer[:4] + struct.pack("<H", 29730) + newer[6:]
    path = os.path.join(work, "newer.bin")
    open(path, "wb").write(newer)
    r = call("module", "dump", path)
    if r.returncode != 1 or b"file version 29730 is newer than this build reads" not in r.stderr:
        problems.append(f"a newer blob: status {r.returncode}, {r.stderr!r}")
    return problems


if __name__ == "__main__":
    wbrun.main({"module files": module_files})
