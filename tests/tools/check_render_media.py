#!/usr/bin/env python3
"""`wirebench render` with the media files of other programs: a format 1 MIDI file written by
python's mido with tempo changes on its own track (each event must reach the module at the frame
of the seconds mido computes for it), and input audio written by sox as AIFF and as MP3 (the
rendered length and rate follow the file). Prints "ok CASE" per case and exits 1 on a difference.

    check_render_media.py TOOL FIXTURES WORK_DIR CASE...
"""
import os
import sys

import mido

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_render import render  # noqa: E402
from wav_files import read_wav  # noqa: E402
import wbrun  # noqa: E402  (sox)

RATE = 48000


def case_tempo(tool, fixtures, work):
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=250000, time=0))
    conductor.append(mido.MetaMessage("set_tempo", tempo=1000000, time=192))
    conductor.append(mido.MetaMessage("text", text="t" * 200, time=10))
    f.tracks.append(conductor)
    notes = mido.MidiTrack()
    for k in range(8):
        notes.append(mido.Message("note_on", channel=1, note=60 + k, velocity=100, time=0 if k == 0 else 50))
        notes.append(mido.Message("note_off", channel=1, note=60 + k, velocity=0, time=25))
    f.tracks.append(notes)
    path = os.path.join(work, "tempo.mid")
    f.save(path)
    expected, seconds = [], 0.0
    for msg in mido.MidiFile(path):  # mido gives each event's delta in seconds, tempo applied
        seconds += msg.time
        if not msg.is_meta and int(seconds * RATE + 0.5) < 4 * RATE:
            expected.append("midi out at frame %d: %s" % (int(seconds * RATE + 0.5), msg.hex().upper()))
    printed = []
    render(tool, os.path.join(fixtures, "midi_through.bin"), os.path.join(work, "tempo.wav"), "--rate", str(RATE),
           "--frames", str(4 * RATE), "--midi", path, printed=printed)
    got = [line for line in printed if line.startswith("midi out")]
    if got != expected:
        raise AssertionError("tempo: printed %r, expected %r" % (got, expected))


def case_sox_input(tool, fixtures, work):
    for name, args in (("in.aiff", []), ("in.mp3", ["-C", "128"])):
        path = os.path.join(work, name)
        wbrun.sox(tool, ["-n", "-r", "44100", "-c", "1"] + args + [path, "synth", "0.25", "sine", "300"], check=True)
        out = os.path.join(work, name + ".wav")
        printed = []
        render(tool, os.path.join(fixtures, "passthrough.bin"), out, "--in", path, printed=printed)
        samples, rate, tag, bits = read_wav(out)
        if rate != 44100 or (tag, bits) != (3, 32):
            raise AssertionError("%s: rate %d, format %d/%d" % (name, rate, tag, bits))
        if name == "in.aiff" and len(samples) != 11025:
            raise AssertionError("%s: %d frames" % (name, len(samples)))
        if name == "in.mp3" and abs(len(samples) - 11025) > 2304:
            raise AssertionError("%s: %d frames" % (name, len(samples)))


CASES = {"tempo": case_tempo, "sox-input": case_sox_input}

if __name__ == "__main__":
    tool, fixtures, work, cases = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    failed = False
    for case in cases:
        try:
            CASES[case](tool, fixtures, work)
            print("ok " + case)
        except AssertionError as e:
            failed = True
            print("FAIL %s" % e)
    sys.exit(1 if failed else 0)
