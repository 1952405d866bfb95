#!/usr/bin/env python3
"""Writes the module blobs of the `wirebench render` tests and of the main job from the record
layout (tests/model/module_records.py, Python's struct), independently of the archive code under
test. Run it from anywhere:

    python3 tests/tools/make_render_fixtures.py

fixtures/passthrough.bin: a module "pass" with two Mono inputs "Left" and "Right", each wired
straight to a Mono output of the same label.

fixtures/two_in_four_out.bin: a module "split" with two Mono inputs (the first unlabelled, the
second "Side") and four Mono outputs: A = input 1, B = input 2, C = input 1 + input 2 (two links
into one output), D = nothing wired (silence).

fixtures/midi_through.bin: a module "thru" with a Stream input "Audio" wired to a Stream output
(unlabelled), and a Midi input "Notes" wired to an unlabelled Midi output: the host links the
Stream pins as Mono channels and the Midi pins to the host MIDI components, so the host's MIDI
comes back out unchanged.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
import module_records as m  # noqa: E402

V = 175
MONO = 6
MIDI = 4
STREAM = 39
MODULE_IN = 138
MODULE_OUT = 139


def wired_through(label, first, second):
    """A module LABEL whose two inputs, FIRST and SECOND as (type, input label, output label), are
    each wired straight to an output of its type."""
    slots = [
        m.module_io(V, MODULE_IN, first[0], 1, "", 2, 2, first[1]),
        m.module_io(V, MODULE_IN, second[0], 1, "", 2, 6, second[1]),
        m.module_io(V, MODULE_OUT, first[0], 1, "", 30, 2, first[2]),
        m.module_io(V, MODULE_OUT, second[0], 1, "", 30, 6, second[2]),
    ]
    links = [m.link(V, 0, 0, 2, 0), m.link(V, 1, 0, 3, 0)]
    return m.blob(V, label, slots, links, height=8)


def passthrough():
    return wired_through("pass", (MONO, "Left", "Left"), (MONO, "Right", "Right"))


def two_in_four_out():
    slots = [
        m.module_io(V, MODULE_IN, MONO, 1, "", 2, 2, ""),
        m.module_io(V, MODULE_IN, MONO, 1, "", 2, 6, "Side"),
        m.module_io(V, MODULE_OUT, MONO, 1, "", 30, 2, "A"),
        m.module_io(V, MODULE_OUT, MONO, 1, "", 30, 6, "B"),
        m.module_io(V, MODULE_OUT, MONO, 1, "", 30, 10, "C"),
        m.module_io(V, MODULE_OUT, MONO, 1, "", 30, 14, "D"),
    ]
    links = [
        m.link(V, 0, 0, 2, 0),
        m.link(V, 1, 0, 3, 0),
        m.link(V, 0, 0, 4, 0, out_order=1),
        m.link(V, 1, 0, 4, 0, out_order=1, in_order=1),
    ]
    return m.blob(V, "split", slots, links, height=16)


def midi_through():
    return wired_through("thru", (STREAM, "Audio", ""), (MIDI, "Notes", ""))


def main():
    os.makedirs(os.path.join(HERE, "fixtures"), exist_ok=True)
    for name, data in (("passthrough.bin", passthrough()), ("two_in_four_out.bin", two_in_four_out()),
                       ("midi_through.bin", midi_through())):
        with open(os.path.join(HERE, "fixtures", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
