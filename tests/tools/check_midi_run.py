#!/usr/bin/env python3
"""Runs the MIDI message components with `wirebench run` and compares every printed line with
what python's mido makes of the same messages: the messages a step sends are built by mido, the
messages and values expected back are worked out from mido's own fields and encoder. Prints
"ok CASE" per case, or the differences, and exits 1 when any case differs.

    check_midi_run.py TOOL WORK_DIR CASE...

Cases: split (a message taken apart), event (a message built from its fields), note (held notes
with last-note priority), filters (channel and status filters), sysex (text to sysex and back).
"""
import os
import sys

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402
from wbrun import check, io, module  # noqa: E402


def hexof(msg):
    return msg.hex().upper()


def send(name, msg):
    return '%s="%s"' % (name, hexof(msg))


def wired(kind, inputs, outputs):
    """A module: inputs (label, type) into the component's inputs in order, its outputs in order to
    module outputs (label, type)."""
    comps = [io(n, t, 1, 2 + 2 * k, "in") for k, (n, t) in enumerate(inputs)]
    comps.append({"type": kind, "label": "kind", "x": 12, "y": 2})
    comps += [io(n, t, 30, 2 + 2 * k, "out") for k, (n, t) in enumerate(outputs)]
    at = len(inputs)
    links = [((k, 0), (at, k)) for k in range(len(inputs))]
    links += [((at, k), (at + 1 + k, 0)) for k in range(len(outputs))]
    return module("midi", comps, links)


def split_fields(msg):
    raw = msg.bytes()
    if msg.type in ("sysex",) or msg.is_meta:
        return None
    if raw[0] >= 0xF0:
        return raw[0], 0, 0, 0
    data = raw[1:] + [0, 0]
    return raw[0] & 0xF0, msg.channel + 1, data[0], data[1]


def case_split(tool, work):
    outs = ["status", "channel", "d1", "d2", "t"]
    schematic = wired(235, [("m", "Midi")], [(n, "Trigger" if n == "t" else "Int") for n in outs])
    state = {"status": 0, "channel": 0, "d1": 0, "d2": 0, "t": {"trigger": 0}}
    steps, expected = [], [dict(state)]
    for msg in [mido.Message("note_on", channel=3, note=60, velocity=100),
                mido.Message("control_change", channel=15, control=7, value=127),
                mido.Message("pitchwheel", channel=0, pitch=-8192),
                mido.Message("program_change", channel=9, program=5),
                mido.Message("aftertouch", channel=2, value=64),
                mido.Message("clock"),
                mido.Message("sysex", data=[1, 2, 3]),
                mido.Message("songpos", pos=300)]:
        steps.append(send("m", msg))
        fields = split_fields(msg)
        state["t"] = {"trigger": 0}
        if fields:
            state.update(status=fields[0], channel=fields[1], d1=fields[2], d2=fields[3], t={"trigger": 1})
        expected.append(dict(state))
    return check("split", tool, work, schematic, outs, steps, expected)


def case_event(tool, work):
    schematic = wired(199, [("s", "Int"), ("c", "Int"), ("d1", "Int"), ("d2", "Int"), ("go", "Trigger")],
                      [("m", "Midi")])
    steps, expected = [], [{"m": []}]
    # (status given, channel given, data 1, data 2) and mido's message for them.
    for status, channel, d1, d2, msg in [
        (0x9F, 3, 60, 100, mido.Message("note_on", channel=2, note=60, velocity=100)),
        (0x80, 16, 61, 0, mido.Message("note_off", channel=15, note=61, velocity=0)),
        (0xB0, 0, 7, 90, mido.Message("control_change", channel=0, control=7, value=90)),
        (0xC5, 18, 300, 0, mido.Message("program_change", channel=1, program=300 & 0x7F)),
        (0xE0, 2, 0, 64, mido.Message("pitchwheel", channel=1, pitch=0)),
        (0xF8, 9, 0, 0, mido.Message("clock")),
    ]:
        steps += ["s=%d" % status, "c=%d" % channel, "d1=%d" % d1, "d2=%d" % d2, "go!"]
        expected += [{"m": []}] * 4 + [{"m": [hexof(msg)]}]
    return check("event", tool, work, schematic, ["m"], steps, expected)


