#!/usr/bin/env python3
"""SFZ instruments played polyphonically through `wirebench render --midi`, checked with numpy.
Prints "ok CASE" per case, or what differs, and exits 1.

    check_sfz.py TOOL WORK_DIR CASE...

The SFZ component reads the instrument and publishes its regions as arrays; the schematic plays
them as a sampler built of ordinary components would:
  - a bus extractor takes "lokey", "hikey", "lovel", "hivel", "sample" and "pitch_keycenter"
    from the SFZ component's Bus output;
  - the key and velocity ranges become the zones of MIDI to voices, so each note starts one voice
    per region that holds its key and velocity, and the voice's first value (the zone) is the
    region's index;
  - the sample paths are walked by an array loop into a wave file array, one entry per region;
  - per voice (voices to poly): the region's key centre is read from the key centres as a memory
    block at the voice's zone, a DSP counter advances by 2^((note - centre) / 12) a sample, and
    the wave array reader plays that region's sample at the rounded position;
  - an envelope (on at once, falling by 0.9995 a sample after the note-off) tells the voice
    manager when the voice has finished; the voices are summed to the output.

Cases:
  layers   three regions (one key range; a soft and a loud velocity layer over another, set by a
           group), sample files written by python's wave module with distinct noise: every held
           stretch equals numpy's sum of the voices' samples at their rounded positions (notes on
           the key centre, an octave above and an octave below), a key outside every range and a
           chord across the ranges; releases fall as numpy's float32 recurrence and end in exact
           silence.
  loops    a region whose sample's "smpl" chunk (after an odd-sized chunk) gives its loop, played
           through the loop again and again at two pitches, a region whose loop_mode=one_shot
           turns its sample's loop off, held past the sample's end, and a loop set by loop_start
           and loop_end (both loop ends name the loop's last frame).
  broken   the same schematic with an instrument whose second region is missing its sample name's
           ".wav" (status 2: no regions): no note sounds.
"""
import json
import os
import struct
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wav_files import read_wav  # noqa: E402

RATE = 48000
f32 = np.float32

# Connector types.
STRING, MIDI, MONO, STRING_ARRAY = 1, 4, 6, 33
# Type ids.
MODULE_IN, MODULE_OUT = 138, 139
SFZ, BUS_EXTRACT, MIDI_TO_VOICE, VOICES_TO_POLY = 489, 200, 492, 610
WAVE_FILE_ARRAY, LENGTH, ARRAY_LOOP, INT_ARRAY_TO_FLOAT_MEM = 364, 1172, 152, 458
WAVE_READ, WAVE_ARRAY_READ, DSP, ASM, STAGE, NOT, POLY_TO_MONO = 451, 1183, 154, 22, 481, 256, 8

# Voices to poly outputs.
NOTE, GATE, ZONE = 1, 3, 5

NAMES = "lokey,hikey,lovel,hivel,sample,pitch_keycenter,loopmode,loopstart,loopend"
DECAY = 0.9995
# On at once while the gate is up; after it falls the level is multiplied by DECAY each sample;
# done once released and below 1e-4.
ENVELOPE = ("streamboolin gate; streamout env; streamboolout done;"
            "float level=0; float one=1; float decay=%r; float small=0.0001;"
            "movaps xmm1,one;"
            "movaps xmm2,level; mulps xmm2,decay;"
            "movaps xmm3,gate; andps xmm1,xmm3; andnps xmm3,xmm2; orps xmm1,xmm3;"
            "movaps level,xmm1; movaps env,xmm1;"
            "movaps xmm4,xmm1; cmpps xmm4,small,1; movaps xmm5,gate; andnps xmm5,xmm4; movaps done,xmm5;") % DECAY
# The sample position: 2^((note - centre) / 12) a sample; a continuous loop (mode 2) jumps back
# by its length from its end (the first frame after the loop).
POSITION = ("streamin note; streamin centre; streamin mode; streamin start; streamin end; streamout index;"
            "float pos=0; float span=0;\r\n"
            "index = pos;\r\n"
            "pos = pos + 2^((note - centre) / 12);\r\n"
            "span = mode == 2 ? end - start : 0;\r\n"
            "pos = pos >= end ? pos - span : pos;\r\n")
