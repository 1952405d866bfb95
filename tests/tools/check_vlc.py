#!/usr/bin/env python3
"""The VLC audio and video stream inputs of the 32-bit build through its `wirebench run`, inside
the i386 system (scripts/chroot32), against Debian's libvlc 3 with its i386 plug-ins, on media
made here: tone WAVs written by sox (left and right at different frequencies, another sample
rate, one channel, four channels) and MJPG AVIs written by python3-opencv with one solid colour
per frame. The audio's left and right spectra (numpy) peak at their tones, its state and position
follow start, pause, stop and the end; the video's bitmaps are a frame of cv2's own decode of the
same file (within the codecs' rounding), at the sizes the input gives them, one frame per request
in step mode; a vision component linked to the video input blurs its frames as cv2 blurs its
decode. A libvlc whose libvlc_new answers nothing (a stand-in built here) counts as
missing: each input's message once, nothing played, no crash. All runs go through one
`wirebench batch` per environment (tests/tools/wbrun.py).

    check_vlc.py BUILD32 SOURCE_DIR

Fails (does not skip) when the i386 system lacks libvlc or its plug-ins.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wbrun  # noqa: E402

AUDIO, VIDEO, TO_ARRAYS, BLUR = 603, 661, 553, 595
RATE = 22050
CAPTURE = 4096
PACED_BLOCKS = 12
TOOL = WORK = None


def module(components, inputs, outputs, links=()):
    """components: type ids; inputs and outputs: (component, pin, label, type) joined to module
    inputs and outputs; links: ((component, pin), (component, pin)) between the components."""
    return wbrun.chained("vlc", components, inputs, outputs, links, 20)


def run(case, m, steps, extra=(), env=None):
    """The printed blocks as dicts (one after the load and one per step)."""
    path = os.path.join(WORK, case + ".json")
    with open(path, "w") as f:
        json.dump(m, f)
    outputs = [c["label"] for c in m["components"] if c["type"] == 139]
    r = wbrun.call([TOOL, "run", path] + [a for s in steps for a in ("--step", s)] + list(extra),
                   capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise AssertionError("%s: exit %d: %s%s" % (case, r.returncode, r.stdout, r.stderr))
    lines = wbrun.parse_run(r.stdout)
    blocks = [dict(lines[k:k + len(outputs)]) for k in range(0, len(lines), len(outputs))]
    return blocks, r.stderr


def tone(name, rate, channels, *freqs, seconds=2):
    path = os.path.join(WORK, name + ".wav")
    subprocess.run(["sox", "-n", "-r", str(rate), "-b", "16", "-c", str(channels), path, "synth", str(seconds)] +
                   [a for f in freqs for a in ("sine", str(f))] + ["vol", "0.5"], check=True)
    return path


def peak(samples):
    """The frequency (Hz) of a capture's largest spectral peak, and its share of the energy."""
    x = np.asarray(samples, dtype=float)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum[1:])) + 1
    energy = float(np.sum(spectrum ** 2)) or 1.0
    share = float(np.sum(spectrum[max(k - 3, 0):k + 4] ** 2)) / energy
    return k * RATE / len(x), share


AUDIO_IN = [(0, 0, "Url", "String"), (0, 1, "Play", "Trigger"), (0, 2, "Pause", "Trigger"), (0, 3, "Stop", "Trigger"),
            (0, 4, "Seconds", "Float"), (1, 2, "Length", "Int"), (1, 3, "Grab", "Trigger")]
# The Mono output gives the engine its host output, which the blocks are rendered for.
AUDIO_OUT = [(0, 2, "State", "Int"), (0, 3, "Position", "Float"), (1, 0, "Left", "FloatArray"),
             (1, 1, "Right", "FloatArray"), (0, 0, "Out", "Mono")]


def audio_module():
    return module([AUDIO, TO_ARRAYS], AUDIO_IN, AUDIO_OUT, [((0, 0), (1, 0)), ((0, 1), (1, 1))])


