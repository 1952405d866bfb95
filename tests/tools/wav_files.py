"""WAV files read and written with Python's struct and numpy, independently of the library that
`wirebench render` uses: 16-bit PCM and 32-bit float, any channel count. Imported by the render
checks and the main job."""
import struct

import numpy as np


def write_wav(path, samples, rate, float32=True):
    """samples: an array of shape (frames, channels) with values in [-1, 1]."""
    samples = np.asarray(samples, dtype=np.float64)
    frames, channels = samples.shape
    if float32:
        fmt, width, data = 3, 4, samples.astype("<f4").tobytes()
    else:
        fmt, width = 1, 2
        data = np.round(np.clip(samples, -1, 1) * 32767).astype("<i2").tobytes()
    header = struct.pack("<4sI4s", b"RIFF", 36 + len(data), b"WAVE")
    header += struct.pack("<4sIHHIIHH", b"fmt ", 16, fmt, channels, rate, rate * channels * width,
                          channels * width, 8 * width)
    with open(path, "wb") as f:
        f.write(header + struct.pack("<4sI", b"data", len(data)) + data)


def read_wav(path):
    """(samples as float64 of shape (frames, channels), rate, format tag, bits per sample)."""
    with open(path, "rb") as f:
        data = f.read()
    riff, _, wave = struct.unpack_from("<4sI4s", data, 0)
    assert riff == b"RIFF" and wave == b"WAVE", "not a RIFF WAVE file"
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        tag, size = struct.unpack_from("<4sI", data, pos)
        chunk = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", chunk, 0)
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                fmt = (struct.unpack_from("<H", chunk, 24)[0],) + fmt[1:]
        elif tag == b"data":
            body = chunk
        pos += 8 + size + (size & 1)
    assert fmt and body is not None, "no fmt or data chunk"
    tag, channels, rate, _, _, bits = fmt
    if tag == 3 and bits == 32:
        samples = np.frombuffer(body, dtype="<f4").astype(np.float64)
    elif tag == 1 and bits == 16:
        samples = np.frombuffer(body, dtype="<i2").astype(np.float64) / 32768.0
    else:
        raise ValueError(f"unsupported WAV format {tag}/{bits}")
    return samples.reshape(-1, channels), rate, tag, bits
