#!/usr/bin/env python3
"""Polyphony through `wirebench render --midi`: JSON schematics with MIDI to voices, voices to
poly, a poly section and a poly-to-mono mixer, played by MIDI files written here with mido, and
checked with numpy. Prints "ok CASE" per case, or what differs, and exits 1.

    check_poly.py TOOL WORK_DIR CASE...

Cases:
  instrument   the test instrument (MIDI to voices, a sine oscillator at the note frequency, an
               attack/release envelope that tells the voice manager when it has finished, poly to
               mono, host audio output): silence before the first note, the level of each chord
               while it is held, the spectrum peaks at the notes' frequencies (numpy's equal
               temperament), a release tail that falls, and silence once the voices have ended.
  frequencies  the note-frequency output of voices to poly for all 128 notes, one at a time,
               against numpy's table (440 Hz at note 69, 2^(1/12) a step, in float64, stored as
               float32) divided by half the sample rate: within one float32 ulp.
  mixers       three held notes through the sum, maximum and minimum mixers at once, on the
               velocity output (velocity / 127): sum, largest, smallest.
  sampler      the stream value sampler on poly streams through `wirebench run`: notes start and
               end between the steps; at each trigger the sampler gives the value of every lane
               that plays, voice after voice (a python model of the voice manager's lane
               allocation), of a poly section that counts its samples (velocity * 1000 + count,
               in float32) and of the gate (a PolyBoolean: 1 while held, 0 once released until
               the lane is freed).
  bus          a poly section carried over a bus into a module: per-voice initialisation and the
               envelope stage that ends the voice reach through the bus ends.
  routed       the voices' velocity through a selector, a multiplexer and a modulation matrix.

The MIDI file's end-of-track lies after the render's length, since the file reader closes notes
still open at the end of a track.
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402  (the shared harness: one wirebench process per table)
from wav_files import read_wav  # noqa: E402

RATE = 48000
f32 = np.float32

# Connector types.
MIDI, MONO, BOOLEAN, STRING, BUS = 4, 6, 15, 1, 21
# Type ids.
MODULE_IN, MODULE_OUT = 138, 139
BUS_CREATE, BUS_EXTRACT = 134, 200
SELECTOR, MULTIPLEXER, MOD_MATRIX = 137, 149, 541
POLY = 5
MIDI_TO_VOICE, VOICES_TO_POLY = 492, 610
SINE, ASM, DSP, STAGE, NOT = 33, 22, 154, 481, 256
POLY_TO_MONO, POLY_TO_MONO_MAX, POLY_TO_MONO_MIN = 8, 1113, 1112

# Voices to poly outputs.
FREQUENCY, NOTE, VELOCITY, GATE = 0, 1, 2, 3

# Attack towards 1 and release towards 0, per sample; done (for the envelope stage component)
# once released and below 1e-4.
ENVELOPE = ("streamboolin gate; streamout env; streamboolout done;"
            "float level=0; float one=1; float attack=0.002; float decay=0.9995; float small=0.0001;"
            "movaps xmm0,level; movaps xmm1,one; subps xmm1,xmm0; mulps xmm1,attack; addps xmm1,xmm0;"
            "movaps xmm2,xmm0; mulps xmm2,decay;"
            "movaps xmm3,gate; andps xmm1,xmm3; andnps xmm3,xmm2; orps xmm1,xmm3;"
            "movaps level,xmm1; movaps env,xmm1;"
            "movaps xmm4,xmm1; cmpps xmm4,small,1; movaps xmm5,gate; andnps xmm5,xmm4; movaps done,xmm5;")
ATTACK, DECAY = 0.002, 0.9995
GAIN = "streamin osc; streamin env; streamin stage; streamout out;\r\nout = osc * env * 0.25;\r\n"


run = wbrun.output_with_data_home


def build(tool, work, name, comps, links):
    path = os.path.join(work, name + ".json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": name, "components": comps, "links": links}, f)
    blob = os.path.join(work, name + ".bin")
    run([tool, "module", "build", path, blob], work)
    return blob


def front(comps, links):
    """Host MIDI in -> MIDI to voices -> voices to poly; the index of voices to poly."""
    comps += [{"type": MODULE_IN, "label": "Notes", "x": 2, "y": 2, "outputs": [{"type": MIDI, "name": ""}]},
              {"type": MIDI_TO_VOICE, "label": "m2v", "x": 10, "y": 2},
              {"type": VOICES_TO_POLY, "label": "v2p", "x": 20, "y": 2}]
    links += [{"from": [0, 0], "to": [1, 0]}, {"from": [1, 0], "to": [2, 0]}]
    return 2


def output(comps, links, source, pin, label="Out"):
    comps.append({"type": MODULE_OUT, "label": label, "x": 60, "y": 2 + 4 * len(comps),
                  "inputs": [{"type": MONO, "name": ""}]})
    links.append({"from": [source, pin], "to": [len(comps) - 1, 0]})


def add(comps, c):
    comps.append(c)
    return len(comps) - 1


def midi_file(path, notes, end_seconds):
    """notes: (note, velocity, on seconds, off seconds); 120 bpm, 480 ticks a beat."""
    tick = lambda s: int(round(s * 960))  # noqa: E731
    wbrun.write_midi(path, [(n, v, tick(on), tick(off)) for n, v, on, off in notes], tick(end_seconds))


def render(tool, work, blob, midi, frames, name="out"):
    out = os.path.join(work, name + ".wav")
    run([tool, "render", blob, "--midi", midi, "--out", out, "--frames", str(frames), "--rate", str(RATE)], work)
    samples, rate = read_wav(out)[:2]
    if rate != RATE:
        raise AssertionError(f"rate {rate}")
    return samples


def note_hz(note):
    table = np.zeros(128)
    table[69] = 440.0
    step = 2.0 ** (1.0 / 12.0)
    for n in range(70, 128):
        table[n] = table[n - 1] * step
    for n in range(68, -1, -1):
        table[n] = table[n + 1] / step
    return table.astype(f32)[note]


def rms(x):
    return float(np.sqrt(np.mean(np.square(x.astype(np.float64))))) if len(x) else 0.0


def instrument_blob(tool, work):
    comps, links = [], []
    v2p = front(comps, links)
    sine = add(comps, {"type": SINE, "label": "osc", "x": 30, "y": 2})
    env = add(comps, {"type": ASM, "label": "env", "x": 30, "y": 12, "code": ENVELOPE})
    stage = add(comps, {"type": STAGE, "label": "stage", "x": 40, "y": 12})
    hold = add(comps, {"type": NOT, "label": "hold", "x": 35, "y": 20})
    gain = add(comps, {"type": DSP, "label": "gain", "x": 45, "y": 2, "code": GAIN})
    mix = add(comps, {"type": POLY_TO_MONO, "label": "mix", "x": 55, "y": 2})
    links += [{"from": [v2p, FREQUENCY], "to": [sine, 0]},
              {"from": [v2p, GATE], "to": [env, 0]},
              {"from": [env, 2], "to": [stage, 0]},  # done (output 0 of a code component is its text)
              {"from": [hold, 0], "to": [stage, 1]},
              {"from": [sine, 0], "to": [gain, 0]},
              {"from": [env, 1], "to": [gain, 1]},
              {"from": [stage, 0], "to": [gain, 2]},
              {"from": [gain, 1], "to": [mix, 0]}]
    output(comps, links, mix, 0)
    return build(tool, work, "instrument", comps, links)


def case_instrument(tool, work):
    blob = instrument_blob(tool, work)
    midi = os.path.join(work, "chords.mid")
    chord1 = [60, 64, 67]
    chord2 = [57, 60, 64, 69, 72]  # five notes: a second voice block
    notes = [(n, 100, 0.25, 0.75) for n in chord1] + [(n, 100, 1.0, 1.5) for n in chord2]
    midi_file(midi, notes, 4.0)
    frames = int(2.5 * RATE)
    x = render(tool, work, blob, midi, frames)[:, 0]
    seg = lambda a, b: x[int(a * RATE):int(b * RATE)]  # noqa: E731
    if np.max(np.abs(seg(0.0, 0.25))) != 0.0:
        raise AssertionError("sound before the first note")
    # While held (after the attack), each note is a sine of amplitude 0.25: the chord's RMS is
    # 0.25 * sqrt(n / 2) when the frequencies are apart.
    for chord, (a, b) in ((chord1, (0.4, 0.75)), (chord2, (1.15, 1.5))):
        got, want = rms(seg(a, b)), 0.25 * np.sqrt(len(chord) / 2.0)
        if abs(got - want) > 0.03 * want:
            raise AssertionError(f"chord {chord}: rms {got:.4f}, expected {want:.4f}")
        # The spectrum's strongest bins are the notes' frequencies.
        y = seg(a, b)
        spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y))))
        freqs = np.fft.rfftfreq(len(y), 1.0 / RATE)
        bins = set()
        for i in np.argsort(spectrum)[::-1]:
            if all(abs(int(i) - j) > 3 for j in bins):
                bins.add(int(i))
            if len(bins) == len(chord):
                break
        peaks = sorted(freqs[i] for i in bins)
        want_hz = sorted(float(note_hz(n)) for n in chord)
        for p, w in zip(peaks, want_hz):
            if abs(p - w) > 3.0:
                raise AssertionError(f"chord {chord}: peaks {peaks}, expected {want_hz}")
    # The release: the level falls (each 50 ms quieter than the one before) ...
    tail = [rms(seg(t, t + 0.05)) for t in (1.55, 1.6, 1.65, 1.7)]
    if not all(b < a for a, b in zip(tail, tail[1:])) or tail[0] < 0.01:
        raise AssertionError(f"release levels {tail}")
    # ... and once the envelopes have finished the voices end: exact silence.
    if np.max(np.abs(seg(2.3, 2.5))) != 0.0:
        raise AssertionError(f"no silence after the release: peak {np.max(np.abs(seg(2.3, 2.5)))}")


def case_frequencies(tool, work):
    comps, links = [], []
    v2p = front(comps, links)
    mix = add(comps, {"type": POLY_TO_MONO, "label": "mix", "x": 55, "y": 2})
    links.append({"from": [v2p, FREQUENCY], "to": [mix, 0]})
    output(comps, links, mix, 0)
    blob = build(tool, work, "frequencies", comps, links)
    midi = os.path.join(work, "scale.mid")
    step = 0.02  # each note held 10 ms
    midi_file(midi, [(n, 64, n * step, n * step + 0.01) for n in range(128)], 128 * step + 1.0)
    x = render(tool, work, blob, midi, int(128 * step * RATE) + 960)[:, 0].astype(f32)
    want = note_hz(np.arange(128)) / f32(RATE / 2.0)
    got = np.array([x[int((n * step + 0.005) * RATE)] for n in range(128)], dtype=f32)
    ulps = np.abs(got.view(np.int32).astype(np.int64) - want.view(np.int32).astype(np.int64))
    if np.max(ulps) > 1:
        n = int(np.argmax(ulps))
        raise AssertionError(f"note {n}: {got[n]!r}, numpy {want[n]!r} ({ulps[n]} ulps)")
    # Between the notes every voice has been freed: silence.
    if x[int(0.015 * RATE)] != 0.0:
        raise AssertionError(f"between notes: {x[int(0.015 * RATE)]}")


def case_mixers(tool, work):
    comps, links = [], []
    v2p = front(comps, links)
    kinds = (POLY_TO_MONO, POLY_TO_MONO_MAX, POLY_TO_MONO_MIN)
    for k, kind in enumerate(kinds):
        mix = add(comps, {"type": kind, "label": f"mix{k}", "x": 55, "y": 2 + 6 * k})
        links.append({"from": [v2p, VELOCITY], "to": [mix, 0]})
        output(comps, links, mix, 0, f"Out{k}")
    blob = build(tool, work, "mixers", comps, links)
    midi = os.path.join(work, "three.mid")
    velocities = (20, 90, 55)
    midi_file(midi, [(60 + i, v, 0.01, 0.2) for i, v in enumerate(velocities)], 1.0)
    x = render(tool, work, blob, midi, int(0.1 * RATE))
    at = int(0.05 * RATE)
    v = np.array(velocities, dtype=f32) / f32(127.0)
    want = (v[0] + v[1] + v[2], np.max(v), np.min(v))
    for k in range(3):
        if abs(float(x[at, k]) - float(want[k])) > 1e-6:
            raise AssertionError(f"mixer {k}: {x[at, k]}, expected {want[k]}")


# Counts the samples of each lane since its note started; velocity * 1000 added.
COUNTER = "polyin vel; polyout out; float n=0; n = n + 1; out = vel * 1000 + n;"
FLOAT_ARRAY, TRIGGER = 23, 9
POLY, POLY_BOOLEAN = 5, 25
SAMPLER = 1104


def run_steps(tool, work, path, steps):
    """`wirebench run` with the steps: the printed lines after the load and each step, as dicts."""
    return wbrun.parse_run_blocks(run([tool, "run", path] + wbrun.flags("--step", steps), work))


class Voices:
    """The voice manager's allocation: a note takes the lowest free lane of the first active
    voice that has one, else a new voice at the end; a released lane is freed by the sweep at the
    end of the next rendered block (no envelope decides otherwise), and a voice whose four lanes
    are free leaves the list."""

    def __init__(self):
        self.voices = []  # each a list of four lanes: None or [note, velocity, count, held]

    def start(self, note, velocity):
        for lanes in self.voices:
            for k in range(4):
                if lanes[k] is None:
                    lanes[k] = [note, velocity, 0, True]
                    return
        self.voices.append([[note, velocity, 0, True], None, None, None])

    def release(self, note):
        for lanes in self.voices:
            for lane in lanes:
                if lane and lane[0] == note and lane[3]:
                    lane[3] = False
                    return

    def render(self, samples):
        if samples == 0:
            return
        for lanes in self.voices:
            for lane in lanes:
                if lane:
                    lane[2] += samples
        for lanes in self.voices:
            for k in range(4):
                if lanes[k] and not lanes[k][3]:
                    lanes[k] = None
        self.voices = [lanes for lanes in self.voices if any(lanes)]

    def values(self):
        counted, gates = [], []
        for lanes in self.voices:
            for lane in lanes:
                if lane:
                    velocity = f32(lane[1]) / f32(127.0)
                    counted.append(float(f32(velocity * f32(1000.0)) + f32(lane[2])))
                    gates.append(1.0 if lane[3] else 0.0)
        return counted, gates


def case_sampler(tool, work):
    comps, links = [], []
    v2p = front(comps, links)
    counter = add(comps, {"type": DSP, "label": "count", "x": 30, "y": 2, "code": COUNTER})
    mix = add(comps, {"type": POLY_TO_MONO, "label": "mix", "x": 45, "y": 2})
    go = add(comps, {"type": MODULE_IN, "label": "t", "x": 2, "y": 20, "outputs": [{"type": TRIGGER, "name": ""}]})
    counted = add(comps, {"type": SAMPLER, "label": "S", "x": 45, "y": 10, "data": [{"u32": POLY}]})
    gate = add(comps, {"type": SAMPLER, "label": "G", "x": 45, "y": 16, "data": [{"u32": POLY_BOOLEAN}]})
    links += [{"from": [v2p, VELOCITY], "to": [counter, 0]}, {"from": [counter, 1], "to": [mix, 0]},
              {"from": [counter, 1], "to": [counted, 0]}, {"from": [go, 0], "to": [counted, 1]},
              {"from": [v2p, GATE], "to": [gate, 0]}, {"from": [go, 0], "to": [gate, 1]}]
    for label, source, y in (("values", counted, 30), ("gates", gate, 34)):
        comps.append({"type": MODULE_OUT, "label": label, "x": 60, "y": y, "inputs": [{"type": FLOAT_ARRAY, "name": ""}]})
        links.append({"from": [source, 0], "to": [len(comps) - 1, 0]})
    output(comps, links, mix, 0)
    path = os.path.join(work, "sampler.json")
    with open(path, "w") as f:
        json.dump({"type": 1, "label": "sampler", "components": comps, "links": links}, f)

    # (step, the model's change): notes on and off as MIDI messages, samples rendered, triggers.
    on = lambda n, v: ('Notes="90 %02X %02X"' % (n, v), lambda m: m.start(n, v))  # noqa: E731
    off = lambda n: ('Notes="80 %02X 00"' % n, lambda m: m.release(n))  # noqa: E731
    samples = lambda k: ("samples:%d" % k, lambda m: m.render(k))  # noqa: E731
    trigger = ("t!", None)
    plan = [trigger, on(60, 100), samples(3), trigger, on(62, 20), on(64, 127), on(65, 1), samples(2), trigger,
            on(67, 64), samples(5), trigger,  # five notes: a second voice
            off(62), off(64), trigger,  # released, not yet freed: gates 0
            samples(1), trigger,  # freed: the first voice keeps lanes 0 and 3, the second lane 0
            on(69, 90), samples(4), trigger,  # the lowest free lane of the first voice
            off(60), off(65), off(69), samples(64), trigger,  # the first voice leaves
            off(67), samples(1), trigger]  # none left
    model = Voices()
    prints = run_steps(tool, work, path, [step for step, _ in plan])
    if len(prints) != len(plan) + 1:
        raise AssertionError(f"{len(prints)} prints for {len(plan)} steps")
    last = ([], [])
    for k, (step, change) in enumerate(plan):
        if change:
            change(model)
        if step == "t!":
            last = model.values()
        got = (prints[k + 1]["values"], prints[k + 1]["gates"])
        # The printed values have nine significant digits: the same float32.
        as_f32 = lambda values: [f32(v) for v in values]  # noqa: E731
        if (as_f32(got[0]), as_f32(got[1])) != (as_f32(last[0]), as_f32(last[1])):
            raise AssertionError(f"after step {k} ({step}): {got}, expected {last}")


def envelope_levels(held, released):
    """The test envelope's level, sample by sample, in float32 as its code computes it: `held`
    samples of attack from 0, then `released` samples of decay."""
    level, one, attack, decay = f32(0), f32(1), f32(ATTACK), f32(DECAY)
    out = []
    for _ in range(held):
        level = f32(f32(f32(one - level) * attack) + level)
        out.append(level)
    for _ in range(released):
        level = f32(level * decay)
        out.append(level)
    return np.array(out, dtype=f32)


def case_bus(tool, work):
    """The poly section crosses a bus into a module: the envelope's level and its stage (the
    component that tells the voice manager when a voice has finished) are elements "e" and "s"
    of a bus creator at the top; inside a module a bus extractor takes them (names "s, e", so
    in another order) to two poly-to-mono mixers. The voice block's variables behind the bus
    are initialised for every voice (else the envelope's constants would read 0 and it would
    stay silent), the level follows the envelope's float32 arithmetic, and the stage registered
    through the bus ends the voice: exact silence after the release."""
    comps, links = [], []
    v2p = front(comps, links)
    env = add(comps, {"type": ASM, "label": "env", "x": 30, "y": 12, "code": ENVELOPE})
    stage = add(comps, {"type": STAGE, "label": "stage", "x": 40, "y": 12})
    hold = add(comps, {"type": NOT, "label": "hold", "x": 35, "y": 20})
    names = add(comps, {"type": MODULE_IN, "label": "cn", "x": 2, "y": 30, "outputs": [{"type": STRING}]})
    inner_names = add(comps, {"type": MODULE_IN, "label": "en", "x": 2, "y": 34, "outputs": [{"type": STRING}]})
    creator = add(comps, {"type": BUS_CREATE, "label": "create", "x": 45, "y": 30,
                          "data": [{"u8": 2}, {"f32": 6}]})
    inner = add(comps, {
        "type": 1, "label": "inner", "x": 55, "y": 30,
        "components": [
            {"type": MODULE_IN, "label": "en", "x": 1, "y": 2, "outputs": [{"type": STRING}]},
            {"type": MODULE_IN, "label": "bus", "x": 1, "y": 4, "outputs": [{"type": BUS}]},
            {"type": BUS_EXTRACT, "label": "extract", "x": 10, "y": 2, "data": [{"u8": 2}, {"f32": 6}]},
            {"type": POLY_TO_MONO, "label": "mix_s", "x": 20, "y": 2},
            {"type": POLY_TO_MONO, "label": "mix_e", "x": 20, "y": 6},
            {"type": MODULE_OUT, "label": "level", "x": 30, "y": 2, "inputs": [{"type": MONO}]},
            {"type": MODULE_OUT, "label": "stage", "x": 30, "y": 4, "inputs": [{"type": MONO}]}],
        "links": [{"from": [0, 0], "to": [2, 0]}, {"from": [1, 0], "to": [2, 1]},
                  {"from": [2, 0], "to": [3, 0]}, {"from": [2, 1], "to": [4, 0]},
                  {"from": [4, 0], "to": [5, 0]}, {"from": [3, 0], "to": [6, 0]}]})
    links += [{"from": [v2p, GATE], "to": [env, 0]},
              {"from": [env, 2], "to": [stage, 0]},
              {"from": [hold, 0], "to": [stage, 1]},
              {"from": [names, 0], "to": [creator, 0]},
              {"from": [env, 1], "to": [creator, 1]},
              {"from": [stage, 0], "to": [creator, 2]},
              {"from": [inner_names, 0], "to": [inner, 0]},
              {"from": [creator, 0], "to": [inner, 1]}]
    level = add(comps, {"type": MODULE_OUT, "label": "Level", "x": 70, "y": 30, "inputs": [{"type": MONO}]})
    staged = add(comps, {"type": MODULE_OUT, "label": "Stage", "x": 70, "y": 34, "inputs": [{"type": MONO}]})
    links += [{"from": [inner, 0], "to": [level, 0]}, {"from": [inner, 1], "to": [staged, 0]}]
    blob = build(tool, work, "bus", comps, links)
    midi = os.path.join(work, "one.mid")
    on, off = 0.05, 0.3
    midi_file(midi, [(60, 100, on, off)], 2.0)
    out = os.path.join(work, "bus.wav")
    run([tool, "render", blob, "--midi", midi, "--out", out, "--frames", str(int(1.5 * RATE)), "--rate", str(RATE),
         "--set", 'cn="e, s"', "--set", 'en="s,e"'], work)
    x = read_wav(out)[0][:, 0].astype(f32)
    start = int(np.argmax(x != 0))
    if x[start] == 0 or abs(start - on * RATE) > 64:
        raise AssertionError(f"the level starts at sample {start}, the note at {on * RATE}")
    held = int(round((off - on) * RATE))
    want = envelope_levels(held, int(0.2 * RATE))
    got = x[start:start + len(want)]
    worst = float(np.max(np.abs(got[:held - 64] - want[:held - 64])))
    if worst > 1e-6:
        raise AssertionError(f"held level differs from the envelope by {worst}")
    if not (got[held + 2000] < got[held + 1000] < got[held] and got[held] > 0.9):
        raise AssertionError(f"no release: {got[held]}, {got[held + 1000]}, {got[held + 2000]}")
    if np.max(np.abs(x[int(1.3 * RATE):])) != 0.0:
        raise AssertionError(f"the voice did not end: {np.max(np.abs(x[int(1.3 * RATE):]))}")


def case_routed(tool, work):
    """The velocity output reaches its mixers through a selector and a multiplexer (the poly end
    points are found through both, the selected route only carries the voices) and through a
    modulation matrix routing input 0 to output 1."""
    comps, links = [], []
    v2p = front(comps, links)
    sel = add(comps, {"type": SELECTOR, "label": "sel", "x": 30, "y": 2, "data": [{"i32": 2}, {"i32": POLY}]})
    mux = add(comps, {"type": MULTIPLEXER, "label": "mux", "x": 30, "y": 12, "data": [{"i32": 2}, {"i32": POLY}]})
    matrix = add(comps, {"type": MOD_MATRIX, "label": "matrix", "x": 30, "y": 22,
                         "data": [{"i32": POLY}, {"i32": 2}, {"i32": 2}, {"str": ""}]})
    routes = add(comps, {"type": MODULE_IN, "label": "routes", "x": 2, "y": 30, "outputs": [{"type": STRING}]})
    links += [{"from": [v2p, VELOCITY], "to": [sel, 1]}, {"from": [v2p, VELOCITY], "to": [mux, 1]},
              {"from": [v2p, VELOCITY], "to": [matrix, 1]}, {"from": [routes, 0], "to": [matrix, 0]}]
    for k, (source, pin) in enumerate(((sel, 0), (mux, 0), (mux, 1), (matrix, 1))):
        mix = add(comps, {"type": POLY_TO_MONO, "label": f"mix{k}", "x": 55, "y": 2 + 6 * k})
        links.append({"from": [source, pin], "to": [mix, 0]})
        output(comps, links, mix, 0, f"Out{k}")
    blob = build(tool, work, "routed", comps, links)
    midi = os.path.join(work, "two.mid")
    velocities = (40, 90)
    midi_file(midi, [(60 + i, v, 0.01, 0.2) for i, v in enumerate(velocities)], 1.0)
    out = os.path.join(work, "routed.wav")
    run([tool, "render", blob, "--midi", midi, "--out", out, "--frames", str(int(0.1 * RATE)), "--rate", str(RATE),
         "--set", 'routes="0,1"'], work)
    x = read_wav(out)[0]
    at = int(0.05 * RATE)
    total = float(sum(f32(v) / f32(127.0) for v in velocities))
    want = (total, total, 0.0, total)  # the multiplexer's unselected output carries nothing
    for k in range(4):
        if abs(float(x[at, k]) - want[k]) > 1e-6:
            raise AssertionError(f"route {k}: {x[at, k]}, expected {want[k]}")


CASES = {"instrument": case_instrument, "frequencies": case_frequencies, "mixers": case_mixers,
         "sampler": case_sampler, "bus": case_bus, "routed": case_routed}

if __name__ == "__main__":
    sys.exit(wbrun.run_asserting(CASES, sys.argv[1], sys.argv[2], sys.argv[3:]))
