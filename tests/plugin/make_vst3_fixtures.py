#!/usr/bin/env python3
"""Writes the module blobs of the VST 3 plug-in tests (fixtures/vst3_*.bin) from the record
layout, independently of the archive code under test. Run it from anywhere:

    python3 tests/plugin/make_vst3_fixtures.py

- vst3_pass_through.bin: a module "Pass" with a Mono module input "Left" linked to a Mono module
  output (empty label), the shape of a pass-through effect.
- vst3_stereo_midi.bin: two Mono inputs (the first with an empty label, the second "Side"), a
  Stream output "Main", a Midi input and a Midi output "Notes", a Float input, none linked; their
  types are fixed (flag 1), so that they keep them without links.
- vst3_unknown_type.bin: a module holding a component of type id 31999, which no catalogue holds
  (a wrong type id): the plug-in cannot load it.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
import module_records as m  # noqa: E402

V = 175
MIDI, FLOAT, MONO, STREAM = 4, 2, 6, 39


def pass_through():
    slots = [
        m.module_io(V, 138, MONO, 0, "", 1, 2, "Left"),
        m.module_io(V, 139, MONO, 0, "", 20, 2, ""),
    ]
    return m.blob(V, "Pass", slots, [m.link(V, 0, 0, 1, 0)], height=4)


def stereo_midi():
    slots = [
        m.module_io(V, 138, MONO, 1, "", 1, 2, ""),
        m.module_io(V, 138, MONO, 1, "", 1, 4, "Side"),
        m.module_io(V, 138, MIDI, 1, "", 1, 6, ""),
        m.module_io(V, 138, FLOAT, 1, "", 1, 8, "Gain"),
        m.module_io(V, 139, STREAM, 1, "", 20, 2, "Main"),
        m.module_io(V, 139, MIDI, 1, "", 20, 4, "Notes"),
    ]
    return m.blob(V, "Stereo", slots, [], height=10)


def unknown_type():
    stranger = struct.pack("<h", 31999) + m.common(V, 3, 3, "stranger")
    return m.blob(V, "Broken", [stranger], [], height=4)


def main():
    out = os.path.join(HERE, "fixtures")
    os.makedirs(out, exist_ok=True)
    for name, data in (("vst3_pass_through.bin", pass_through()), ("vst3_stereo_midi.bin", stereo_midi()),
                       ("vst3_unknown_type.bin", unknown_type())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