GAIN = "streamin wave; streamin env; streamin stage; streamout out;\r\nout = wave * env;\r\n"


run = wbrun.output_with_data_home


def sampler_blob(tool, work):
    c = []

    def add(component):
        c.append(component)
        return len(c) - 1

    notes = add({"type": MODULE_IN, "label": "Notes", "x": 2, "y": 2, "outputs": [{"type": MIDI, "name": ""}]})
    names = add({"type": MODULE_IN, "label": "names", "x": 2, "y": 6, "outputs": [{"type": STRING, "name": ""}]})
    path = add({"type": MODULE_IN, "label": "path", "x": 2, "y": 10, "outputs": [{"type": STRING, "name": ""}]})
    sfz = add({"type": SFZ, "label": "sfz", "x": 8, "y": 10})
    extract = add({"type": BUS_EXTRACT, "label": "regions", "x": 14, "y": 10, "data": [{"u8": 9}, {"f32": 6}]})
    m2v = add({"type": MIDI_TO_VOICE, "label": "m2v", "x": 22, "y": 2})
    v2p = add({"type": VOICES_TO_POLY, "label": "v2p", "x": 28, "y": 2})
    waves = add({"type": WAVE_FILE_ARRAY, "label": "samples", "x": 28, "y": 20})
    # The generic kinds typed for lists of strings, as the user would set them.
    length = add({"type": LENGTH, "label": "count", "x": 22, "y": 20, "inputs": [{"type": STRING_ARRAY}]})
    loop = add({"type": ARRAY_LOOP, "label": "each", "x": 22, "y": 26, "inputs": [{"type": STRING_ARRAY}]})
    centres = add({"type": INT_ARRAY_TO_FLOAT_MEM, "label": "centres", "x": 22, "y": 32})
    centre = add({"type": WAVE_READ, "label": "centre", "x": 34, "y": 32})
    # The loop of each region the same way: mode, start and end as blocks read at the zone.
    loops = [(add({"type": INT_ARRAY_TO_FLOAT_MEM, "label": name, "x": 22, "y": 36 + 4 * k}),
              add({"type": WAVE_READ, "label": name, "x": 34, "y": 36 + 4 * k}))
             for k, name in enumerate(("mode", "start", "end"))]
    play = add({"type": WAVE_ARRAY_READ, "label": "play", "x": 40, "y": 20})
    position = add({"type": DSP, "label": "position", "x": 40, "y": 8, "code": POSITION})
    envelope = add({"type": ASM, "label": "env", "x": 34, "y": 2, "code": ENVELOPE})
    stage = add({"type": STAGE, "label": "stage", "x": 40, "y": 2})
    hold = add({"type": NOT, "label": "hold", "x": 36, "y": 0})
    gain = add({"type": DSP, "label": "gain", "x": 48, "y": 2, "code": GAIN})
    mix = add({"type": POLY_TO_MONO, "label": "mix", "x": 54, "y": 2})
    out = add({"type": MODULE_OUT, "label": "Out", "x": 60, "y": 2, "inputs": [{"type": MONO, "name": ""}]})
    # Links fire in the order they are listed here.
    links = [
        ((notes, 0), (m2v, 0)),
        ((names, 0), (extract, 0)),
        ((path, 0), (sfz, 0)), ((path, 0), (sfz, 1)),  # a new path loads
        ((sfz, 1), (extract, 1)),
        ((extract, 0), (m2v, 2)), ((extract, 1), (m2v, 3)), ((extract, 2), (m2v, 4)), ((extract, 3), (m2v, 5)),
        # The sample paths: the array sized to the regions, then each path loaded into its entry.
        ((extract, 4), (length, 0)), ((extract, 4), (waves, 1)), ((extract, 4), (loop, 0)), ((extract, 4), (loop, 3)),
        ((length, 0), (waves, 0)),
        ((loop, 1), (waves, 3)), ((loop, 0), (waves, 4)), ((loop, 2), (waves, 5)),
        ((extract, 5), (centres, 0)), ((centres, 0), (centre, 0)),
        ((waves, 0), (play, 0)),
        ((v2p, ZONE), (centre, 1)), ((v2p, ZONE), (play, 1)),
        ((v2p, NOTE), (position, 0)), ((centre, 0), (position, 1)),
        ((position, 1), (play, 2)),  # output 0 of a code component is its text
    ]
    for k, (block, read) in enumerate(loops):
        links += [((extract, 6 + k), (block, 0)), ((block, 0), (read, 0)), ((v2p, ZONE), (read, 1)),
                  ((read, 0), (position, 2 + k))]
    links += [
        ((v2p, GATE), (envelope, 0)), ((envelope, 2), (stage, 0)), ((hold, 0), (stage, 1)),
        ((play, 0), (gain, 0)), ((envelope, 1), (gain, 1)), ((stage, 0), (gain, 2)),
        ((gain, 1), (mix, 0)), ((mix, 0), (out, 0)),
        ((m2v, 0), (v2p, 0)),
    ]
    schematic = os.path.join(work, "sampler.json")
    with open(schematic, "w") as f:
        json.dump({"type": 1, "label": "sampler", "components": c,
                   "links": [{"from": list(a), "to": list(b)} for a, b in links]}, f)
    blob = os.path.join(work, "sampler.bin")
    run([tool, "module", "build", schematic, blob], work)
    return blob


