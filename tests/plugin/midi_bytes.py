#!/usr/bin/env python3
"""Prints the bytes of MIDI messages as mido builds them, one line of hex per input line, for the
plug-in tests' MIDI conversions. Each input line: KIND CHANNEL A B, where KIND is note_on,
note_off (A note, B velocity), control_change (A controller, B value), pitchwheel (A the 14-bit
value 0..16383) or aftertouch (A value)."""
import sys

import mido

for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    kind, channel, a, b = parts[0], int(parts[1]), int(parts[2]), int(parts[3])
    if kind in ("note_on", "note_off"):
        msg = mido.Message(kind, channel=channel, note=a, velocity=b)
    elif kind == "control_change":
        msg = mido.Message(kind, channel=channel, control=a, value=b)
    elif kind == "pitchwheel":
        msg = mido.Message(kind, channel=channel, pitch=a - 8192)
    elif kind == "aftertouch":
        msg = mido.Message(kind, channel=channel, value=a)
    else:
        raise SystemExit("unknown kind " + kind)
    print(" ".join("%02X" % x for x in msg.bytes()))
