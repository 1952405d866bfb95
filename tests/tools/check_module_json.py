#!/usr/bin/env python3
"""`wirebench module build` and `module dump` as each other's inverse. Prints "ok CHECK" per
check, or what differs, and exits 1 when any check fails.

    check_module_json.py TOOL TESTS_DIR WORK_DIR CHECK...

every-kind: fixtures/every_kind.json (module inputs and outputs of several types, static and
dynamic wireless ends, DSP and assembler code, the three tickers, host MIDI, delay
compensation, is-playing, editor-open, goal progress, aux channels, host information, a nested
module with its own sizes, view, sync id and flags, links with bend points, a straight mark, a
trigger block and stored orders) is built. What the blob and the dump hold is read here with
struct, independently of the code under test: the head and tail of the top module's record in
the blob, and each component's "data" decoded in its kind's layout against the values the
fixture set. Then the dump is built again: the same dump, and the same blob.

foreign-code: a module blob written here with struct as another tool writes it (DSP and assembler
code components with their texts and no compiled code between Mono module ends): dump shows the
pins the compiled texts give, adapted to Mono, and build then dump gives the same dump.

fixtures: every module blob among the fixtures of all test folders (tests/*/fixtures/*.bin that
`module dump` reads; the others are no module blobs) goes through dump, build, dump: the same
JSON. The list of those that round-trip is printed, so that a fixture that stops loading shows.
"""
import glob
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from module_files import Reader  # noqa: E402


def run(*cmd):
    return wbrun.call(cmd, capture_output=True, text=True)


def must(*cmd):
    r = run(*cmd)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


def paths(r):
    out = []
    for _ in range(r.take("i")):
        n = r.take("i")
        out.append(list(struct.unpack_from("<%di" % n, r.data, r.at)))
        r.at += 4 * n
    return out


# Each kind's record as its fields, in the layout the kind writes.
def module_io(r):
    return {"type": r.take("i"), "flags": r.take("B"), "long label": r.string()}


def wireless_out(r):
    return {"type": r.take("i"), "flags": r.take("B"), "partners": paths(r)}


def wireless_in(r):
    return {"type": r.take("B"), "flags": r.take("B"), "order": r.take("h")}


def named(decode):
    return lambda r: dict(name=r.string(), **decode(r))


def code(r):
    width, height, inputs, outputs = r.take("ffBB")
    text = r.string()
    r.at = len(r.data)  # the line flags and the compiled code follow
    return {"inputs": inputs, "outputs": outputs, "text": text}


DECODERS = {138: module_io, 139: module_io, 401: wireless_out, 419: wireless_out, 402: wireless_in,
            701: named(wireless_out), 702: named(wireless_out), 703: named(wireless_in), 154: code, 22: code}

# What every_kind.json sets, by component path ("12/0" is component 0 of component 12).
EXPECTED = {
    "0": {"type": 2, "flags": 1, "long label": "the gain, as a factor"},
    "1": {"type": 3, "flags": 1, "long label": ""},
    "2": {"type": 6, "flags": 1, "long label": ""},
    "3": {"type": 2, "flags": 1, "long label": "level out"},
    "4": {"type": 4, "flags": 1, "long label": ""},
    "5": {"type": 6, "flags": 1, "long label": ""},
    "6": {"inputs": 1, "outputs": 1, "text": "streamin in; streamout out; out = in * 0.5;"},
    "7": {"inputs": 1, "outputs": 1, "text": "streamin a; streamout b; movaps xmm0,a; mulps xmm0,a; movaps b,xmm0;"},
    "8": {"type": 2, "flags": 1, "partners": [[0, 12]]},  # the partner's own level first: 0 in 12
    "9": {"name": "dyn", "type": 1, "flags": 1, "partners": []},
    "10": {"name": "dyn", "type": 1, "flags": 1, "order": 7},
    "12/0": {"type": 2, "flags": 1, "order": 3},
    "12/1": {"type": 9, "flags": 1, "partners": []},
    "12/2": {"type": 2, "flags": 1, "long label": ""},
}
NO_DATA = {"11", "12/3", "12/4", "13", "14", "15", "16", "17", "18", "19", "20"}


