#!/usr/bin/env python3
"""Renders the fixture modules with `wirebench render` and compares the WAV it writes sample for
sample with what numpy computes from the input. Prints "ok CASE" per case, or what differs and
exits 1.

    check_render.py TOOL FIXTURES_DIR WORK_DIR CASE...

Cases: passthrough, odd-block, pcm-input, split, short, silence, narrow-input, gain (a module
built with `wirebench module build` from fixtures/gain.json: DSP code out = in * 0.5), midi (the
events of a MIDI file written here with struct come back out of the host MIDI output at their
frames).
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wav_files import read_wav, write_wav  # noqa: E402


def noise(frames, channels, seed):
    rng = np.random.default_rng(seed)
    return rng.uniform(-1, 1, size=(frames, channels)).astype(np.float32).astype(np.float64)


def run(cmd):
    r = wbrun.call(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


def render(tool, module, out, *args, printed=None):
    text = run([tool, "render", module, "--out", out, *args])
    if printed is not None:
        printed.extend(text.splitlines())
    return read_wav(out)


def write_midi_file(path, events, division=480):
    """A format 0 standard MIDI file at the default tempo (120 quarter notes a minute): events are
    (tick, bytes) in time order."""
    track = b""
    last = 0
    for tick, data in events:
        delta = tick - last
        last = tick
        var = [delta & 0x7F]
        delta >>= 7
        while delta:
            var.insert(0, 0x80 | (delta & 0x7F))
            delta >>= 7
        track += bytes(var) + bytes(data)
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(struct.pack(">4sIHHH", b"MThd", 6, 0, 1, division))
        f.write(struct.pack(">4sI", b"MTrk", len(track)) + track)


def expect(name, got, rate, want, want_rate):
    samples, got_rate, tag, bits = got
    problems = []
    if (tag, bits) != (3, 32):
        problems.append(f"format {tag}/{bits}, not 32-bit float")
    if got_rate != want_rate:
        problems.append(f"rate {got_rate}, not {want_rate}")
    if samples.shape != want.shape:
        problems.append(f"shape {samples.shape}, not {want.shape}")
    elif not np.array_equal(samples, want):
        bad = np.argwhere(samples != want)[0]
        problems.append(f"first difference at frame {bad[0]} channel {bad[1]}: "
                        f"{samples[tuple(bad)]!r} instead of {want[tuple(bad)]!r}")
    if problems:
        raise AssertionError(f"{name}: " + "; ".join(problems))


def main():
    tool, fixtures, work = sys.argv[1:4]
    passthrough = os.path.join(fixtures, "passthrough.bin")
    split = os.path.join(fixtures, "two_in_four_out.bin")
    out = os.path.join(work, "out.wav")
    stereo = os.path.join(work, "in.wav")
    x = noise(1000, 2, 1)
    write_wav(stereo, x, 48000)
    failed = False
    for case in sys.argv[4:]:
        try:
            if case == "passthrough":
                expect(case, render(tool, passthrough, out, "--in", stereo), 48000, x, 48000)
            elif case == "odd-block":
                # Blocks of 37 frames: the last block is short; the host input follows each block.
                expect(case, render(tool, passthrough, out, "--in", stereo, "--block", "37"), 48000, x, 48000)
            elif case == "pcm-input":
                # 16-bit input at 44100 Hz: the rate is the input's, the samples its values / 32768.
                pcm = os.path.join(work, "pcm.wav")
                write_wav(pcm, x, 44100, float32=False)
                want, _, _, _ = read_wav(pcm)
                expect(case, render(tool, passthrough, out, "--in", pcm), 44100, want, 44100)
            elif case == "split":
                a = x[:, 0].astype(np.float32)
                b = x[:, 1].astype(np.float32)
                want = np.stack([a, b, a + b, np.zeros_like(a)], axis=1).astype(np.float64)
                expect(case, render(tool, split, out, "--in", stereo, "--rate", "96000"), 96000, want, 96000)
            elif case == "short":
                expect(case, render(tool, passthrough, out, "--in", stereo, "--frames", "100"), 48000, x[:100], 48000)
            elif case == "silence":
                expect(case, render(tool, passthrough, out, "--frames", "300"), 48000, np.zeros((300, 2)), 48000)
            elif case == "narrow-input":
                # One input channel for a two-channel module: the second is silence; frames past
                # the input's end are silence too.
                mono = os.path.join(work, "mono.wav")
                write_wav(mono, x[:, :1], 48000)
                want = np.zeros((1200, 2))
                want[:1000, 0] = x[:, 0]
                expect(case, render(tool, passthrough, out, "--in", mono, "--frames", "1200"), 48000, want, 48000)
            elif case == "gain":
                gain = os.path.join(work, "gain.bin")
                run([tool, "module", "build", os.path.join(fixtures, "gain.json"), gain])
                mono = os.path.join(work, "mono.wav")
                write_wav(mono, x[:, :1], 48000)
                want = (x[:, :1].astype(np.float32) * np.float32(0.5)).astype(np.float64)
                expect(case, render(tool, gain, out, "--in", mono), 48000, want, 48000)
            elif case == "midi":
                # Ticks of 480 to the quarter note at 120 a minute: tick t is frame t * 50 at
                # 48000 Hz. 12050 falls inside a block of 64, so the block is split there.
                midi = os.path.join(work, "in.mid")
                sent = [(0, [0x90, 60, 100]), (241, [0xB3, 7, 99]), (241, [0x80, 60, 0]), (600, [0xE0, 0, 64])]
                write_midi_file(midi, sent)
                mono = os.path.join(work, "mono.wav")
                write_wav(mono, x[:, :1], 48000)
                printed = []
                got = render(tool, os.path.join(fixtures, "midi_through.bin"), out, "--in", mono,
                             "--frames", "40000", "--midi", midi, printed=printed)
                want = np.zeros((40000, 1))
                want[:1000, 0] = x[:, 0]
                expect(case, got, 48000, want, 48000)
                lines = [f"midi out at frame {t * 50}: " + " ".join(f"{b:02X}" for b in data) for t, data in sent
                         if t * 50 < 40000]
                if printed[1:] != [f"MIDI: {len(lines)} messages in, {len(lines)} out"] + lines:
                    raise AssertionError("midi: printed " + repr(printed))
            else:
                raise AssertionError(f"unknown case {case}")
            print(f"ok {case}")
        except AssertionError as e:
            print(f"FAILED {e}")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
