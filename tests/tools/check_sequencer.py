#!/usr/bin/env python3
"""The sequencer through `wirebench render`, `run` and `seq`: module files whose track components
and preset parameters hold tracks written here by hand (tests/tools/seq_records.py), played with
the stand-in host transport and checked with numpy, mido and sox against models written from the
sequencer's rules. Prints "ok CASE" per case, or what differs, and exits 1.

    check_sequencer.py TOOL [WORK_DIR] [CASE...]

Cases:
  audio       an audio clip of a 24 kHz medium at 48 kHz (interpolated), with an offset and a cut
              length, from the start, from a host start inside the clip, and with a loop that
              wraps inside a block: every output sample against the model of the clip's window.
  midi        MIDI clips: events leave at the start of the block they fall in, a start inside a
              note sounds it at once (a jump), note-offs are cut at the clip's end.
  automation  a preset parameter's automation clip sets one value per block segment: the value
              of the last point at or before the segment's end inside the clip.
  record      an armed preset parameter records what its input sets while `run` plays (the
              editing environment), `--save` keeps it, `seq list` shows the points, and played
              back disarmed it follows them.
  exports     `seq export`: a WAV of one channel of two (its dialog answered) read with python and
              sox, a Standard MIDI file read with mido (ticks 0 and 192 for a window cut inside a
              note, the tempo), and an automation file's bytes.
  import      `seq import` of a WAV onto an audio track: listed with its frames and rate, and
              rendered at its place.
  shared      a medium shared by clips of two tracks: one medium in `seq list` of the built
              file, its record once in `module dump`, and build then dump gives the same JSON.
  draw        `seq draw` of an audio, a muted MIDI and an armed automation track, read with PIL:
              the picture's size, the colours of the UI style's defaults at the places the
              layout rules give (header, lane, clip title, waveform, checked buttons, the mute
              overlay).
"""
import json
import os
import struct
import subprocess
import sys

import mido
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seq_records as R  # noqa: E402
import wbrun  # noqa: E402
from wav_files import read_wav, write_wav  # noqa: E402

RATE = 48000
SPB = 24000  # samples a beat at 120 beats a minute
f32 = np.float32
SEQ_STREAM, SEQ_MIDI, PRESET_FLOAT = 804, 805, 189
MODULE_IN, MODULE_OUT = 138, 139
MIDI, MONO, FLOAT = 4, 6, 2