def walk(tree, path=""):
    for k, c in enumerate(tree.get("components", [])):
        p = f"{path}/{k}" if path else str(k)
        yield p, c
        yield from walk(c, p)


def check_every_kind(tool, tests, work):
    problems = []
    source = os.path.join(tests, "tools", "fixtures", "every_kind.json")
    blob, again = os.path.join(work, "every_kind.bin"), os.path.join(work, "every_kind_again.bin")
    must(tool, "module", "build", source, blob)
    with open(blob, "rb") as f:
        data = f.read()
    # The blob: byte count, version, type id, then the top module's record: view zoom and scroll,
    # label, position ... and at its end width, height, flags, panel mode, the two chain flags,
    # flags 2 and the after-load flag.
    r = Reader(data)
    count, version, type_id = r.take("IHH")
    head = (r.take("f"), r.take("ff"), r.string(), r.take("HH"))
    if (count, version, type_id) != (len(data) - 6, 175, 1):
        problems.append(f"blob header {(count, version, type_id)}")
    if head != (2.0, (10.5, -20.0), "every kind", (3, 4)):
        problems.append(f"top module head {head}")
    width, height, flags, panel, front, props, flags2, after = struct.unpack_from("<iiBBBBBB", data, len(data) - 14)
    if (width, flags & 1, panel, front, props, flags2) != (12, 0, 0, 0, 0, 0):
        problems.append(f"top module tail {(width, height, flags, panel, front, props, flags2, after)}")

    dump = must(tool, "module", "dump", blob)
    tree = json.loads(dump)
    seen = set()
    for path, c in walk(tree):
        if c["type"] == 1:
            continue
        seen.add(path)
        if path in NO_DATA:
            if "data" in c:
                problems.append(f"{path} ({c['class']}): data {c['data']} where the kind keeps none")
            continue
        record = Reader(bytes.fromhex(c.get("data", "")))
        fields = DECODERS[c["type"]](record)
        if fields != EXPECTED.get(path) or not record.done():
            problems.append(f"{path} ({c['class']}): record {fields}, expected {EXPECTED.get(path)}")
        if "text" in fields and c.get("code") != fields["text"]:
            problems.append(f"{path}: code {c.get('code')!r} is not the text of its record")
    if seen != set(EXPECTED) | NO_DATA:
        problems.append(f"components {sorted(seen)}")
    kinds = {c["type"] for _, c in walk(tree)}
    if len(kinds) < 20:
        problems.append(f"only {len(kinds)} kinds: {sorted(kinds)}")

    inner = tree["components"][12]
    got = {k: inner.get(k) for k in ("width", "zoom", "scroll", "syncId", "propertiesPinned", "excludedFromExport")}
    if got != {"width": 9, "zoom": 1.5, "scroll": [3.5, -2], "syncId": 5, "propertiesPinned": True,
               "excludedFromExport": True}:
        problems.append(f"inner module {got}")
    links = tree["links"]
    if links[0].get("points") != [[5, 2], [5, 3]] or not links[1].get("straight") or \
            not links[4].get("blocksTriggers") or links[6].get("order") != [1, 0] or links[7].get("order") != [0, 1]:
        problems.append(f"links {links}")
    # The pins follow the records: the top module's connectors are its inputs' and outputs' types.
    if [p["type"] for p in tree["inputs"]] != [2, 3, 6] or [p["type"] for p in tree["outputs"]] != [2, 4, 6]:
        problems.append(f"pins {tree['inputs']} {tree['outputs']}")

    dumped = os.path.join(work, "every_kind_dump.json")
    with open(dumped, "w") as f:
        f.write(dump)
    must(tool, "module", "build", dumped, again)
    if must(tool, "module", "dump", again) != dump:
        problems.append("the dump built again dumps differently")
    with open(again, "rb") as f:
        if f.read() != data:
            problems.append("the dump built again gives another blob")
    return problems


