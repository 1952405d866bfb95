#!/usr/bin/env python3
"""Prints the MIDI message table that MidiMessageTest.cpp reads: messages built with python's
mido (its own encoder gives the bytes), and what a readout shows for each, worked out from mido's
decoded fields. One tab-separated line per message:

    hex bytes   length   packed short-message word (or -)   channel   data1   data2   text   meta text

    make_midi_messages.py > fixtures/midi_messages.tsv     # writes the table
    make_midi_messages.py --check fixtures/midi_messages.tsv  # exit 1 when it differs
"""
import struct
import sys

import mido

NAMES = "C-C#D-D#E-F-F#G-G#A-A#B-"


def note_name(note):
    return NAMES[2 * (note % 12):2 * (note % 12) + 2] + str(note // 12)


def readout(msg):
    if msg.is_meta:
        return "SysReset"
    t = msg.type
    if t in ("note_on", "note_off", "polytouch"):
        word = {"note_on": "NoteOn", "note_off": "NoteOff", "polytouch": "ATouch"}[t]
        last = "Prs" if t == "polytouch" else "Vel"
        value = msg.value if t == "polytouch" else msg.velocity
        return f"{word}({note_name(msg.note)}) Ch={msg.channel + 1},Note={msg.note},{last}={value}"
    if t == "control_change":
        return f"CC Ch={msg.channel + 1}, Ctrl={msg.control},Val={msg.value}"
    if t == "program_change":
        return f"ProgChg Ch={msg.channel + 1},Prg={msg.program}"
    if t == "aftertouch":
        return f"CPress Ch={msg.channel + 1},Prs={msg.value}"
    if t == "pitchwheel":
        return f"PBend Ch={msg.channel + 1},Bend={msg.pitch + 8192}"
    return {"sysex": "SysEx", "quarter_frame": "TimeCode", "songpos": "SongPos", "song_select": "SongSel",
            "tune_request": "TuneReq", "clock": "Clock", "start": "Start", "continue": "Continue",
            "stop": "Stop", "active_sensing": "ASense", "reset": "SysReset"}[t]


def fields(msg):
    """Channel (0-based) and the two data bytes as a readout reads them: channel messages only."""
    if msg.is_meta or not hasattr(msg, "channel"):
        return 0, 0, 0
    data = msg.bytes()[1:] + [0, 0]
    return msg.channel, data[0], data[1]


def messages():
    M = mido.Message
    yield M("note_on", channel=12, note=64, velocity=100)
    yield M("note_on", channel=0, note=61, velocity=0)
    yield M("note_off", channel=15, note=0, velocity=127)
    yield M("note_off", channel=3, note=127, velocity=64)
    yield M("polytouch", channel=5, note=70, value=33)
    yield M("control_change", channel=0, control=120, value=0)
    yield M("control_change", channel=9, control=7, value=127)
    yield M("program_change", channel=3, program=5)
    yield M("aftertouch", channel=1, value=90)
    yield M("pitchwheel", channel=0, pitch=0)
    yield M("pitchwheel", channel=7, pitch=-8192)
    yield M("pitchwheel", channel=15, pitch=8191)
    yield M("sysex", data=[0x43, 0x12])
    yield M("sysex", data=[])
    yield M("sysex", data=list(range(0x7F)))
    yield M("quarter_frame", frame_type=3, frame_value=9)
    yield M("songpos", pos=1000)
    yield M("song_select", song=17)
    yield M("tune_request")
    yield M("clock")
    yield M("start")
    yield M("continue")
    yield M("stop")
    yield M("active_sensing")
    yield M("reset")
    yield mido.MetaMessage("text", text="AB")
    yield mido.MetaMessage("end_of_track")


def table():
    lines = []
    for msg in messages():
        data = bytes(msg.bytes())
        packed = str(struct.unpack("<I", (data + bytes(4))[:4])[0]) if len(data) <= 3 else "-"
        channel, d1, d2 = fields(msg)
        meta = data[3:].decode("latin-1") if msg.is_meta else ""
        lines.append("\t".join([data.hex().upper(), str(len(data)), packed, str(channel), str(d1), str(d2),
                                readout(msg), meta]))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="latin-1") as f:
            if f.read() != text:
                print(f"{sys.argv[2]} differs from what mido builds now; rerun {sys.argv[0]}", file=sys.stderr)
                sys.exit(1)
    else:
        sys.stdout.write(text)
