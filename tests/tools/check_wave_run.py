#!/usr/bin/env python3
"""Runs the wave file components with `wirebench run` on audio files written by python's `wave`
module, by struct (float WAV) and by sox (AIFF, MP3), and compares every printed line with what
numpy computes from the files' own samples; the WAV files the save component writes are read back
with `wave` and struct and compared with numpy's quantisation of the saved block. Prints "ok CASE"
per case, or the differences, and exits 1 when any case differs.

    check_wave_run.py TOOL WORK_DIR CASE...

Cases: load (channel selection, every sample width, sox's AIFF and MP3, failures that keep the
block, clearing, a saved block), render (a loaded file played at audio rate), array (entries loaded and converted to the list's channels,
mono and stereo conversion, resizing, clearing, a saved list), save (folders made, the extension
replaced, every sample format with its clamping, failures).
"""
import json
import os
import struct
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wbrun import Float32, check, io, module  # noqa: E402
from wbrun import main as run_cases  # noqa: E402

TYPES_MEM = {"WaveLoad": 340, "WaveFileArray": 364, "WaveSave": 539, "MemToFloatArray": 1179, "MemInfo": 1182,
             "MemArrayGetAt": 346}
f32 = np.float32


def trig(n=0):
    return {"trigger": n}


def floats(values):
    return [Float32(v) for v in np.asarray(values, dtype=f32).reshape(-1)]


class Between(Float32):
    """An expected int within [low, high]."""

    def __init__(self, low, high):
        self.low, self.high = low, high

    def matches(self, got):
        return isinstance(got, int) and self.low <= got <= self.high

    def __repr__(self):
        return "between(%d, %d)" % (self.low, self.high)


# ---- files, and the float values a reader gives for them

