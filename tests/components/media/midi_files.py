#!/usr/bin/env python3
"""Standard MIDI files written and read by python's mido, the oracle of MidiFileTest.cpp.

    midi_files.py write DIR    # writes the fixture files below into DIR
    midi_files.py dump FILE    # prints what mido reads from FILE
    midi_files.py notes FILE   # prints the notes that sound when mido's events play in file order

A dump has one line per track, "track I NAME", followed by that track's events as "TICK HEX"
(absolute ticks; the event's bytes with the length of a system-exclusive event left out and that
of a meta event as one byte, as a MIDI buffer holds them), sorted by tick and then bytes.
"""
import struct
import sys

import mido


def write(folder):
    # Long system-exclusive and meta events need lengths of two bytes; running status between the
    # note events (mido writes it); two named tracks at 96 ticks per beat.
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage("track_name", name="conductor", time=0))
    t.append(mido.MetaMessage("set_tempo", tempo=400000, time=0))
    t.append(mido.MetaMessage("text", text="x" * 300, time=10))
    t.append(mido.Message("sysex", data=list(range(100)) * 2, time=5))
    t.append(mido.Message("sysex", data=[1, 2, 3], time=0))
    f.tracks.append(t)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage("track_name", name="keys", time=0))
    t.append(mido.Message("program_change", channel=2, program=7, time=0))
    for i in range(20):
        t.append(mido.Message("note_on", channel=2, note=60 + i, velocity=90, time=7))
        t.append(mido.Message("note_on", channel=2, note=60 + i, velocity=0, time=30000 if i == 3 else 11))
    t.append(mido.Message("pitchwheel", channel=2, pitch=-5000, time=3))
    t.append(mido.Message("control_change", channel=2, control=7, value=100, time=200000))
    f.tracks.append(t)
    f.save(folder + "/long_events.mid")
    # Format 0, one track.
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    t.append(mido.Message("note_on", note=64, velocity=100, time=0))
    t.append(mido.Message("note_off", note=64, velocity=0, time=480))
    t.append(mido.Message("aftertouch", value=20, time=1))
    f.tracks.append(t)
    f.save(folder + "/format0.mid")
    # The same bytes in a RIFF "RMID" wrapper.
    with open(folder + "/format0.mid", "rb") as src:
        data = src.read()
    with open(folder + "/wrapped.rmi", "wb") as out:
        out.write(struct.pack("<4sI8sI", b"RIFF", 12 + len(data), b"RMIDdata", len(data)) + data)
    # Nine notes of one key struck one after the other: each note-off shares its tick with the
    # next note-on (a note-off message on one track, a note-on of velocity 0 on the other), and a
    # note of another key held across them.
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    for off in ("note_off", "note_on"):
        t = mido.MidiTrack()
        t.append(mido.Message("note_on", note=67, velocity=80, time=0))
        for i in range(9):
            t.append(mido.Message("note_on", note=60, velocity=100, time=0))
            t.append(mido.Message(off, note=60, velocity=0, time=48))
        t.append(mido.Message("note_off", note=67, velocity=0, time=0))
        f.tracks.append(t)
    f.save(folder + "/restruck.mid")
    with open(folder + "/restruck.mid", "rb") as src:
        data = src.read()
    # The same file with junk after its last declared track: 0x1A padding, and a chunk whose size
    # runs past the end.
    with open(folder + "/padded.mid", "wb") as out:
        out.write(data + b"\x1a" * 37)
    with open(folder + "/overrun.mid", "wb") as out:
        out.write(data + b"MTrk" + struct.pack(">I", 1000) + b"\x00\x90\x3c")


def as_buffer_bytes(msg):
    if msg.is_meta:
        raw = msg.bytes()
        # FF type, then the variable-length length, then the data.
        i = 2
        while raw[i] & 0x80:
            i += 1
        data = raw[i + 1:]
        return bytes([0xFF, raw[1], min(len(data), 255)]) + bytes(data)
    return bytes(msg.bytes())


def dump(path):
    f = mido.MidiFile(path)
    lines = []
    for i, track in enumerate(f.tracks):
        lines.append("track %d %s" % (i, track.name))
        events = []
        tick = 0
        for msg in track:
            tick += msg.time
            events.append((tick, as_buffer_bytes(msg).hex().upper()))
        for tick, text in sorted(events):
            lines.append("%d %s" % (tick, text))
    print("\n".join(lines))


def notes(path):
    # Each track's events in the order the file holds them: a note-on starts its key's note, a
    # note-off (or a note-on of velocity 0) ends the key's sounding note.
    f = mido.MidiFile(path)
    lines = []
    for i, track in enumerate(f.tracks):
        tick, sounding = 0, {}
        for msg in track:
            tick += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                sounding.setdefault((msg.channel, msg.note), tick)
            elif msg.type in ("note_on", "note_off") and (msg.channel, msg.note) in sounding:
                lines.append("%d %d %d %d" % (i, sounding.pop((msg.channel, msg.note)), tick, msg.note))
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "notes":
        notes(sys.argv[2])
    else:
        dump(sys.argv[2])
