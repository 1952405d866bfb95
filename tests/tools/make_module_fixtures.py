#!/usr/bin/env python3
"""Writes the module blob of the `wirebench module` tests (fixtures/small_module.bin) from the
record layout, independently of the archive code under test. Run it from anywhere:

    python3 tests/tools/make_module_fixtures.py

The blob: a root module "root" at version 175 holding a module input "in" (Float, fixed), a
sub-module "inner" (a module input and a module output linked inside it) and a module output
"out"; links in -> inner and inner -> out.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
import module_records as m  # noqa: E402

V = 175


def small_module():
    inner = m.module_slot(V, "inner", [
        m.module_io(V, 138, 20, 0, "", 2, 2, "a"),
        m.module_io(V, 139, 20, 0, "", 20, 2, "b"),
    ], [m.link(V, 0, 0, 1, 0)], x=10, y=4, height=4)
    slots = [
        m.module_io(V, 138, 2, 1, "the value", 1, 2, "in"),
        inner,
        m.module_io(V, 139, 2, 1, "", 30, 2, "out"),
    ]
    links = [m.link(V, 0, 0, 1, 0), m.link(V, 1, 0, 2, 0)]
    return m.blob(V, "root", slots, links, height=4)


def main():
    os.makedirs(os.path.join(HERE, "fixtures"), exist_ok=True)
    with open(os.path.join(HERE, "fixtures", "small_module.bin"), "wb") as f:
        f.write(small_module())


if __name__ == "__main__":
    main()
