#!/usr/bin/env python3
"""Audio files for AudioFileTest.cpp, made and checked independently of our readers and writer:
PCM WAV files by python's `wave` module, float and extensible ones by struct, AIFF, 24-bit WAV
and MP3 files by sox, every expected value by numpy.

    audio_files.py write DIR          # fixtures, with DIR/expected.tsv: name, channels, rate,
                                      # and NAME.f32 (the values, little-endian float32) per file
    audio_files.py check-mp3 FILE.f32 # the decoded values of DIR/tone.mp3 against its sine
    audio_files.py check-written DIR  # the files of our writer against DIR/input.f32
"""
import os
import struct
import subprocess
import sys
import wave

import numpy as np

RATE = 22050
FRAMES = 600
SINE_HZ = 441.0
SUB_TAIL = bytes.fromhex("000000001000800000AA00389B71")


def pcm_values(bits, channels=2):
    """Integer samples with both extremes, and their float values as our reader gives them."""
    rng = np.random.default_rng(bits)
    lo, hi = (0, 255) if bits == 8 else (-(1 << (bits - 1)), (1 << (bits - 1)) - 1)
    ints = rng.integers(lo, hi + 1, size=FRAMES * channels, dtype=np.int64)
    ints[:4] = [lo, hi, (lo + hi + 1) // 2, lo + 1]
    if bits == 8:
        values = ints / 128.0 - 1.0
    else:
        values = ints * 2.0 ** -(bits - 1)
    return ints, values.astype(np.float32)


def pcm_bytes(ints, bits):
    if bits == 8:
        return ints.astype(np.uint8).tobytes()
    if bits == 24:
        u = ints.astype(np.int64) & 0xFFFFFF
        return np.stack([u & 0xFF, (u >> 8) & 0xFF, u >> 16], axis=1).astype(np.uint8).tobytes()
    return ints.astype("<i%d" % (bits // 8)).tobytes()


def riff(chunks):
    body = b"WAVE"
    for cid, data in chunks:
        body += struct.pack("<4sI", cid, len(data)) + data + (b"\0" if len(data) & 1 else b"")
    return struct.pack("<4sI", b"RIFF", len(body)) + body


def fmt(tag, channels, bits, extensible_sub=None, sub_tail=SUB_TAIL):
    width = bits // 8
    head = struct.pack("<HHIIHH", tag, channels, RATE, RATE * channels * width, channels * width, bits)
    if extensible_sub is None:
        return head
    return head + struct.pack("<HHI", 22, bits, 3) + struct.pack("<H", extensible_sub) + sub_tail


def write(folder):
    rows = []

    def keep(name, values, channels=2, rate=RATE):
        np.asarray(values, dtype="<f4").tofile(os.path.join(folder, name + ".f32"))
        rows.append("%s\t%d\t%d" % (name, channels, rate))

    for bits in (8, 16, 24, 32):
        ints, values = pcm_values(bits)
        with wave.open(os.path.join(folder, "pcm%d.wav" % bits), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(bits // 8)
            w.setframerate(RATE)
            w.writeframes(pcm_bytes(ints, bits))
        keep("pcm%d.wav" % bits, values)
    rng = np.random.default_rng(7)
    floats = rng.uniform(-1.5, 1.5, FRAMES * 3).astype(np.float32)
    with open(os.path.join(folder, "float32.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(3, 3, 32) + b"\0\0"), (b"data", floats.astype("<f4").tobytes())]))
    keep("float32.wav", floats, 3)
    with open(os.path.join(folder, "float64.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(3, 3, 64)), (b"data", floats.astype("<f8").tobytes())]))
    keep("float64.wav", floats, 3)
    # The data chunk before the format chunk, an odd-sized chunk with its pad byte before both.
    ints, values = pcm_values(16, 1)
    with open(os.path.join(folder, "data-first.wav"), "wb") as f:
        f.write(riff([(b"LIST", b"abc"), (b"data", pcm_bytes(ints, 16)), (b"fmt ", fmt(1, 1, 16))]))
    keep("data-first.wav", values, 1)
    # WAVE_FORMAT_EXTENSIBLE: the sub-format decides how the samples read.
    ints, values = pcm_values(24)
    with open(os.path.join(folder, "extensible24.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(0xFFFE, 2, 24, 1)), (b"data", pcm_bytes(ints, 24))]))
    keep("extensible24.wav", values)
    # Samples in containers wider than their bits: 24-bit samples in 4-byte containers (block
    # align 8). In the extensible format (32 bits, 24 valid) the sample fills the container's top
    # bytes, noise below it; in the plain one (24 bits) its low bytes, sign-extended from bit 23
    # whatever the top byte holds: zero (a0 ff ff 00 is -96), the sign, or noise. 20 valid bits in
    # 3-byte containers whose low bits hold noise.
    ints, values = pcm_values(24)
    noise = np.random.default_rng(3).integers(0, 256, size=ints.size)
    low = ints & 0xFFFFFF
    layouts = (("extensible24in32.wav", 0xFFFE, 32, 24, ((ints << 8) | noise).astype("<i4")),
               ("pcm24in32.wav", 1, 24, None, low.astype("<u4")),
               ("pcm24in32-signed.wav", 1, 24, None, ints.astype("<i4")),
               ("pcm24in32-noise.wav", 1, 24, None, (low | (noise << 24)).astype("<u4")))
    for name, tag, bits_field, valid, data in layouts:
        head = struct.pack("<HHIIHH", tag, 2, RATE, RATE * 8, 8, bits_field)
        if valid:
            head += struct.pack("<HHI", 22, valid, 3) + struct.pack("<H", 1) + SUB_TAIL
        with open(os.path.join(folder, name), "wb") as f:
            f.write(riff([(b"fmt ", head), (b"data", data.tobytes())]))
        keep(name, values)
    ints, values = pcm_values(20)
    u = ((ints << 4) | (noise & 15)) & 0xFFFFFF
    data = np.stack([u & 0xFF, (u >> 8) & 0xFF, u >> 16], axis=1).astype(np.uint8).tobytes()
    head = struct.pack("<HHIIHH", 0xFFFE, 2, RATE, RATE * 6, 6, 24) + struct.pack("<HHI", 22, 20, 3)
    with open(os.path.join(folder, "extensible20in24.wav"), "wb") as f:
        f.write(riff([(b"fmt ", head + struct.pack("<H", 1) + SUB_TAIL), (b"data", data)]))
    keep("extensible20in24.wav", values)
    with open(os.path.join(folder, "extensible-float.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(0xFFFE, 3, 32, 3)), (b"data", floats.astype("<f4").tobytes())]))
    keep("extensible-float.wav", floats, 3)
    # Files no reader opens: A-law inside the extensible format, a foreign sub-format GUID, a
    # format chunk too short, no data chunk.
    with open(os.path.join(folder, "bad-extensible-alaw.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(0xFFFE, 2, 8, 6)), (b"data", b"\0" * 64)]))
    with open(os.path.join(folder, "bad-extensible-guid.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(0xFFFE, 2, 16, 1, b"\1" * 14)), (b"data", b"\0" * 64)]))
    with open(os.path.join(folder, "bad-short-fmt.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(1, 2, 16)[:14]), (b"data", b"\0" * 64)]))
    with open(os.path.join(folder, "bad-no-data.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt(1, 2, 16))]))
    # Files of sox: AIFF, AIFF-C and a 24-bit WAV (sox writes it in the extensible format) from the
    # 16-bit one, whose values they keep exactly.
    _, values16 = pcm_values(16)
    src = os.path.join(folder, "pcm16.wav")
    for name, args in (("sox16.aiff", []), ("sox24.aiff", ["-b", "24"]), ("sox32.aifc", ["-b", "32"]),
                       ("sox24.wav", ["-b", "24"]), ("sox-float.aifc", ["-e", "floating-point"])):
        subprocess.run(["sox", "-D", src] + args + [os.path.join(folder, name)], check=True)
        keep(name, values16)
    # An MP3 of a sine, stereo, 44.1 kHz, a little over a second (larger than 32 KiB).
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-C", "192", os.path.join(folder, "tone.mp3"),
                    "synth", "1.2", "sine", str(SINE_HZ), "vol", "0.5"], check=True)
    with open(os.path.join(folder, "expected.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")


def sine_fit(x):
    """Amplitude of the sine in x and the RMS of what is left, away from the encoder's ramps."""
    x = x[4000:-4000].astype(np.float64)
    t = np.arange(len(x)) / 44100.0
    basis = np.stack([np.sin(2 * np.pi * SINE_HZ * t), np.cos(2 * np.pi * SINE_HZ * t)], axis=1)
    coef, *_ = np.linalg.lstsq(basis, x, rcond=None)
    return np.hypot(*coef), np.sqrt(np.mean((basis @ coef - x) ** 2))


def check_mp3(path):
    """Our decoded values against the sine and against what sox's own MP3 decoder makes of it."""
    values = np.fromfile(path, dtype="<f4").reshape(-1, 2)
    folder = os.path.dirname(path)
    reference = os.path.join(folder, "tone-by-sox.wav")
    subprocess.run(["sox", os.path.join(folder, "tone.mp3"), "-e", "floating-point", reference], check=True)
    with open(reference, "rb") as f:
        data = f.read()
    at = data.index(b"data") + 8
    theirs = np.frombuffer(data[at:at + struct.unpack_from("<I", data, at - 4)[0]], dtype="<f4").reshape(-1, 2)
    assert abs(len(values) - len(theirs)) <= 2304, "length %d, sox %d" % (len(values), len(theirs))
    assert np.array_equal(values[:, 0], values[:, 1]), "channels differ"
    amplitude, error = sine_fit(values[:, 0])
    their_amplitude, _ = sine_fit(theirs[:, 0])
    assert abs(amplitude - their_amplitude) < 0.002, "amplitude %f, sox %f" % (amplitude, their_amplitude)
    assert abs(amplitude - 0.5) < 0.03 and error < 0.005, "amplitude %f, error %f" % (amplitude, error)
    print("ok mp3")


def check_written(folder):
    x = np.fromfile(os.path.join(folder, "input.f32"), dtype="<f4")
    xd = x.astype(np.float64)
    expected = {
        8: np.clip(np.trunc((x + np.float32(1)).astype(np.float64) * 128), 0, 255),
        16: np.clip(np.trunc(xd * 32768), -32768, 32767),
        24: np.clip(np.trunc(xd * 2.0 ** 31), -2 ** 31, 2 ** 31 - 1).astype(np.int64) >> 8,
        32: np.clip(np.trunc(xd * 2.0 ** 31), -2 ** 31, 2 ** 31 - 1),
    }
    for bits in (8, 16, 24, 32):
        with wave.open(os.path.join(folder, "out%d.wav" % bits), "rb") as w:
            assert (w.getnchannels(), w.getframerate(), w.getsampwidth()) == (2, 48000, bits // 8)
            raw = w.readframes(w.getnframes())
        if bits == 8:
            got = np.frombuffer(raw, dtype=np.uint8).astype(np.int64)
        elif bits == 24:
            b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).astype(np.int64)
            got = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
            got = np.where(got >= 1 << 23, got - (1 << 24), got)
        else:
            got = np.frombuffer(raw, dtype="<i%d" % (bits // 8)).astype(np.int64)
        assert np.array_equal(got, expected[bits].astype(np.int64)), "out%d.wav" % bits
        print("ok int%d" % bits)
    with open(os.path.join(folder, "outfloat.wav"), "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and struct.unpack_from("<I", data, 4)[0] == len(data) - 8
    assert data[12:16] == b"fmt " and struct.unpack_from("<IHH", data, 16) == (18, 3, 2)
    assert data[38:42] == b"data" and struct.unpack_from("<I", data, 42)[0] == 4 * len(x)
    assert np.array_equal(np.frombuffer(data[46:], dtype="<f4"), x, equal_nan=True)
    print("ok float")


if __name__ == "__main__":
    {"write": write, "check-mp3": check_mp3, "check-written": check_written}[sys.argv[1]](sys.argv[2])
