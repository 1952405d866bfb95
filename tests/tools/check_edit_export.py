#!/usr/bin/env python3
""""Create Standalone" on the action bar of `wirebench edit --headless`: one `module build` of a
schematic holding a module "Tone" (with a module input "a"), one `edit` run whose steps click the
button and answer the program dialog that opens over the view, one `module dump` of what it saved.

    check_edit_export.py TOOL WORK_DIR

The steps type the name "Tone", click the 32-bit box off, the 64-bit box on and its launch box off,
Tab twice to the 64-bit folder, type the folder and press Return. The folder must then hold "Tone (64)": the
program template of the build byte for byte, then the archive (read by tests/plugin/product_tool.py)
whose schematic is the module "Tone" with its input "a", not the schematic around it. The command
is no edit: the schematic saved is the one loaded, with no undo step. Prints "ok export" or what
differs, and exits 1 when anything differs.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "plugin"))
import product_tool  # noqa: E402
import wbrun  # noqa: E402

ALL_IN = 138
STANDALONE = 12  # the action-bar kind of "Create Standalone"


def main():
    tool, work = sys.argv[1], sys.argv[2]
    # The settings and the documents of the run stay in the work folder.
    os.environ["HOME"] = os.path.join(work, "home")
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    os.makedirs(os.environ["HOME"], exist_ok=True)
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    source = os.path.join(work, "outer.json")
    built = os.path.join(work, "outer.bin")
    tone = {"type": 1, "label": "Tone", "x": 4, "y": 4, "components": [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}]}
    if not wbrun.build_or_print(tool, source, built, {"type": 1, "label": "outer", "components": [tone]}):
        return 1
    # The button's place under the selected module: the first edit run prints it and ends at once.
    saved = os.path.join(work, "saved.bin")
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--save", saved], capture_output=True,
                       text=True)
    bar = [line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("actionbar:")]
    buttons = dict(b.split(":") for b in bar[0]) if bar else {}
    if probe.returncode != 0 or str(STANDALONE) not in buttons:
        print("no Create Standalone button: " + probe.stdout + probe.stderr)
        return 1
    # The dialog opens beside the view, kept on the desktop: at its top-left corner, over the view.
    steps = ["click:" + buttons[str(STANDALONE)], "type:Tone", "click:20,96", "click:20,128", "click:235,180",
             "key:Tab", "key:Tab", "type:" + out, "key:Return", "wait:100"]
    args = [tool, "edit", built, "--headless", "--select", "0"]
    for step in steps:
        args += ["--step", step]
    r = wbrun.call(args + ["--save", saved], capture_output=True, text=True)
    problems = []
    if r.returncode != 0 or "saved: %s (0 undo steps)" % saved not in r.stdout:
        problems.append("edit: " + r.stdout + r.stderr)
    program = os.path.join(out, "Tone (64)")
    if not os.path.exists(program):
        problems.append("no program written: %s" % sorted(os.listdir(out)))
    else:
        template = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(tool))), "x64", "wbprogram")
        image = open(template, "rb").read()
        if open(program, "rb").read()[:len(image)] != image:
            problems.append("the program does not start with the template")
        found = product_tool.inspect(program)
        if found.get("image_length") != len(image):
            problems.append("the archive starts at %s, not after the template's %d bytes" %
                            (found.get("image_length"), len(image)))
        text = found.get("schematic_text", "")
        # A label is stored as its length byte and its characters.
        if not text.startswith("\x04Tone") or "\x01a" not in text or "outer" in text:
            problems.append("the program's schematic is not the module: %r" % text[:40])
    if os.path.exists(saved):
        d = wbrun.call([tool, "module", "dump", saved], capture_output=True, text=True)
        dumped = json.loads(d.stdout)["components"] if d.returncode == 0 else []
        if [c.get("label") for c in dumped] != ["Tone"]:
            problems.append("the saved schematic changed: %s" % d.stdout[:200])
    return wbrun.report(problems, "export")


if __name__ == "__main__":
    sys.exit(main())