def case_note(tool, work):
    schematic = wired(239, [("m", "Midi")], [("note", "Int"), ("held", "Int")])
    steps, expected, held, current = [], [{"note": 0, "held": 0}], [], 0
    for kind, note in [("note_on", 60), ("note_on", 64), ("note_on", 67), ("note_off", 67), ("note_on", 64),
                       ("note_off", 64), ("note_off", 50), ("note_off", 60)]:
        msg = mido.Message(kind, channel=4, note=note, velocity=90 if kind == "note_on" else 0)
        steps.append(send("m", msg))
        if msg.type == "note_on" and note not in held:
            held.append(note)
            current = note
        elif msg.type == "note_off" and note in held:
            held.remove(note)
            current = held[-1] if held else current
        expected.append({"note": current, "held": len(held)})
    return check("note", tool, work, schematic, ["note", "held"], steps, expected)


def case_filters(tool, work):
    comps = [io("m", "Midi", 1, 2, "in"), io("ch", "Int", 1, 4, "in"), io("st", "Int", 1, 6, "in"),
             {"type": 367, "label": "channel", "x": 12, "y": 2}, {"type": 691, "label": "status", "x": 12, "y": 8},
             io("chyes", "Midi", 30, 2, "out"), io("chno", "Midi", 30, 4, "out"),
             io("styes", "Midi", 30, 6, "out"), io("stno", "Midi", 30, 8, "out")]
    links = [((0, 0), (3, 0)), ((1, 0), (3, 1)), ((0, 0), (4, 0)), ((2, 0), (4, 1)),
             ((3, 0), (5, 0)), ((3, 1), (6, 0)), ((4, 0), (7, 0)), ((4, 1), (8, 0))]
    outs = ["chyes", "chno", "styes", "stno"]
    empty = {n: [] for n in outs}
    steps, expected = ["ch=10", "st=%d" % 0xB3], [dict(empty), dict(empty), dict(empty)]
    for msg in [mido.Message("note_on", channel=9, note=36, velocity=1),
                mido.Message("control_change", channel=9, control=1, value=2),
                mido.Message("control_change", channel=0, control=1, value=2),
                mido.Message("start")]:
        steps.append(send("m", msg))
        block = {n: [] for n in outs}
        block["chyes" if not msg.is_realtime and msg.channel + 1 == 10 else "chno"] = [hexof(msg)]
        block["styes" if msg.type == "control_change" else "stno"] = [hexof(msg)]
        expected.append(block)
    return check("filters", tool, work, module("filters", comps, links), outs, steps, expected)


def case_sysex(tool, work):
    comps = [io("text", "String", 1, 2, "in"), io("go", "Trigger", 1, 4, "in"),
             {"type": 506, "label": "to", "x": 12, "y": 2}, {"type": 505, "label": "from", "x": 20, "y": 2},
             io("sysex", "Midi", 30, 2, "out"), io("back", "String", 30, 4, "out")]
    links = [((0, 0), (2, 0)), ((1, 0), (2, 1)), ((2, 0), (3, 0)), ((2, 0), (4, 0)), ((3, 0), (5, 0))]
    steps, expected, back = [], [{"sysex": [], "back": ""}], ""
    for text, data in [("7E7F0901", [0x7E, 0x7F, 0x09, 0x01]), ("F04310", [0x43, 0x10]), ("90", None),
                       ("f0437ef7", [0x43, 0x7E])]:
        steps += ['text="%s"' % text, "go!"]
        expected.append({"sysex": [], "back": back})
        if data is None:
            expected.append({"sysex": [], "back": back})
        else:
            msg = mido.Message("sysex", data=data)
            back = "".join("%02X" % b for b in msg.bytes())
            expected.append({"sysex": [hexof(msg)], "back": back})
    return check("sysex", tool, work, module("sysex", comps, links), ["sysex", "back"], steps, expected)


CASES = {"split": case_split, "event": case_event, "note": case_note, "filters": case_filters, "sysex": case_sysex}


if __name__ == "__main__":
    wbrun.main(CASES)