def pcm_file(work, name, bits, channels, rate, frames, seed):
    """A PCM WAV by python's wave module, with both extremes, in work: its path and the values as
    float32 (frames, ch)."""
    path = os.path.join(work, name)
    rng = np.random.default_rng(seed)
    lo, hi = (0, 255) if bits == 8 else (-(1 << (bits - 1)), (1 << (bits - 1)) - 1)
    ints = rng.integers(lo, hi + 1, size=frames * channels, dtype=np.int64)
    ints[:2] = [lo, hi]
    if bits == 8:
        raw = ints.astype(np.uint8).tobytes()
        values = ints / 128.0 - 1.0
    elif bits == 24:
        u = ints & 0xFFFFFF
        raw = np.stack([u & 0xFF, (u >> 8) & 0xFF, u >> 16], axis=1).astype(np.uint8).tobytes()
        values = ints * 2.0 ** -23
    else:
        raw = ints.astype("<i%d" % (bits // 8)).tobytes()
        values = ints * 2.0 ** -(bits - 1)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(raw)
    return path, values.astype(f32).reshape(frames, channels)


def write_float_wav(path, values, rate):
    """An IEEE float WAV (format tag 3) of values (frames, ch), written by struct."""
    channels = values.shape[1]
    data = values.astype("<f4").tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    body = b"WAVE" + struct.pack("<4sI", b"fmt ", len(fmt)) + fmt + struct.pack("<4sI", b"data", len(data)) + data
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI", b"RIFF", len(body)) + body)


def float_file(work, name, channels, rate, frames, seed):
    """A float WAV of random values in work: its path and the values."""
    path = os.path.join(work, name)
    values = np.random.default_rng(seed).uniform(-1.5, 1.5, size=(frames, channels)).astype("<f4")
    write_float_wav(path, values, rate)
    return path, values


def short_file(path):
    """A WAV whose data chunk is empty: it opens, but no value can be read."""
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + struct.pack("<4sI", b"fmt ", 16) + fmt + struct.pack("<4sI", b"data", 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI", b"RIFF", len(body)) + body)


def sox_aiff(tool, work, name, channels, rate, frames, seed):
    """Raw big-endian 16-bit samples made by numpy, turned into AIFF by sox."""
    ints = np.random.default_rng(seed).integers(-32768, 32768, size=(frames, channels), dtype=np.int64)
    raw = os.path.join(work, name + ".raw")
    ints.astype(">i2").tofile(raw)
    path = os.path.join(work, name + ".aiff")
    wbrun.sox(tool, ["-t", "raw", "-r", rate, "-e", "signed", "-b", "16", "-c", channels, "-B", raw, path], check=True)
    return path, (ints * 2.0 ** -15).astype(f32)


def sox_mp3(tool, work, name, channels, rate, seconds):
    path = os.path.join(work, name + ".mp3")
    wbrun.sox(tool, ["-n", "-r", rate, "-c", channels, path, "synth", seconds, "sine", "440"], check=True)
    return path


def mean(values):
    """The mean of each frame as the components compute it: the sum in float32, then / c."""
    total = f32(0)
    for k in range(values.shape[1]):
        total = (total + values[:, k]).astype(f32)
    return (total / f32(values.shape[1])).astype(f32)


def mean_scaled(values):
    """The array's mean: the float32 sum times float32(1 / c)."""
    total = f32(0)
    for k in range(values.shape[1]):
        total = (total + values[:, k]).astype(f32)
    return (total * f32(1.0 / values.shape[1])).astype(f32)


# ---- CInstWaveLoad

def case_load(tool, work):
    s16, v16 = pcm_file(work, "s16.wav", 16, 2, 22050, 40, 1)
    u8, v8 = pcm_file(work, "u8.wav", 8, 1, 8000, 33, 2)
    s24, v24 = pcm_file(work, "s24.wav", 24, 3, 44100, 21, 3)
    s32, v32 = pcm_file(work, "s32.wav", 32, 2, 48000, 17, 4)
    fl, vfl = float_file(work, "float.wav", 2, 96000, 19, 5)
    aiff, vaiff = sox_aiff(tool, work, "sox", 2, 16000, 30, 6)
    mp3 = sox_mp3(tool, work, "tone", 1, 32000, 0.1)
    short = os.path.join(work, "short.wav")
    short_file(short)
    junk = os.path.join(work, "junk.wav")
    with open(junk, "wb") as f:
        f.write(b"not audio at all" * 8)

    comps = [io("path", "String", 1, 2, "in"), io("load", "Trigger", 1, 4, "in"), io("clear", "Trigger", 1, 6, "in"),
             io("sel", "Int", 1, 8, "in"), io("read", "Trigger", 1, 10, "in"),
             {"type": 340, "x": 10, "y": 2}, {"type": 1179, "x": 20, "y": 2}, {"type": 1182, "x": 20, "y": 10},
             io("samples", "FloatArray", 40, 2, "out"), io("rate", "Int", 40, 4, "out"),
             io("channels", "Int", 40, 6, "out"), io("frames", "Int", 40, 8, "out"),
             io("status", "Int", 40, 10, "out"), io("statusfired", "Trigger", 40, 12, "out"),
             io("kind", "Int", 40, 14, "out"), io("bytes", "Int", 40, 16, "out")]
    links = [((0, 0), (5, 0)), ((1, 0), (5, 1)), ((2, 0), (5, 2)), ((3, 0), (5, 3)),
             ((5, 0), (6, 0)), ((4, 0), (6, 3)), ((5, 0), (7, 0)),
             ((6, 0), (8, 0)), ((5, 1), (9, 0)), ((5, 2), (10, 0)), ((5, 3), (11, 0)), ((5, 4), (12, 0)),
             ((5, 4), (13, 0)), ((7, 3), (14, 0)), ((7, 2), (15, 0))]
    outs = ["samples", "rate", "channels", "frames", "status", "statusfired", "kind", "bytes"]
    st = {"samples": [], "rate": 0, "channels": 0, "frames": 0, "status": 0, "statusfired": trig(), "kind": 0,
          "bytes": 0}
    block = [np.zeros(0, dtype=f32)]
    steps, expected = [], [dict(st)]

    def step(text, **changes):
        steps.append(text)
        st["statusfired"] = trig()
        st.update(changes)
        expected.append(dict(st))

    def loaded(values, rate, sel):
        c = values.shape[1]
        if c > 1 and sel != 0 and sel <= c:
            data = values[:, sel - 1] if sel > 0 else mean(values)
            c = 1
        else:
            data = values.reshape(-1)
        block[0] = np.asarray(data, dtype=f32)
        return dict(rate=rate, channels=c, frames=len(block[0]) // c, status=2, statusfired=trig(2), kind=c,
                    bytes=4 * len(block[0]))

    def load(path, values, rate, sel):
        step('path="%s"' % path)
        step("sel=%d" % sel)
        step("load!", **loaded(values, rate, sel))
        step("read!", samples=floats(block[0]))

    load(s16, v16, 22050, 0)
    load(s16, v16, 22050, 2)     # the right channel
    load(s16, v16, 22050, 3)     # more than the file has: both channels
    load(s16, v16, 22050, -1)    # the mean
    load(u8, v8, 8000, 1)        # a mono file ignores the selection
    load(s24, v24, 44100, -1)
    load(s24, v24, 44100, 3)
    load(s32, v32, 48000, 0)
    load(fl, vfl, 96000, 1)
    load(aiff, vaiff, 16000, 0)
    # Failures keep the block: a file that is missing or not audio (4), one that opens but whose
    # samples cannot be read (3, after the loading status).
    step('path="%s"' % os.path.join(work, "missing.wav"))
    step("load!", status=4, statusfired=trig(1))
    step('path="%s"' % junk)
    step("load!", status=4, statusfired=trig(1))
    step('path="%s"' % short)
    step("load!", status=3, statusfired=trig(2))
    step("read!")
    step("clear!", rate=0, channels=0, frames=0, status=0, statusfired=trig(1), kind=0, bytes=0)
    step("read!", samples=[])
    # sox's MP3: the rate and channels of the file, and at least the frames it was made of.
    step('path="%s"' % mp3)
    step("sel=0")
    step("load!", rate=32000, channels=1, frames=Between(3200, 3200 + 4000), status=2, statusfired=trig(2), kind=1,
         bytes=Between(4 * 3200, 4 * 7200))
    problems = check("load", tool, work, module("waveload", comps, links), outs, steps, expected)

    # A saved block comes back with the schematic and is announced after the load.
    saved = np.array([0.25, -0.5, 1.0, -1.0, 0.125, 3.0], dtype="<f4")
    comps[5] = {"type": 340, "x": 10, "y": 2,
                "data": [{"i32": 11025}, {"i32": 2}, {"i32": 6}, {"hex": saved.tobytes().hex()}]}
    first = {"samples": [], "rate": 11025, "channels": 2, "frames": 3, "status": 2, "statusfired": trig(), "kind": 2,
             "bytes": 24}
    problems += check("load-saved", tool, work, module("waveload", comps, links), outs, ["read!"],
                      [first, dict(first, samples=floats(saved))])
    return problems


# ---- CInstWaveFileArray

def case_array(tool, work):
    u8, v8 = pcm_file(work, "a_u8.wav", 8, 1, 8000, 25, 11)
    five, v5 = pcm_file(work, "a_five.wav", 16, 5, 44100, 12, 12)
    st16, v16 = pcm_file(work, "a_s16.wav", 16, 2, 22050, 15, 13)
    s24, v24 = pcm_file(work, "a_s24.wav", 24, 3, 32000, 9, 14)

    comps = [io("count", "Int", 1, 2, "in"), io("apply", "Trigger", 1, 4, "in"), io("clear", "Trigger", 1, 6, "in"),
             io("index", "Int", 1, 8, "in"), io("path", "String", 1, 10, "in"), io("load", "Trigger", 1, 12, "in"),
             io("mono", "Boolean", 1, 14, "in"), io("clearall", "Trigger", 1, 16, "in"),
             io("pick", "Int", 1, 18, "in"), io("get", "Trigger", 1, 20, "in"),
             {"type": 364, "x": 10, "y": 2}, {"type": 346, "x": 20, "y": 2}, {"type": 1179, "x": 30, "y": 2},
             {"type": 1182, "x": 30, "y": 10},
             io("samples", "FloatArray", 50, 2, "out"), io("rates", "IntArray", 50, 4, "out"),
             io("frames", "IntArray", 50, 6, "out"), io("channels", "Int", 50, 8, "out"),
             io("kind", "Int", 50, 10, "out"), io("changed", "Trigger", 50, 12, "out")]
    links = [((k, 0), (10, k)) for k in range(8)]
    links += [((10, 0), (11, 0)), ((8, 0), (11, 1)), ((9, 0), (11, 2)), ((11, 0), (12, 0)), ((11, 1), (12, 3)),
              ((11, 0), (13, 0)),
              ((12, 0), (14, 0)), ((10, 1), (15, 0)), ((10, 2), (16, 0)), ((10, 3), (17, 0)), ((13, 3), (18, 0)),
              ((10, 0), (19, 0))]
    outs = ["samples", "rates", "frames", "channels", "kind", "changed"]
    entries = []  # per entry: None or (values as float32 flat, rate, frames)
    st = {"samples": [], "channels": 2, "kind": 0, "changed": trig()}
    layout = [2]
    steps, expected = [], []

    def snapshot(changed=0):
        return dict(st, rates=[e[1] if e else 0 for e in entries], frames=[e[2] if e else 0 for e in entries],
                    changed=trig(changed))
    expected.append(snapshot())

    def step(text, changed=0, **changes):
        steps.append(text)
        st.update(changes)
        expected.append(snapshot(changed))

    def resize(n):
        step("count=%d" % n)
        grew = n != len(entries)
        del entries[n:]
        entries.extend([None] * (n - len(entries)))
        step("apply!", changed=1 if grew else 0)

    def load(i, path, values, rate):
        step("index=%d" % i)
        step('path="%s"' % path)
        if values is None or not 0 <= i < len(entries):
            step("load!")  # no such entry, or a file that does not load: nothing changes or fires
            return
        c, C = values.shape[1], layout[0]
        if c == C:
            data = values.reshape(-1)
        elif C == 2:
            data = np.stack([values[:, 0], values[:, 0 if c == 1 else 1]], axis=1).reshape(-1)
        else:
            data = mean_scaled(values)
        entries[i] = (np.asarray(data, dtype=f32), rate, len(data) // C)
        step("load!", changed=1)

    def get(i):
        step("pick=%d" % i)
        e = entries[i] if 0 <= i < len(entries) else None
        step("get!", samples=floats(e[0]) if e else [], kind=layout[0] if e else 0)

    def set_mono(mono):
        want = 1 if mono else 2
        changed = 0
        if want != layout[0]:
            for k, e in enumerate(entries):
                if e:
                    v = e[0]
                    data = ((v[0::2] + v[1::2]) * f32(0.5)).astype(f32) if mono else np.repeat(v, 2)
                    entries[k] = (data, e[1], e[2])
            layout[0] = want
            changed = 1
        step("mono=%s" % ("true" if mono else "false"), changed=changed, channels=layout[0])

    resize(2)
    resize(4)                   # two empty entries more
    load(0, u8, v8, 8000)       # a mono file on both sides
    load(1, five, v5, 44100)    # five channels: the first two
    load(3, st16, v16, 22050)
    load(4, st16, v16, 22050)   # no such entry: nothing changes, nothing fires
    load(2, os.path.join(work, "missing.wav"), None, 0)
    get(0)
    get(1)
    get(2)
    set_mono(True)              # entry 2 stays empty
    get(1)
    get(2)
    set_mono(True)              # already mono: nothing
    load(2, s24, v24, 32000)    # three channels into a mono list: the mean
    get(2)
    load(0, st16, v16, 22050)
    get(0)
    set_mono(False)
    get(2)
    step("index=3")
    entries[3] = None
    step("clear!", changed=1)
    get(3)
    resize(2)                   # the blocks of entries 2 and 3 go
    get(0)
    resize(2)                   # unchanged: nothing
    entries[:] = [None] * len(entries)
    step("clearall!", changed=1)
    get(1)
    tree = module("wavearray", comps, links)
    # The MemArray output to a Trigger input is a link that only a forced drawing makes (Shift held).
    tree["links"][-1]["forced"] = True
    problems = check("array", tool, work, tree, outs, steps, expected)

    # A saved list: mono, three entries (the middle one empty), rates and frame counts of their own.
    a = np.array([0.5, -0.25, 0.75], dtype="<f4")
    b = np.array([1.0, 2.0], dtype="<f4")
    comps[10] = {"type": 364, "x": 10, "y": 2,
                 "data": [{"i32": 1}, {"i32": 3},
                          {"i32": 3}, {"hex": a.tobytes().hex()}, {"i32": 44100}, {"i32": 3},
                          {"i32": 0}, {"i32": 0}, {"i32": 0},
                          {"i32": 2}, {"hex": b.tobytes().hex()}, {"i32": 8000}, {"i32": 2}]}
    first = {"samples": [], "rates": [44100, 0, 8000], "frames": [3, 0, 2], "channels": 1, "kind": 0,
             "changed": trig()}
    problems += check("array-saved", tool, work, module("wavearray", comps, links), outs,
                      ["pick=2", "get!", "pick=0", "get!"],
                      [first, first, dict(first, samples=floats(b), kind=1), dict(first, samples=floats(b), kind=1),
                       dict(first, samples=floats(a), kind=1)])
    return problems


# ---- CInstWaveSave

def quantised(values, fmt):
    """What the writer stores: scaled, truncated toward zero and clamped (8 bits offset by 1.0)."""
    x = np.asarray(values, dtype=np.float64)
    if fmt == "int8":
        return np.clip(np.trunc((np.asarray(values, dtype=f32) + f32(1)).astype(np.float64) * 128), 0, 255)
    if fmt == "int24":
        return np.clip(np.trunc(x * 2.0 ** 31), -2 ** 31, 2 ** 31 - 1).astype(np.int64) >> 8
    if fmt == "int32":
        return np.clip(np.trunc(x * 2.0 ** 31), -2 ** 31, 2 ** 31 - 1)
    return np.clip(np.trunc(x * 32768), -32768, 32767)


def read_written(path):
    """(format tag, channels, rate, bits, samples) of a WAV file, read by wave or (floats) by struct."""
    with open(path, "rb") as f:
        raw = f.read()
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", raw[20:36])
    if tag == 3:
        at = raw.index(b"data")
        (size,) = struct.unpack("<I", raw[at + 4:at + 8])
        return tag, channels, rate, bits, np.frombuffer(raw[at + 8:at + 8 + size], dtype="<f4")
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
    if width == 1:
        samples = np.frombuffer(frames, dtype=np.uint8).astype(np.int64)
    elif width == 3:
        b = np.frombuffer(frames, dtype=np.uint8).reshape(-1, 3).astype(np.int64)
        samples = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        samples = np.where(samples >= 1 << 23, samples - (1 << 24), samples)
    else:
        samples = np.frombuffer(frames, dtype="<i%d" % width).astype(np.int64)
    return tag, channels, rate, bits, samples


def case_save(tool, work):
    block = np.array([0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -2.0, 0.999, -0.0001, 0.25, 3e-5, -1e-9], dtype="<f4")
    comps = [io("path", "String", 1, 2, "in"), io("rate", "Int", 1, 4, "in"), io("format", "String", 1, 6, "in"),
             io("save", "Trigger", 1, 8, "in"), io("drop", "Trigger", 1, 10, "in"),
             {"type": 340, "x": 10, "y": 2,
              "data": [{"i32": 22050}, {"i32": 2}, {"i32": len(block)}, {"hex": block.tobytes().hex()}]},
             {"type": 539, "x": 20, "y": 2},
             io("saved", "Trigger", 40, 2, "out"), io("failed", "Trigger", 40, 4, "out")]
    links = [((4, 0), (5, 2)), ((5, 0), (6, 0)), ((3, 0), (6, 1)), ((0, 0), (6, 2)), ((1, 0), (6, 3)),
             ((2, 0), (6, 4)), ((6, 0), (7, 0)), ((6, 1), (8, 0))]
    outs = ["saved", "failed"]
    steps, expected, files = [], [{"saved": trig(), "failed": trig()}], []

    def save(path, rate, fmt, written):
        steps.extend(['path="%s"' % path, "rate=%d" % rate, 'format="%s"' % fmt, "save!"])
        expected.extend([{"saved": trig(), "failed": trig()}] * 3)
        expected.append({"saved": trig(1 if written else 0), "failed": trig(0 if written else 1)})
        if written:
            files.append((written, rate, fmt))

    new = os.path.join(work, "saved", "new", "dir")
    save(os.path.join(work, "saved", "take"), 44100, "int16", os.path.join(work, "saved", "take.wav"))
    save(os.path.join(new, "x.mp3"), 22050, "float32", os.path.join(new, "x.wav"))
    save(os.path.join(new, "y.wav"), 8000, "int8", os.path.join(new, "y.wav"))
    save(os.path.join(new, "z"), 48000, "int24", os.path.join(new, "z.wav"))
    save(os.path.join(new, "w"), 96000, "int32", os.path.join(new, "w.wav"))
    save(os.path.join(new, "v"), 11025, "float64", os.path.join(new, "v.wav"))   # unknown: 16 bits
    save("x.wav", 44100, "int16", None)                                          # no folder part
    save(os.path.join(new, ".wav"), 44100, "int16", None)                       # no name
    save(os.path.join(new, "r"), 0, "int16", None)                               # no sample rate
    blocker = os.path.join(work, "saved", "plain")
    os.makedirs(os.path.dirname(blocker), exist_ok=True)
    with open(blocker, "w") as f:
        f.write("a file where a folder should be")
    save(os.path.join(blocker, "sub", "q"), 44100, "int16", None)                # folder cannot be made
    steps.append("drop!")
    expected.append({"saved": trig(), "failed": trig()})
    save(os.path.join(new, "none"), 44100, "int16", None)                        # no block
    problems = check("save", tool, work, module("wavesave", comps, links), outs, steps, expected)

    for path, rate, fmt in files:
        if not os.path.exists(path):
            problems.append("%s was not written" % path)
            continue
        tag, channels, got_rate, bits, samples = read_written(path)
        want_bits = {"int8": 8, "int24": 24, "int32": 32, "float32": 32}.get(fmt, 16)
        if (tag, channels, got_rate, bits) != (3 if fmt == "float32" else 1, 2, rate, want_bits):
            problems.append("%s: format %r" % (path, (tag, channels, got_rate, bits)))
            continue
        want = block if fmt == "float32" else quantised(block, fmt)
        if len(samples) != len(want) or not np.array_equal(np.asarray(samples), np.asarray(want).astype(samples.dtype)):
            problems.append("%s: samples %r, expected %r" % (path, list(samples), list(want)))
    if os.path.exists(os.path.join(new, "none.wav")) or os.path.exists(os.path.join(new, "r.wav")):
        problems.append("a failed save left a file")
    return problems


# ---- a loaded file played by a wave memory stream in `wirebench render`

def case_render(tool, work):
    """A stereo file written by python's wave module is loaded when the path input is set (the
    path's link to the load input triggers it) and read at audio rate by the wave memory reader,
    whose index is the rendered input: a ramp of frame numbers, beyond the end clamped to the last
    frame. Left and right must be the file's samples, as numpy reads them, sample for sample."""
    path, values = pcm_file(work, "r_s16.wav", 16, 2, 22050, 300, 21)
    frames = 400
    ramp = os.path.join(work, "ramp.wav")
    write_float_wav(ramp, np.arange(frames, dtype="<f4").reshape(frames, 1), 22050)
    comps = [io("path", "String", 1, 2, "in"), io("index", "Mono", 1, 4, "in"),
             {"type": 340, "x": 10, "y": 2}, {"type": 451, "x": 20, "y": 2},
             io("left", "Mono", 40, 2, "out"), io("right", "Mono", 40, 4, "out")]
    links = [((0, 0), (2, 0)), ((0, 0), (2, 1)), ((2, 0), (3, 0)), ((1, 0), (3, 1)), ((3, 0), (4, 0)),
             ((3, 1), (5, 0))]
    schematic = os.path.join(work, "render.json")
    with open(schematic, "w") as f:
        json.dump(module("waveplay", comps, links), f)
    blob = os.path.join(work, "render.bin")
    built = wbrun.call([tool, "module", "build", schematic, blob], capture_output=True, text=True)
    if built.returncode != 0:
        return ["module build: %s%s" % (built.stdout, built.stderr)]
    out = os.path.join(work, "played.wav")
    cmd = [tool, "render", blob, "--in", ramp, "--out", out, "--rate", "22050", "--set", 'path="%s"' % path]
    r = wbrun.call(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        return ["%s exited %d: %s%s" % (" ".join(cmd), r.returncode, r.stdout, r.stderr)]
    tag, channels, rate, bits, samples = read_written(out)
    if (tag, channels, rate, bits) != (3, 2, 22050, 32):
        return ["render: format %r" % ((tag, channels, rate, bits),)]
    got = np.asarray(samples).reshape(-1, 2)
    want = values[np.minimum(np.arange(frames), len(values) - 1)]
    if got.shape != want.shape or not np.array_equal(got, want):
        bad = [k for k in range(min(len(got), len(want))) if not np.array_equal(got[k], want[k])][:5]
        return ["render: %d frames, first differences at %r" % (len(got), bad)]
    return []


CASES = {"load": case_load, "array": case_array, "save": case_save, "render": case_render}

if __name__ == "__main__":
    run_cases(CASES)