def round_trip(tool, path, work):
    """None when the file is no module blob, else the problems of its round trip."""
    first = run(tool, "module", "dump", path)
    if first.returncode != 0:
        return None
    stem = os.path.join(work, path.replace(os.sep, "_"))
    with open(stem + ".json", "w") as f:
        f.write(first.stdout)
    built = run(tool, "module", "build", stem + ".json", stem + ".bin")
    if built.returncode != 0:
        return [f"build failed: {built.stdout}{built.stderr}"]
    second = run(tool, "module", "dump", stem + ".bin")
    if second.stdout == first.stdout:
        return []
    # A file that loading itself changes (an old one whose wireless outputs stored no partner: the
    # search after the load finds them) comes back as the program writes it again after a load.
    resaved = run(tool, "module", "resave", path, stem + ".resaved.bin")
    if resaved.returncode == 0 and run(tool, "module", "dump", stem + ".resaved.bin").stdout == second.stdout:
        return []
    return ["the dumps differ"]


def check_fixtures(tool, tests, work):
    paths = sorted(glob.glob(os.path.join(tests, "*", "fixtures", "*.bin")))
    results = [round_trip(tool, p, work) for p in paths]  # one after another, in the check's one process
    problems, names = [], []
    for path, result in zip(paths, results):
        if result is None:
            continue
        name = os.path.relpath(path, tests)
        names.append(name)
        problems += [f"{name}: {p}" for p in result]
    print("round trip: " + " ".join(names))
    return problems


def foreign_code_blob(work):
    """A module blob as another tool writes it, from the record layout with struct: a Mono module
    input into a DSP code component and an assembler code component in a row, into a Mono module
    output; the code records hold their texts and no compiled code."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
    import module_records as m

    v = 175

    def code(type_id, label, x, text):
        record = struct.pack("<ffBB", 6.0, 4.0, 1, 1) + m.string(text) + struct.pack("<iB", 0, 0)
        return struct.pack("<h", type_id) + m.common(v, x, 2, label) + record

    slots = [m.module_io(v, 138, 6, 1, "", 1, 2, "in"),
             code(154, "dsp", 10, "streamin in; streamout out;\r\nout = in * 0.5;\r\n"),
             code(22, "asm", 20, "streamin a; streamout b; movaps xmm0,a; addps xmm0,a; movaps b,xmm0;"),
             m.module_io(v, 139, 6, 1, "", 30, 2, "out")]
    links = [m.link(v, 0, 0, 1, 0), m.link(v, 1, 1, 2, 0), m.link(v, 2, 1, 3, 0)]
    path = os.path.join(work, "foreign_code.bin")
    with open(path, "wb") as f:
        f.write(m.blob(v, "foreign", slots, links))
    return path


def check_foreign_code(tool, tests, work):
    """Both code components compile their texts as the editor reads the module: their stream
    pins take the Mono type of the module's ends (an input, the text output, a stream output);
    the dump builds back to the same dump."""
    path = foreign_code_blob(work)
    dump = json.loads(must(tool, "module", "dump", path))
    problems = []
    for c, name_in, name_out in zip(dump["components"][1:3], ("in", "a"), ("out", "b")):
        pins = ([(p["type"], p["name"]) for p in c["inputs"]], [(p["type"], p["name"]) for p in c["outputs"]])
        if pins != ([(6, name_in)], [(1, ""), (6, name_out)]):
            problems.append(f"{c['label']}: pins {pins}")
    problems += round_trip(tool, path, work) or []
    return problems


CHECKS = {"every-kind": check_every_kind, "fixtures": check_fixtures, "foreign-code": check_foreign_code}


def main():
    tool, tests, work, checks = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    failed = False
    for name in checks:
        problems = CHECKS[name](tool, tests, work)
        failed = failed or bool(problems)
        print(("ok " if not problems else "FAIL ") + name)
        for p in problems:
            print("  " + p)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
