#!/usr/bin/env python3
"""The in-place rename edit in `wirebench edit --headless`, driven by keys: one `module build` of
two module input components, one `edit` run, one `module dump` of what it saved.

    check_edit_rename_keys.py TOOL WORK_DIR

A click on the first component's label opens the edit with the label selected; then
  type:first second   replaces it                      -> "first second"
  Ctrl+Backspace      deletes the last word and the blank before it -> "first"
  Shift+Home          selects back to the start
  Ctrl+C              copies "first"
  Tab                 renames the first component "first" and opens the edit on the second
  Ctrl+V              replaces its selected label by "first"
  Return              renames the second component "first".
The dump must show both labels "first". Prints "ok rename keys" or what differs, and exits 1
when anything differs.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

ALL_IN = 138


def main():
    tool, work = sys.argv[1], sys.argv[2]
    source = os.path.join(work, "two.json")
    components = [{"type": ALL_IN, "label": "a", "x": 4, "y": 4}, {"type": ALL_IN, "label": "b", "x": 4, "y": 12}]
    built = os.path.join(work, "two.bin")
    if not wbrun.build_or_print(tool, source, built, {"type": 1, "label": "two", "components": components}):
        return 1
    saved = os.path.join(work, "renamed.bin")
    probe = wbrun.call([tool, "edit", built, "--headless", "--select", "0", "--save", saved], capture_output=True,
                       text=True)
    rects = [line.split()[1:] for line in probe.stdout.splitlines() if line.startswith("selected: ")]
    if probe.returncode != 0 or not rects:
        print("edit: " + probe.stderr.strip())
        return 1
    x, y = float(rects[0][0]), float(rects[0][1])
    # The label's caption sits over the item's top-left corner.
    label = "%d,%d" % (x + 6, y - 8)
    steps = ["click:" + label, "type:first second", "key:Ctrl+Backspace", "key:Shift+Home", "key:Ctrl+C", "key:Tab",
             "key:Ctrl+V", "key:Return"]
    if wbrun.edit_or_print(tool, built, steps, ["--save", saved]) is None:
        return 1
    components = wbrun.dump_or_print(tool, saved)
    if components is None:
        return 1
    labels = [c.get("label") for c in components]
    if labels != ["first", "first"]:
        print("the labels are %s" % labels)
        return 1
    print("ok rename keys")
    return 0


if __name__ == "__main__":
    sys.exit(main())
