#!/usr/bin/env python3
"""A module JSON whose components may name a module file of the build's toolbox: each component
{"toolbox": "Controls/Knob.hom", "x": X, "y": Y} becomes that file's module (its record dumped to
JSON by `wirebench module dump`) placed at X, Y, as the editor places a module dragged from the
toolbox. The fixtures then hold what this build ships rather than a copy of it.

    toolbox_modules.py BUILD IN.json OUT.json
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from module_files import read_module_file  # noqa: E402


def resolve(build, node, work):
    for i, c in enumerate(node.get("components", [])):
        if "toolbox" not in c:
            resolve(build, c, work)
            continue
        _, blob = read_module_file(os.path.join(build, "Modules", c["toolbox"]))
        path = os.path.join(work, "toolbox%d.bin" % i)
        with open(path, "wb") as f:
            f.write(blob)
        tree = json.loads(subprocess.run([os.path.join(build, "bin", "wirebench"), "module", "dump", path],
                                         check=True, capture_output=True, text=True).stdout)
        tree.update({k: v for k, v in c.items() if k != "toolbox"})
        node["components"][i] = tree
    return node


def main(build, src, out):
    with open(src, encoding="utf-8") as f:
        tree = json.load(f)
    with tempfile.TemporaryDirectory() as work:
        resolve(build, tree, work)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(tree, f)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
