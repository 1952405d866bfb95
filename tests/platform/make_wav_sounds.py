#!/usr/bin/env python3
"""Writes WAV files for the sound player's tests into a folder, each with a .raw file of the
interleaved sample bytes that the player must hand to its device: integer PCM through python's
wave module (8-bit mono, 16-bit stereo, 24-bit mono), IEEE float and extensible PCM written with
struct, with an odd-sized chunk before the samples, and files that are no playable sound.

    make_wav_sounds.py FOLDER
"""
import math
import os
import struct
import sys
import wave


def samples(n, scale, offset=0):
    return [int(offset + scale * math.sin(2 * math.pi * 440 * i / 8000)) for i in range(n)]


def write_wave(path, channels, width, rate, frames):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames)
    return frames


def riff(chunks):
    body = b"WAVE" + b"".join(tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
                              for tag, data in chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main(folder):
    out = {}
    out["u8"] = write_wave(os.path.join(folder, "u8.wav"), 1, 1, 8000, bytes(s & 0xFF for s in samples(400, 100, 128)))
    stereo = b"".join(struct.pack("<hh", a, -a) for a in samples(500, 20000))
    out["s16"] = write_wave(os.path.join(folder, "s16.wav"), 2, 2, 8000, stereo)
    out["s24"] = write_wave(os.path.join(folder, "s24.wav"), 1, 3, 8000,
                            b"".join(struct.pack("<i", s)[:3] for s in samples(300, 4000000)))
    floats = b"".join(struct.pack("<f", s / 1000.0) for s in samples(256, 900))
    fmt = struct.pack("<HHIIHH", 3, 1, 8000, 8000 * 4, 4, 32)
    with open(os.path.join(folder, "f32.wav"), "wb") as f:
        f.write(riff([(b"fmt ", fmt), (b"LIST", b"odd"), (b"data", floats)]))
    out["f32"] = floats
    # Extensible: the sub-format's first two bytes say PCM.
    ext = struct.pack("<HHIIHHHHI", 0xFFFE, 2, 8000, 8000 * 4, 4, 16, 22, 16, 3) + struct.pack("<H", 1) + bytes(14)
    with open(os.path.join(folder, "ext16.wav"), "wb") as f:
        f.write(riff([(b"fmt ", ext), (b"data", stereo)]))
    out["ext16"] = stereo
    for name, data in out.items():
        with open(os.path.join(folder, name + ".raw"), "wb") as f:
            f.write(data)
    # No playable sound: text, a-law samples, samples before the format.
    with open(os.path.join(folder, "text.wav"), "wb") as f:
        f.write(b"not a wave file at all")
    with open(os.path.join(folder, "alaw.wav"), "wb") as f:
        f.write(riff([(b"fmt ", struct.pack("<HHIIHH", 6, 1, 8000, 8000, 1, 8)), (b"data", bytes(100))]))
    with open(os.path.join(folder, "nofmt.wav"), "wb") as f:
        f.write(riff([(b"data", bytes(100)), (b"fmt ", fmt)]))


if __name__ == "__main__":
    main(sys.argv[1])