def case_tones():
    """Left and right peak at their own tones: stereo at 44100 and at 32000 Hz (resampled to the
    engine's rate), a mono file on both sides, the first two of four channels."""
    problems = []
    files = [("stereo", tone("stereo", 44100, 2, 440, 1000, seconds=8), 440, 1000),
             ("rate", tone("rate", 32000, 2, 660, 1500, seconds=8), 660, 1500),
             ("mono", tone("mono", 44100, 1, 800, seconds=8), 800, 800),
             ("four", tone("four", 48000, 4, 300, 1200, 2000, 2500, seconds=8), 300, 1200)]
    for name, path, left, right in files:
        # The ring of a quarter second is its shortest, 11025 frames: the engine's reads, blocks of
        # 50 ms, start half a ring behind libvlc's writes, and the last ones are captured. libvlc
        # takes a second or more to start under the emulator on a busy machine, so the reads begin
        # 1.5 s after the start, and once more 5 s after it when that capture heard nothing yet
        # (the file lasts 8 s).
        # Each block of 50 ms is followed by 50 ms of the wall clock, so that the reads keep pace
        # with libvlc's writes however fast the blocks render (natively they take no time at all).
        paced = [step for _ in range(PACED_BLOCKS) for step in ("samples:%d" % (RATE // 20), "sleep:50")]
        for wait in (1500, 5000):
            blocks, _ = run("tones-" + name, audio_module(),
                            ["Seconds=0.1", "Length=%d" % CAPTURE, "Url=" + json.dumps(path), "Play!",
                             "sleep:%d" % wait] + paced + ["Grab!", "Stop!"], ["--rate", str(RATE)])
            heard = [v for side in ("Left", "Right") for v in (blocks[-2].get(side) or [])]
            if any(abs(v) > 1e-3 for v in heard):
                break
        grabbed = blocks[-2]
        for side, want in (("Left", left), ("Right", right)):
            got = grabbed.get(side)
            if not got or len(got) != CAPTURE:
                problems.append("%s %s: captured %r" % (name, side, None if not got else len(got)))
                continue
            freq, share = peak(got)
            if abs(freq - want) > 2 * RATE / CAPTURE or share < 0.5:
                problems.append("%s %s: peak at %.1f Hz (%.0f%% of the energy), expected %d Hz" %
                                (name, side, freq, 100 * share, want))
        if blocks[-3]["State"] != 1:
            problems.append("%s: state %r while capturing" % (name, blocks[-3]["State"]))
        if blocks[-1]["State"] != 0 or blocks[-1]["Position"] != 100:
            problems.append("%s: after stop %r" % (name, blocks[-1]))
    return problems


def case_states():
    """State and position through start, pause, resume, stop and the media's end."""
    problems = []
    path = tone("long", 44100, 2, 440, 1000, seconds=4)
    steps = ["Url=" + json.dumps(path), "Play!", "sleep:1500", "Pause!", "sleep:400", "sleep:400", "Pause!",
             "sleep:400", "Stop!", "Play!", "sleep:6000"]
    m = audio_module()
    # Every change of the position is sent (counted here), the end of a stop among them.
    m["components"].append({"type": 139, "label": "Sent", "x": 90, "y": 40, "inputs": [{"type": wbrun.TYPES["Trigger"]}]})
    m["links"].append({"from": [0, 3], "to": [len(m["components"]) - 1, 0]})
    blocks, _ = run("states", m, steps, ["--rate", str(RATE)])
    state = [b["State"] for b in blocks]
    pos = [b["Position"] for b in blocks]
    if state[0] != 0 or pos[0] != 0:
        problems.append("after the load: %r" % blocks[0])
    if state[3] != 1 or not 0 < pos[3] < 100:
        problems.append("playing: state %r, position %r" % (state[3], pos[3]))
    if state[4] != 2 or state[5] != 2 or state[6] != 2 or pos[5] != pos[6]:
        problems.append("paused: states %r, positions %r" % (state[4:7], pos[4:7]))
    if state[7] != 1 or state[8] != 1 or not pos[6] <= pos[8] < 100:
        problems.append("resumed: states %r, positions %r" % (state[7:9], pos[6:9]))
    if state[9] != 0 or pos[9] != 100 or blocks[9]["Sent"]["trigger"] < 1:
        problems.append("stopped: %r" % blocks[9])
    if state[11] != 0 or pos[11] != 100:
        problems.append("at the end: state %r, position %r" % (state[11], pos[11]))
    return problems


def colour(k):
    """Frame k's colour (BGR), far from that of every other of the first twenty."""
    return (37 * k + 20) % 256, (255 - 53 * k) % 256, (90 + 101 * k) % 256


def write_video(name, size, fps, count, frame):
    """An MJPG AVI of `count` frames (frame(k) draws frame k), and cv2's own decode of it."""
    path = os.path.join(WORK, name + ".avi")
    writer = cv2.VideoWriter(path, cv2.VideoWriter_fourcc(*"MJPG"), fps, size)
    for k in range(count):
        writer.write(frame(k))
    writer.release()
    capture = cv2.VideoCapture(path)
    decoded = []
    while True:
        ok, picture = capture.read()
        if not ok:
            break
        decoded.append(picture)
    return path, decoded


def video(name, size, fps, seconds):
    """An MJPG AVI of one solid colour per frame, and the colours cv2 decodes from it (BGR)."""
    w, h = size
    path, decoded = write_video(name, size, fps, int(fps * seconds), lambda k: np.full((h, w, 3), colour(k), np.uint8))
    return path, [picture.reshape(-1, 3).mean(axis=0) for picture in decoded]


def frame_of(picture, decoded, tolerance=10):
    """The index of the decoded frame whose colour every pixel of the picture has, or a reason."""
    if picture is None:
        return "no picture"
    pixels = picture.reshape(-1, 3).astype(float)
    k = int(np.argmin([np.abs(pixels.mean(axis=0) - c).max() for c in decoded]))
    d = float(np.abs(pixels - decoded[k]).max())
    return k if d <= tolerance else "differs from every frame by %.0f or more" % d


VIDEO_IN = [(0, 0, "Url", "String"), (0, 3, "Play", "Trigger"), (0, 6, "Stop", "Trigger"), (0, 7, "Step", "Boolean"),
            (0, 8, "Request", "Trigger")]
VIDEO_OUT = [(0, 0, "Image", "Bitmap"), (0, 0, "Frames", "Trigger"), (0, 1, "State", "Int"), (0, 2, "Position", "Float")]


def run_video(case, steps):
    folder = os.path.join(WORK, case)
    os.makedirs(folder, exist_ok=True)
    blocks, _ = run(case, module([VIDEO], VIDEO_IN, VIDEO_OUT), steps, ["--bitmap-dir", folder])

    def read(k):
        p = os.path.join(folder, "Image-%d.png" % k)
        return cv2.imread(p, cv2.IMREAD_COLOR) if os.path.exists(p) else None
    return blocks, read


def case_frames():
    """Frames at the source's size and at the fitted sizes of two larger ones match cv2's decode."""
    problems = []
    for name, size, fitted in (("small", (320, 240), (320, 240)), ("wide", (1920, 1080), (1600, 900)),
                               ("tall", (640, 1300), (591, 1200)), ("location", (320, 240), (320, 240))):
        path, decoded = video(name, size, 5, 4)
        url = "file://" + path if name == "location" else path  # a location (MRL) or a file path
        blocks, read = run_video("frames-" + name, ["Url=" + json.dumps(url), "Play!"] + ["sleep:300"] * 8 + ["Stop!"])
        want = {"width": fitted[0], "height": fitted[1]}
        arrived = [k for k in range(3, 11) if blocks[k]["Frames"]["trigger"] > 0]
        if not arrived or any(blocks[k]["Image"] != want for k in arrived) or blocks[arrived[0] - 1]["State"] != 1:
            problems.append("%s: while playing %r, expected pictures of %r" % (name, blocks[3:11], want))
            continue
        k = frame_of(read(arrived[0]), decoded)
        if not isinstance(k, int):
            problems.append("%s: %s" % (name, k))
        if blocks[11]["State"] != 0:
            problems.append("%s: after stop %r" % (name, blocks[11]))
    # A media without a size (here no file at all) is not played.
    blocks, _ = run_video("frames-none", ["Url=" + json.dumps(os.path.join(WORK, "none.avi")), "Play!", "sleep:500"])
    if blocks[3] != {"Image": None, "Frames": {"trigger": 0}, "State": 0, "Position": 0}:
        problems.append("no media: %r" % blocks[3])
    return problems


def case_steps():
    """In step mode no frame arrives unasked, and each request brings exactly one, later each time."""
    problems = []
    path, decoded = video("steps", (320, 240), 10, 6)
    steps = ["Step=true", "Url=" + json.dumps(path), "Play!", "sleep:1500", "Request!", "sleep:700", "sleep:700",
             "Request!", "sleep:700", "sleep:700", "Step=false", "Request!", "sleep:700"]
    blocks, read = run_video("steps", steps)
    counts = [b["Frames"]["trigger"] for b in blocks]
    # None unasked, one for each request, and out of step mode every frame (a request there is
    # ignored).
    if counts[:5] != [0] * 5 or sum(counts[5:8]) != 1 or sum(counts[8:11]) != 1 or counts[13] < 1:
        problems.append("frames sent per print: %r" % counts)
    got = [frame_of(read(k), decoded) for k in (5, 6, 7, 8, 9, 10) if counts[k] > 0]
    if not all(isinstance(k, int) for k in got) or got != sorted(set(got)):
        problems.append("requested frames: %r" % got)
    return problems


def case_vision():
    """A vision component linked to the video input takes its frames as OpenCV images: its blur of
    a frame is cv2's blur of cv2's own decode of that frame (within the decoders' rounding), and
    far from the frame unblurred."""
    w, h = 320, 240
    ys, xs = np.mgrid[0:h, 0:w]
    checker = (((xs // 16) + (ys // 16)) % 2 * 127).astype(np.uint8)[..., None]
    # Grey squares over a tint of the frame's own: the edges are luma alone, the chroma even.
    path, decoded = write_video("checker", (w, h), 5, 20,
                                lambda k: np.broadcast_to(np.array(colour(k), np.uint8) // 2, (h, w, 3)) + checker)
    folder = os.path.join(WORK, "vision")
    os.makedirs(folder, exist_ok=True)
    m = module([VIDEO, BLUR], [(0, 0, "Url", "String"), (0, 3, "Play", "Trigger"), (0, 6, "Stop", "Trigger"),
                               (1, 1, "KW", "Int"), (1, 2, "KH", "Int"), (1, 3, "SX", "Float")],
               [(1, 0, "Blurred", "Bitmap")], [((0, 0), (1, 0))])
    steps = ["KW=9", "KH=9", "SX=3", "Url=" + json.dumps(path), "Play!"] + ["sleep:300"] * 8 + ["Stop!"]
    blocks, _ = run("vision", m, steps, ["--bitmap-dir", folder])
    shown = [k for k in range(6, 14) if blocks[k]["Blurred"] == {"width": w, "height": h}]
    picture = cv2.imread(os.path.join(folder, "Blurred-%d.png" % shown[-1])) if shown else None
    if picture is None:
        return ["no blurred picture while playing: %r" % blocks[6:14]]
    means = picture.reshape(-1, 3).mean(axis=0)
    k = int(np.argmin([np.abs(f.reshape(-1, 3).mean(axis=0) - means).max() for f in decoded]))
    got = picture.astype(float)
    near = np.abs(got - cv2.GaussianBlur(decoded[k], (9, 9), 3, 3, borderType=4)).mean()
    far = np.abs(got - decoded[k]).mean()
    if near > 3 or far < 4 * near:
        return ["frame %d: %.1f from cv2's blur of its decode, %.1f from the decode" % (k, near, far)]
    return []


def case_missing():
    """A libvlc whose libvlc_new answers nothing counts as missing: each input's message once."""
    folder = os.path.join(WORK, "noplugins")
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["gcc", "-m32", "--sysroot=" + CHROOT, "-shared", "-fPIC", "-I", SOURCE, "-o",
                    os.path.join(folder, "libvlc.so.5"), os.path.join(SOURCE, "tests/tools/standins/libvlc_noplugins.c")],
                   check=True)
    log = os.path.join(folder, "calls.log")
    env = dict(os.environ, LD_LIBRARY_PATH=folder, VLC_STANDIN_LOG=log, WIREBENCH_DEBUG="1")
    m = module([AUDIO, VIDEO], [(0, 0, "Url", "String"), (0, 1, "Play", "Trigger"), (1, 0, "Url2", "String"),
                                (1, 3, "Play2", "Trigger")],
               [(0, 2, "State", "Int"), (1, 0, "Image", "Bitmap"), (1, 1, "State2", "Int")])
    wav = json.dumps(os.path.join(WORK, "stereo.wav"))
    blocks, err = run("missing", m, ["Url=" + wav, "Url2=" + wav, "Play!", "Play!", "Play2!", "Play2!"], env=env)
    problems = []
    for what in ("VLC audio", "VLC video"):
        n = err.count("To use the %s functions you need libvlc.so.5" % what)
        if n != 1:
            problems.append("missing: the %s message %d times" % (what, n))
    if any(b != {"State": 0, "Image": None, "State2": 0} for b in blocks):
        problems.append("missing: %r" % blocks)
    calls = open(log).read().split() if os.path.exists(log) else []
    if calls != ["libvlc_new"]:
        problems.append("missing: the stand-in was called %r" % calls)
    return problems


CASES = {"tones": case_tones, "states": case_states, "frames": case_frames, "steps": case_steps,
         "vision": case_vision, "missing": case_missing}
CHROOT = os.environ.get("WB_CHROOT32", "/var/lib/wirebench/bookworm-i386")
SOURCE = None


def main(argv):
    global TOOL, WORK, SOURCE
    build, SOURCE = os.path.abspath(argv[0]), os.path.abspath(argv[1])
    for need in ("usr/lib/i386-linux-gnu/libvlc.so.5",
                 "usr/lib/i386-linux-gnu/vlc/plugins/stream_out/libstream_out_smem_plugin.so",
                 "usr/lib/i386-linux-gnu/vlc/plugins/video_output/libvmem_plugin.so"):
        if not os.path.exists(os.path.join(CHROOT, need)):
            print("the i386 system lacks %s (libvlc5 and vlc-plugin-base, scripts/chroot32)" % need)
            return 1
    # The work folder lies in the tree, which the i386 system sees at the same path; the command
    # line runs there through a wrapper of its name, so that the batches of wbrun take it. Where
    # i386 programs run through an emulator, it is qemu 7.2's (scripts/chroot32 says why).
    WORK = tempfile.mkdtemp(prefix="vlc-check-", dir=build)
    TOOL = os.path.join(WORK, "wirebench")
    with open(TOOL, "w") as f:
        f.write('#!/bin/sh\ncd "%s" && exec bash scripts/chroot32 run env ${LD_LIBRARY_PATH:+LD_LIBRARY_PATH=$LD_LIBRARY_PATH} '
                '${VLC_STANDIN_LOG:+VLC_STANDIN_LOG=$VLC_STANDIN_LOG} ${WIREBENCH_DEBUG:+WIREBENCH_DEBUG=1} '
                'sh -c \'q=/run/wb-qemu/qemu-i386-7.2; [ -x "$q" ] && exec "$q" "$0" "$@"; exec "$0" "$@"\' '
                '"%s/bin/wirebench" "$@"\n' % (SOURCE, build))
    os.chmod(TOOL, 0o755)
    names = argv[2:] or list(CASES)
    failed = False
    try:
        for name in names:
            problems = CASES[name]()
            for p in problems:
                print("FAIL %s: %s" % (name, p))
            failed |= bool(problems)
            if not problems:
                print("ok %s" % name)
    finally:
        wbrun.close()
        if not failed:
            shutil.rmtree(WORK, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
