#!/usr/bin/env python3
"""Edits in `wirebench edit --headless` undone and redone from the keyboard, checked on the saved
module blobs: one `module build` of a small chain, one `edit` run that saves the module between
its key steps, and one `wirebench batch` that dumps every saved blob.

    check_edit_undo.py TOOL WORK_DIR

The chain is four Float edit fields, each linked to the next, a second link from the first to the
third, inside one module. Step by step:
  s0  as built;
  s1  after Delete with component 1 selected: one component fewer, and the two links that touched
      it gone, the others still joining the same components (python compares the dumps);
  s2  after Ctrl+Z: the very bytes of s0 (component 1 back at its index with its links, each link
      at its place in the module's link list);
  s3  after Ctrl+Y: the very bytes of s1;
  s4  after Ctrl+Shift+Z with nothing left to redo, then Ctrl+Z twice (the second finds nothing):
      the bytes of s0 again.
Each save: step prints the window's title before it marks the module saved: "*" follows it while
the module differs from its last save (none before the Delete, one after it and after each undo
and redo). Prints "ok undo" or what differs, and exits 1 when anything differs.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

FLOAT_EDIT = 11


def chain():
    components = [{"type": FLOAT_EDIT, "label": "f%d" % k, "x": 4 + 12 * k, "y": 4 + 2 * k} for k in range(4)]
    links = [{"from": [k, 0], "to": [k + 1, 0]} for k in range(3)] + [{"from": [0, 0], "to": [2, 0]}]
    return {"type": 1, "label": "chain", "components": components, "links": links}


def dump(tool, path, problems):
    r = wbrun.call([tool, "module", "dump", path], capture_output=True, text=True)
    if r.returncode != 0:
        problems.append("dump %s: %s" % (path, r.stderr.strip()))
        return None
    return json.loads(r.stdout)


def link_ends(module):
    """Each link as (source label, target label), in the module's link order."""
    labels = [c.get("label") for c in module["components"]]
    return [(labels[l["from"][0]], labels[l["to"][0]]) for l in module["links"]]


def main():
    tool, work = sys.argv[1], sys.argv[2]
    problems = []
    source = os.path.join(work, "chain.json")
    built = os.path.join(work, "s0_built.bin")
    if not wbrun.build_or_print(tool, source, built, chain()):
        return 1
    saves = [os.path.join(work, "s%d.bin" % k) for k in range(5)]
    steps = ["save:" + saves[0], "key:Delete", "save:" + saves[1], "key:Ctrl+Z", "save:" + saves[2], "key:Ctrl+Y",
             "save:" + saves[3], "key:Ctrl+Shift+Z", "key:Ctrl+Z", "key:Ctrl+Z", "key:Ctrl+Z"]
    args = [tool, "edit", built, "--headless", "--select", "1"]
    for step in steps:
        args += ["--step", step]
    args += ["--save", saves[4]]
    r = wbrun.call(args, capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + r.stderr.strip())
        return 1
    titles = [line.split("title ", 1)[1] for line in r.stdout.splitlines() if line.startswith("saved: ") and "title" in line]
    marked = [t.endswith(' *"') for t in titles]
    if marked != [False, True, True, True]:
        problems.append("the titles at the saves were %s" % titles)
    blobs = []
    for path in saves:
        with open(path, "rb") as f:
            blobs.append(f.read())
    if blobs[0] == blobs[1]:
        problems.append("Delete changed nothing")
    if blobs[2] != blobs[0]:
        problems.append("Ctrl+Z did not give back the saved bytes")
    if blobs[3] != blobs[1]:
        problems.append("Ctrl+Y did not give the bytes of the delete")
    if blobs[4] != blobs[0]:
        problems.append("the last undo did not give back the saved bytes")
    before, after = dump(tool, saves[0], problems), dump(tool, saves[1], problems)
    if before and after:
        labels = [c.get("label") for c in after["components"]]
        if labels != ["f0", "f2", "f3"]:
            problems.append("after Delete the components are %s" % labels)
        expected = [e for e in link_ends(before) if "f1" not in e]
        if link_ends(after) != expected:
            problems.append("after Delete the links join %s, not %s" % (link_ends(after), expected))
    return wbrun.report(problems, "undo")


if __name__ == "__main__":
    sys.exit(main())