def write_sample(path, seed, frames):
    """Mono 16-bit noise by python's wave module; its values as a reader gives them (x / 32768)."""
    ints = np.random.default_rng(seed).integers(-20000, 20000, size=frames, dtype=np.int64)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(ints.astype("<i2").tobytes())
    return (ints * 2.0 ** -15).astype(f32)


def write_looped_sample(path, seed, frames, loop):
    """The same with a "smpl" chunk holding one loop (start and last frame) after the samples, and
    a chunk of odd size before them, written by struct."""
    ints = np.random.default_rng(seed).integers(-20000, 20000, size=frames, dtype=np.int64)
    ints[-1] = 0
    data = ints.astype("<i2").tobytes()
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    smpl = struct.pack("<9I", 0, 0, 1000000000 // RATE, 60, 0, 0, 0, 1, 0)
    smpl += struct.pack("<6I", 0, 0, loop[0], loop[1], 0, 0)
    body = (b"WAVE" + struct.pack("<4sI", b"fmt ", len(fmt)) + fmt + struct.pack("<4sI", b"note", 3) + b"abc\0"
            + struct.pack("<4sI", b"data", len(data)) + data + struct.pack("<4sI", b"smpl", len(smpl)) + smpl)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI", b"RIFF", len(body)) + body)
    return (ints * 2.0 ** -15).astype(f32)


def midi_file(path, notes, end_seconds):
    """notes: (note, velocity, on frame, off frame); 120 bpm, 480 ticks a beat: 1 tick = 50 frames."""
    wbrun.write_midi(path, [(n, v, on // 50, off // 50) for n, v, on, off in notes], int(end_seconds * RATE) // 50)


def render(tool, work, blob, sfz_path, midi, frames):
    out = os.path.join(work, "out.wav")
    run([tool, "render", blob, "--midi", midi, "--out", out, "--frames", str(frames), "--rate", str(RATE),
         "--set", "names=" + json.dumps(NAMES), "--set", "path=" + json.dumps(sfz_path)], work)
    samples, rate = read_wav(out)[:2]
    if rate != RATE:
        raise AssertionError(f"rate {rate}")
    return samples[:, 0].astype(f32)


class Region:
    def __init__(self, lokey, hikey, lovel, hivel, centre, values, loop=None):
        self.lokey, self.hikey, self.lovel, self.hivel, self.centre, self.values = lokey, hikey, lovel, hivel, centre, values
        self.loop = loop  # (start, end + 1) of a continuous loop

    def holds(self, note, velocity):
        return self.lokey <= note <= self.hikey and self.lovel <= velocity <= self.hivel


def voice(region, note, frames):
    """The samples a voice plays on its first `frames` samples: the float32 position advancing by
    2^((note - centre) / 12) a sample, back by the loop's length once it reaches the loop's end,
    rounded half to even, held at the last frame."""
    rate = f32(2.0 ** ((note - region.centre) / 12.0))
    pos = np.zeros(frames, dtype=f32)
    acc = f32(0)
    for k in range(frames):  # the code's own float32 sum, one sample at a time
        pos[k] = acc
        acc = f32(acc + rate)
        if region.loop and acc >= region.loop[1]:
            acc = f32(acc - f32(region.loop[1] - region.loop[0]))
    index = np.minimum(np.rint(pos).astype(np.int64), len(region.values) - 1)
    return region.values[index]


def release(frames):
    """The envelope after the note-off: DECAY^k in float32, k = 1, 2, ..."""
    level = np.zeros(frames, dtype=f32)
    x = f32(1)
    for k in range(frames):
        x = f32(x * f32(DECAY))
        level[k] = x
    return level


def check_played(x, notes, regions):
    """x against numpy's sum of the voices of the notes: exact where every sounding voice is held
    (within float32 rounding of a chord's sum), within float32 rounding of the envelope's
    recurrence where one is fading, below the envelope's threshold in the block in which a voice
    ends, and exact silence everywhere else."""
    total = len(x)
    want = np.zeros(total, dtype=np.float64)
    held = np.zeros(total, dtype=bool)
    fading = np.zeros(total, dtype=bool)
    ending = np.zeros(total, dtype=bool)
    fade = release(20000)
    # The envelope says done from the first sample below 1e-4; the voice manager ends the voice
    # at the end of that block (64 samples at most).
    done = int(np.argmax(fade < f32(0.0001)))
    for note, velocity, on, off in notes:
        for r in regions:
            if not r.holds(note, velocity):
                continue
            played = voice(r, note, off - on + done)
            want[on:off] += played[:off - on]
            n = max(0, min(done, total - off))
            want[off:off + n] += (played[off - on:off - on + n] * fade[:n]).astype(np.float64)
            held[on:off] = True
            fading[off:off + done] = True
            ending[off + done:off + done + 64] = True
    problems = []
    exact = held & ~fading & ~ending
    err = np.abs(x[exact].astype(np.float64) - want[exact])
    if len(err) == 0 or np.max(err) > 2e-7:
        k = np.flatnonzero(exact)[int(np.argmax(err))] if len(err) else 0
        problems.append(f"held notes differ most at frame {k}: {x[k]!r}, numpy {want[k]!r}")
    near = (held | fading) & ~exact & ~ending
    err = np.abs(x[near].astype(np.float64) - want[near])
    if len(err) and np.max(err) > 1e-5:
        k = np.flatnonzero(near)[int(np.argmax(err))]
        problems.append(f"release differs most at frame {k}: {x[k]!r}, numpy {want[k]!r}")
    closing = ending & ~held & ~fading
    if np.any(closing) and np.max(np.abs(x[closing].astype(np.float64) - want[closing])) > 1e-4:
        problems.append("a voice past its end is still loud")
    quiet = ~held & ~fading & ~ending
    if np.max(np.abs(x[quiet])) != 0.0:
        k = np.flatnonzero(quiet & (x != 0))[0]
        problems.append(f"sound where every voice has ended or none started: frame {k}: {x[k]!r}")
    if problems:
        raise AssertionError("; ".join(problems))


def case_layers(tool, work):
    blob = sampler_blob(tool, work)
    folder = os.path.join(work, "piano")
    os.makedirs(os.path.join(folder, "samples"), exist_ok=True)
    frames = 40000
    low = write_sample(os.path.join(folder, "samples", "low c.wav"), 1, frames)
    soft = write_sample(os.path.join(folder, "samples", "soft.wav"), 2, frames)
    loud = write_sample(os.path.join(folder, "loud.wav"), 3, frames)
    sfz = os.path.join(folder, "piano.sfz")
    with open(sfz, "w") as f:
        f.write("// a low region, and two velocity layers over the upper keys\n"
                "<region> sample=samples/low c.wav lokey=36 hikey=59 pitch_keycenter=c3\n"
                "<group> lokey=60 hikey=84 pitch_keycenter=72\n"
                "<region> sample=samples/soft.wav hivel=63\n"
                "<region> sample=loud.wav lovel=64\n")
    regions = [Region(36, 59, 0, 127, 48, low), Region(60, 84, 0, 63, 72, soft), Region(60, 84, 64, 127, 72, loud)]

    # (note, velocity, on frame, off frame): on the key centre, an octave above, an octave below,
    # a key outside every range, and a chord across the ranges; each released note rings out.
    notes = [(48, 100, 4800, 14400), (72, 30, 48000, 57600), (84, 100, 91200, 100800), (60, 90, 134400, 144000),
             (30, 100, 177600, 187200), (36, 64, 196800, 206400), (72, 64, 196800, 206400)]
    midi = os.path.join(work, "notes.mid")
    midi_file(midi, notes, 6.0)
    total = 249600
    x = render(tool, work, blob, sfz, midi, total)

    check_played(x, notes, regions)


def case_loops(tool, work):
    blob = sampler_blob(tool, work)
    folder = os.path.join(work, "loops")
    os.makedirs(folder, exist_ok=True)
    frames = 3000
    looped = write_looped_sample(os.path.join(folder, "looped.wav"), 5, frames, (1000, 1999))
    once = write_looped_sample(os.path.join(folder, "once.wav"), 6, frames, (500, 999))
    sfz = os.path.join(folder, "loops.sfz")
    with open(sfz, "w") as f:
        # The first loop comes from its sample's "smpl" chunk; the second region turns its
        # sample's loop off and plays it once, up to its silent last frame.
        # sample's loop off and plays it once, up to its silent last frame. The third sets its
        # loop with opcodes, whose loop_end is the loop's last frame as the chunk's end is.
        f.write("<region> sample=looped.wav hikey=79 hivel=99 pitch_keycenter=60\n"
                "<region> sample=once.wav hikey=79 lovel=100 pitch_keycenter=60 loop_mode=one_shot\n"
                "<region> sample=plain.wav lokey=80 pitch_keycenter=84 loop_mode=loop_continuous loop_start=300"
                " loop_end=799\n")
    plain = write_sample(os.path.join(folder, "plain.wav"), 7, frames)
    regions = [Region(0, 79, 0, 99, 60, looped, loop=(1000, 2000)), Region(0, 79, 100, 127, 60, once),
               Region(80, 127, 0, 127, 84, plain, loop=(300, 800))]
    # Held well past the loop's end: on the key centre, an octave above, a one-shot sample held
    # past its end beside a looped one an octave down, and the loop the opcodes set.
    notes = [(60, 90, 4800, 19200), (72, 90, 24000, 38400), (60, 120, 43200, 52800), (48, 50, 43200, 52800),
             (84, 90, 55200, 72000)]
    midi = os.path.join(work, "loops.mid")
    midi_file(midi, notes, 3.0)
    x = render(tool, work, blob, sfz, midi, 76800)
    check_played(x, notes, regions)


def case_broken(tool, work):
    blob = sampler_blob(tool, work)
    folder = os.path.join(work, "broken")
    os.makedirs(folder, exist_ok=True)
    write_sample(os.path.join(folder, "a.wav"), 4, 1000)
    sfz = os.path.join(folder, "broken.sfz")
    with open(sfz, "w") as f:
        f.write("<region> sample=a.wav\n<region> sample=b lokey=60\n")
    midi = os.path.join(work, "one.mid")
    midi_file(midi, [(60, 100, 4800, 9600), (40, 100, 4800, 9600)], 1.0)
    x = render(tool, work, blob, sfz, midi, 14400)
    if np.max(np.abs(x)) != 0.0:
        raise AssertionError(f"an instrument that did not load sounds: peak {np.max(np.abs(x))}")


CASES = {"layers": case_layers, "loops": case_loops, "broken": case_broken}

if __name__ == "__main__":
    sys.exit(wbrun.run_asserting(CASES, sys.argv[1], sys.argv[2], sys.argv[3:]))
