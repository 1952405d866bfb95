"""The sequencer's records written by hand from their layout, for the checks that hand module files
with tracks to wirebench: a track component's record (order index, flags, value, clips), a clip
(kind, name, colour, start, length unit and value, offset, media index) and the media records
that follow a clip whose media index is -2.
"""
import struct

SAMPLES, BEATS = 0, 1


def _str(text):
    data = text.encode("latin-1")
    assert len(data) < 255
    return bytes([len(data)]) + data


def wave(frames, channels, rate, name="wave"):
    """An audio medium: `frames` a list of frames, each a list of `channels` floats."""
    out = _str(name) + b"\0" + struct.pack("<iii", len(frames), channels, rate)
    return out + b"".join(struct.pack("<%df" % channels, *f) for f in frames)


def midi(events, length, name="midi"):
    """A MIDI medium: `events` a list of (beats, bytes)."""
    out = _str(name) + b"\0" + struct.pack("<di", length, len(events))
    for time, data in events:
        out += struct.pack("<di", time, len(data)) + bytes(data)
    return out


def points(pairs, name="points"):
    """An automation medium: (beats, value) pairs."""
    out = _str(name) + b"\0" + struct.pack("<i", len(pairs))
    return out + b"".join(struct.pack("<df", t, v) for t, v in pairs)


def clip(kind, start, length, unit, offset, media, name="clip", media_index=-2):
    """A clip record with its kind in front; `media` the medium's record (or None)."""
    index = media_index if media is not None else -1
    out = struct.pack("<i", kind) + _str(name) + struct.pack("<ididdi", 8, start, unit, length, offset, index)
    return out + (media if media is not None and index == -2 else b"")


def track(clips, mute=0, solo=0, arm=0, value=1.0, order=-1):
    """A track component's record: its whole own data."""
    return (struct.pack("<i", order) + bytes([1, mute, solo, arm]) + struct.pack("<fi", value, len(clips)) +
            b"".join(clips))


def data(record):
    """The "data" of a component in a module JSON tree."""
    return [{"hex": record.hex()}]