def call(tool, args, work):
    r = wbrun.call([tool] + args, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"wirebench {' '.join(args)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


def build(tool, work, name, components, links):
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump(wbrun.module(name, components, links), f)
    blob = os.path.join(work, name + ".bin")
    call(tool, ["module", "build", path, blob], work)
    return blob


def render(tool, work, blob, frames, transport, block=64):
    out = os.path.join(work, "out.wav")
    text = call(tool, ["render", blob, "--out", out, "--frames", str(frames), "--rate", str(RATE),
                       "--block", str(block)] + transport, work)
    return read_wav(out)[0][:, 0], text


# --- audio -------------------------------------------------------------------------------------

def positions(start, frames, block, loop=None):
    """The sequencer's position of every rendered frame: blocks cut at the loop's end, which
    continues at its start."""
    out, p = [], start
    for _ in range(frames):
        if loop and p >= loop[1]:
            p = loop[0]
        out.append(p)
        p += 1
    return np.array(out, dtype=np.int64)


def clip_samples(pos, medium, medium_rate, start, offset, length_samples):
    """The clip's value at each position: frames of the medium from the offset on, within the
    clip's length and the medium's span, resampled by linear interpolation."""
    S = int(np.floor(SPB * start))
    O = int(round(SPB * offset))
    r = medium_rate / RATE
    n = len(medium)
    clip_end = S + int(np.ceil(length_samples))
    span = int(np.ceil(n / r))
    medium_end = S - O + span
    out = np.zeros(len(pos), dtype=f32)
    for i, p in enumerate(pos):
        if not (S <= p < min(clip_end, medium_end)):
            continue
        x = (O + (p - S)) * r
        lo = np.floor(x)
        hi = min(np.ceil(x), n - 1)
        f = f32(x - lo)
        out[i] = (f32(1) - f) * medium[int(lo)] + f * medium[int(hi)]
    return out


def case_audio(tool, work):
    rng = np.random.default_rng(54)
    medium = rng.uniform(-0.9, 0.9, 3000).astype(f32)
    start, offset, length = 0.25, 0.05, 4000.0  # beats, beats, samples (cut before the medium ends)
    record = R.track([R.clip(0, start, length, R.SAMPLES, offset, R.wave([[v] for v in medium], 1, 24000))])
    blob = build(tool, work, "audio", [
        {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2, "data": R.data(record)},
        wbrun.io("Out", "Mono", 40, 4, "out")], [((0, 0), (1, 0))])
    problems = []
    table = [  # name, transport options, start position, loop (samples)
        ("from the start", ["--play"], 0, None),
        ("a start inside the clip", ["--play", "--from", "0.3"], int(round(0.3 * SPB)), None),
        ("a loop wrapping inside a block", ["--play", "--from", "0.2", "--loop", "0.2,0.35"],
         int(round(0.2 * SPB)), (int(round(0.2 * SPB)), int(round(0.35 * SPB)))),
        ("stopped", [], 0, None),
    ]
    frames = 12000
    for name, options, first, loop in table:
        got, _ = render(tool, work, blob, frames, options)
        if "--play" in options:
            want = clip_samples(positions(first, frames, 64, loop), medium, 24000, start, offset, length)
        else:
            want = np.zeros(frames, dtype=f32)
        bad = np.flatnonzero(np.abs(got - want) > 1e-6)
        if len(bad):
            i = bad[0]
            problems.append(f"{name}: {len(bad)} samples differ, first at {i}: {got[i]!r} instead of {want[i]!r}")
        elif not np.any(want):
            if "--play" in options:
                problems.append(f"{name}: the model plays nothing")
    return problems


# --- MIDI --------------------------------------------------------------------------------------

def midi_lines(text):
    return [(int(line.split()[4].rstrip(":")), line.split(": ", 1)[1]) for line in text.splitlines()
            if line.startswith("midi out at frame")]


def case_midi(tool, work):
    # A clip from beat 1 to beat 3 over a medium: note 60 from 0 to 1, note 64 from 1.5 to 3 (cut).
    medium = R.midi([(0.0, [0x90, 60, 100]), (1.0, [0x80, 60, 0]), (1.5, [0x90, 64, 90]), (3.0, [0x80, 64, 0])], 4.0)
    record = R.track([R.clip(1, 1.0, 2.0, R.BEATS, 0.0, medium)])
    blob = build(tool, work, "midi", [
        {"type": SEQ_MIDI, "label": "Notes", "x": 10, "y": 10, "data": R.data(record)},
        wbrun.io("MidiOut", "Midi", 40, 10, "out"), wbrun.io("Out", "Mono", 40, 20, "out")], [((0, 0), (1, 0))])

    def at_block(beats, first, block):  # the start of the block in which an event falls
        frame = int(round(beats * SPB)) - first
        return frame // block * block

    problems = []
    for name, options, first_beats, block, want in [
        ("events at their blocks' starts", ["--from", "0.5"], 0.5, 700,
         [(1.0, "90 3C 64"), (2.0, "80 3C 00"), (2.5, "90 40 5A"), (3.0, "80 40 00")]),
        ("a start inside a note sounds it", ["--from", "1.2"], 1.2, 64,
         [(1.2, "90 3C 64"), (2.0, "80 3C 00"), (2.5, "90 40 5A"), (3.0, "80 40 00")]),
    ]:
        first = int(round(first_beats * SPB))
        _, text = render(tool, work, blob, 96000, ["--play"] + options, block)
        expected = [(at_block(b, first, block), m) for b, m in want]
        got = midi_lines(text)
        if got != expected:
            problems.append(f"{name}: {got} instead of {expected}")
    return problems


# --- automation --------------------------------------------------------------------------------

def preset_module(tool, work, name, record, with_input=False):
    """A preset float (its value out) whose record ends with the given track record."""
    data = struct.pack("<If", 1, 0.0) + b"\0" + struct.pack("<ff", 0.0, 3.4028235e38) + b"\0" + record
    comps = [{"type": PRESET_FLOAT, "label": "P", "x": 10, "y": 2, "data": R.data(data)},
             wbrun.io("Value", "Float", 40, 2, "out")]
    links = [((0, 0), (1, 0))]
    if with_input:
        comps.append(wbrun.io("In", "Float", 2, 6, "in"))
        links.append(((2, 0), (0, 1)))
    return build(tool, work, name, comps, links)


def run_values(tool, path, steps, extra):
    return [v for _, v in wbrun.run(tool, path, steps, extra)]


def case_automation(tool, work):
    # A clip from beat 1, 3 beats long, offset 0.5 beat into points 0.1 at 0, 0.2 at 1, 0.3 at 2.
    pts = [(0.0, 0.1), (1.0, 0.2), (2.0, 0.3)]
    record = R.track([R.clip(2, 1.0, 3.0, R.BEATS, 0.5, R.points(pts))])
    blob = preset_module(tool, work, "automation", record)
    steps, ends = [], []
    position = 0
    for target in [1.0, 1.25, 1.5, 2.2, 2.6, 3.9, 4.5]:  # beats at which a step's blocks end
        n = int(target * SPB) - position
        n += (-n) % 64  # whole blocks of 64
        position += n
        steps.append(f"samples:{n}")
        ends.append(position)
    values = run_values(tool, blob, steps, ["--play"])

    def model(end):  # the last block's segment [end - 64, end)
        clip_end = 4.0
        we = min(end / SPB, clip_end)
        if we <= max((end - 64) / SPB, 1.0):
            return None
        t = 0.5 + (we - 1.0)
        return max(v for p, v in pts if p <= t) if any(p <= t for p, _ in pts) else None

    want, current = [0.0], 0.0
    for end in ends:
        v = model(end)
        if v is not None:
            current = v
        want.append(current)
    if [wbrun.f32(v) for v in values] != [wbrun.f32(v) for v in want]:
        return [f"values {values} instead of {want}"]
    return []


# --- recording ---------------------------------------------------------------------------------

def case_record(tool, work):
    blob = preset_module(tool, work, "record", R.track([], arm=1), with_input=True)
    saved = os.path.join(work, "recorded.bin")
    # Positions: the value 0.3 arrives after 64 samples, 0.6 a beat later.
    wbrun.run(tool, blob, ["samples:64", "In=0.3", f"samples:{SPB}", "In=0.6", "samples:64", "stop"],
              ["--play", "--ruby-timeout", "1000", "--save", saved])
    listed = json.loads(call(tool, ["seq", "list", saved], work))
    clips = listed["tracks"][0]["clips"]
    problems = []
    if len(clips) != 1:
        return [f"recorded clips {clips}"]
    c = clips[0]
    if abs(c["start"] - 64 / SPB) > 1e-9 or [wbrun.f32(p[1]) for p in c["media"]["points"]] != [wbrun.f32(0.3), wbrun.f32(0.6)] \
            or abs(c["media"]["points"][1][0] - 1.0) > 1e-9:
        problems.append(f"recorded clip {c}")
    # Disarmed (its track's flags follow the order index after the preset's own fields), played.
    tree = json.loads(call(tool, ["module", "dump", saved], work))
    data = bytearray.fromhex(tree["components"][0]["data"])
    flags = 4 + 4 + 1 + 4 + 4 + 1 + 4
    assert data[flags:flags + 4] == bytes([1, 0, 0, 1]), data[flags:flags + 4].hex()
    data[flags + 3] = 0
    tree["components"][0]["data"] = data.hex()
    path = os.path.join(work, "disarmed.json")
    with open(path, "w") as f:
        json.dump(tree, f)
    # The live value saved is the last one set (0.6); the clip starts after the first block.
    values = run_values(tool, path, ["samples:64", "samples:128", f"samples:{SPB}"], ["--play"])
    if [wbrun.f32(v) for v in values] != [wbrun.f32(0.6), wbrun.f32(0.6), wbrun.f32(0.3), wbrun.f32(0.6)]:
        problems.append(f"played back {values}")
    return problems


# --- exports and import ------------------------------------------------------------------------

def case_exports(tool, work):
    problems = []
    frames = [[0.25 * np.sin(i / 7.0), 0.5 * np.cos(i / 11.0)] for i in range(24000)]
    wave_clip = R.clip(0, 0.0, 20000.0, R.SAMPLES, 0.5, R.wave(frames, 2, 24000))
    midi = R.midi([(3.0, [0x90, 62, 80]), (6.0, [0x80, 62, 0]), (7.0, [0x90, 65, 70]), (7.5, [0x80, 65, 0])], 16.0)
    midi_clip = R.clip(1, 0.0, 8.0, R.BEATS, 4.0, midi)
    pts = [(1.0, 0.1), (2.0, 0.2), (4.0, 0.4), (5.0, 0.5), (6.0, 0.6)]
    blob = build(tool, work, "exports", [
        {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2, "data": R.data(R.track([wave_clip]))},
        {"type": SEQ_MIDI, "label": "Notes", "x": 10, "y": 6, "data": R.data(R.track([midi_clip]))},
        {"type": SEQ_STREAM, "label": "Auto", "x": 10, "y": 10,
         "data": R.data(R.track([R.clip(2, 0.0, 3.0, R.BEATS, 2.0, R.points(pts))]))}], [])
    # Channel 2 only, 32-bit float: the clip shows from 0.5 beat (6000 frames at the medium's
    # rate), 20000 samples at 48 kHz long (10000 frames of the medium).
    wav = os.path.join(work, "export.wav")
    call(tool, ["seq", "export", blob, "Audio", "0", wav, "--answer", "32601=0", "--answer", "32605=4"], work)
    samples, rate, tag, bits = read_wav(wav)
    want = np.array(frames, dtype=f32)[6000:16000, 1]
    if (rate, tag, bits, samples.shape) != (24000, 3, 32, (10000, 1)) or np.max(np.abs(samples[:, 0] - want)) > 0:
        problems.append(f"WAV export: {rate} Hz, format {tag}/{bits}, shape {samples.shape}")
    info = subprocess.run(["sox", "--i", wav], capture_output=True, text=True).stdout
    if "Channels       : 1" not in info or "Sample Rate    : 24000" not in info or "= 10000 samples" not in info:
        problems.append(f"sox reads {info}")
    # 16-bit PCM of both channels when the dialog is left as it opens.
    call(tool, ["seq", "export", blob, "Audio", "0", wav], work)
    samples, rate, tag, bits = read_wav(wav)
    if (tag, bits, samples.shape) != (1, 16, (10000, 2)):
        problems.append(f"default WAV export: format {tag}/{bits}, shape {samples.shape}")
    # MIDI: the window from beat 4, 8 beats long, over a note from 3 to 6 and one from 7 to 7.5.
    mid = os.path.join(work, "export.mid")
    call(tool, ["seq", "export", blob, "Notes", "0", mid], work)
    f = mido.MidiFile(mid)
    tempo = [m.tempo for m in f.tracks[0] if m.type == "set_tempo"]
    notes, tick = [], 0
    for m in f.tracks[1]:
        tick += m.time
        if m.type in ("note_on", "note_off"):
            notes.append((tick, m.type, m.note))
    want_notes = [(0, "note_on", 62), (192, "note_off", 62), (288, "note_on", 65), (336, "note_off", 65)]
    if (f.type, f.ticks_per_beat, tempo, notes) != (1, 96, [500000], want_notes):
        problems.append(f"MIDI export: type {f.type}, {f.ticks_per_beat} ticks, tempo {tempo}, notes {notes}")
    # Automation: the points from 2 to 5 inclusive, timed from 2.
    wbau = os.path.join(work, "export.wbau")
    call(tool, ["seq", "export", blob, "Auto", "0", wbau], work)
    with open(wbau, "rb") as fh:
        data = fh.read()
    want = b"WbAm" + struct.pack("<Hi", 175, 3) + b"".join(struct.pack("<df", t, v) for t, v in
                                                          [(0.0, 0.2), (2.0, 0.4), (3.0, 0.5)])
    if data != want:
        problems.append(f"automation file {data.hex()} instead of {want.hex()}")
    return problems


def case_import(tool, work):
    blob = build(tool, work, "import", [
        {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2}, wbrun.io("Out", "Mono", 40, 4, "out")],
        [((0, 0), (1, 0))])
    src = os.path.join(work, "in.wav")
    medium = np.linspace(-0.5, 0.5, 4800).astype(f32)
    write_wav(src, medium.reshape(-1, 1), 48000)
    out = os.path.join(work, "imported.bin")
    call(tool, ["seq", "import", blob, "Audio", src, "--at", "0.5", "--save", out], work)
    clip = json.loads(call(tool, ["seq", "list", out], work))["tracks"][0]["clips"]
    want = [{"name": "in.wav", "start": 0.5, "length": 0.2, "offset": 0,
             "media": {"number": 0, "kind": "audio", "frames": 4800, "channels": 1, "rate": 48000}}]
    if clip != want:
        return [f"listed {clip}"]
    got, _ = render(tool, work, out, 20000, ["--play"])
    want = np.zeros(20000, dtype=f32)
    want[12000:16800] = medium
    if np.max(np.abs(got - want)) > 0:
        return ["the imported clip does not play at beat 0.5"]
    return []


def case_shared(tool, work):
    """Media shared by clips of two tracks keep their sharing through `module dump` and `module
    build`: the medium's record once, then its number; build then dump gives the same JSON."""
    medium = R.wave([[0.25 * k / 64] for k in range(64)], 1, 48000)
    first = R.track([R.clip(0, 0.0, 64.0, R.SAMPLES, 0.0, medium, "a"),
                     R.clip(0, 1.0, 64.0, R.SAMPLES, 0.0, medium, "b", media_index=0)])
    second = R.track([R.clip(0, 2.0, 64.0, R.SAMPLES, 0.0, medium, "c", media_index=0)])
    blob = build(tool, work, "shared", [
        {"type": SEQ_STREAM, "label": "One", "x": 10, "y": 2, "data": R.data(first)},
        {"type": SEQ_STREAM, "label": "Two", "x": 10, "y": 8, "data": R.data(second)}], [])
    problems = []
    listed = json.loads(call(tool, ["seq", "list", blob], work))["tracks"]
    media = [c["media"] for t in listed for c in t["clips"]]
    want = {"number": 0, "kind": "audio", "frames": 64, "channels": 1, "rate": 48000}
    if media != [want] * 3:
        problems.append(f"built: the clips' media {media}")
    dumped = call(tool, ["module", "dump", blob], work)
    if dumped.count(medium.hex()) != 1:
        problems.append(f"dump: the medium's record {dumped.count(medium.hex())} times")
    again = os.path.join(work, "shared-dumped.json")
    with open(again, "w") as f:
        f.write(dumped)
    rebuilt = os.path.join(work, "shared-rebuilt.bin")
    call(tool, ["module", "build", again, rebuilt], work)
    if call(tool, ["module", "dump", rebuilt], work) != dumped:
        problems.append("build then dump changes the JSON")
    if json.loads(call(tool, ["seq", "list", rebuilt], work))["tracks"] != listed:
        problems.append("the rebuilt tracks differ")
    return problems


def style_colours():
    """The UI style's default colours by id, from its table."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "look", "data", "ui_style.tsv")
    colours = {}
    for line in open(path):
        parts = line.rstrip("\n").split("\t")
        if len(parts) == 3 and parts[0].isdigit() and parts[2].startswith("#"):
            v = int(parts[2][1:], 16)
            colours[int(parts[0])] = ((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24)
    return colours


def case_draw(tool, work):
    from PIL import Image
    sine = [[0.8 * float(np.sin(i / 30.0))] for i in range(48000)]
    notes = R.midi([(0.0, [0x90, 60, 100]), (1.0, [0x80, 60, 0]), (1.5, [0x90, 64, 90]), (3.0, [0x80, 64, 0])], 4.0)
    preset = struct.pack("<If", 1, 0.5) + b"\0" + struct.pack("<ff", 0.5, 3.4028235e38) + b"\0"
    pts = R.points([(0, 0.2), (1, 0.8), (2.5, 0.4)])
    blob = build(tool, work, "draw", [
        {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2,
         "data": R.data(R.track([R.clip(0, 1.0, 48000.0, R.SAMPLES, 0.0, R.wave(sine, 1, 48000), name="sine")]))},
        {"type": SEQ_MIDI, "label": "Notes", "x": 10, "y": 10,
         "data": R.data(R.track([R.clip(1, 0.5, 4.0, R.BEATS, 0.0, notes, name="notes")], mute=1))},
        {"type": PRESET_FLOAT, "label": "P", "x": 10, "y": 20,
         "data": R.data(preset + R.track([R.clip(2, 2.0, 4.0, R.BEATS, 0.0, pts, name="auto")], arm=1))}], [])
    png = os.path.join(work, "draw.png")
    call(tool, ["seq", "draw", blob, png], work)
    image = Image.open(png).convert("RGBA")
    problems = []
    # 220 pixels of header and 8 beats at 40 pixels (the last clip ends at beat 6); lanes of 48.
    if image.size != (540, 144):
        return [f"picture of {image.size}"]
    ui = style_colours()
    clip_set = 772 + 14 * 8  # colour index 8: set 9

    def blend(under, over):
        a = over[3] / 255.0
        return tuple(round(over[k] * a + under[k] * (1 - a)) for k in range(3)) + (255,)

    checks = [
        ("audio header", (120, 44), ui[715]),
        ("audio lane", (230, 30), ui[671]),
        ("audio clip title", (335, 6), ui[clip_set + 3]),
        ("audio waveform", (300, 29), ui[clip_set + 1]),
        ("muted MIDI lane", (230, 60), blend(ui[671], ui[676])),
        ("muted MIDI header", (120, 92), blend(ui[715], ui[717])),
        ("checked mute button", (28, 58), blend(ui[747], ui[717])),
        ("automation lane", (230, 130), ui[671]),
        ("checked record button", (56, 106), ui[765]),
        ("unchecked solo button", (42, 106), ui[753]),
    ]
    for name, point, want in checks:
        got = image.getpixel(point)
        if any(abs(got[k] - want[k]) > 6 for k in range(3)):
            problems.append(f"{name} at {point}: {got} instead of {want}")
    return problems


CASES = {"audio": case_audio, "midi": case_midi, "automation": case_automation, "record": case_record,
         "exports": case_exports, "import": case_import, "shared": case_shared, "draw": case_draw}

if __name__ == "__main__":
    wbrun.main(CASES)
