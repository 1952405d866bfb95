#!/usr/bin/env python3
"""What a failed write leaves: every command that writes a file writes it beside its place and
renames it there only when whole, so that a write that fails leaves the earlier file as it was and
says why; a product that cannot be written leaves none of the folders it made. A target that is
not a regular file is written as what it is: a symbolic link where it leads (the link stays), a
character device or a pipe through (it stays a device or a pipe), a folder refused. Each command
runs in one `wirebench batch` (wbrun). Prints "ok CASE" per case, "skip CASE: why" for a case that
cannot run here, or what went wrong, and exits 1.

    check_failed_writes.py WIREBENCH WORK_DIR [CASE...]

Cases:
  full      on a 1 MB tmpfs filled to the last page (root mounts it), each command that writes a
            module file, a picture, a WAV, a MIDI or an automation file onto an existing small
            file there exits 1 naming "No space left on device", and the old file is byte for byte
            what it was, with nothing else left beside it.
  products  on the same full tmpfs, `bundle`, `export plugin` and `export exe` into a folder that
            does not exist yet exit 1 naming "No space left on device" and leave no folder behind.
  targets   `module build` onto a symbolic link (a relative one into another folder, and one that
            leads to a file not made yet), a copy of /dev/null and of /dev/full (mknod, as root),
            a FIFO read by this check, and a folder: the bytes land where the link leads or go
            through the device or the pipe; /dev/full's copy gives "No space left on device";
            the folder is refused; none of them is replaced by a regular file.
"""
import errno
import json
import os
import select
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import seq_records as R  # noqa: E402
import wbrun  # noqa: E402
from wav_files import write_wav  # noqa: E402

import numpy as np  # noqa: E402

SEQ_STREAM, SEQ_MIDI, PRESET_FLOAT, MODULE_GUI = 804, 805, 189, 1191
NO_SPACE = os.strerror(errno.ENOSPC)


def call(tool, env, *args):
    return wbrun.call([tool] + [str(a) for a in args], capture_output=True, text=True, env=env)


def must(tool, env, *args):
    r = call(tool, env, *args)
    if r.returncode != 0:
        raise AssertionError(f"wirebench {' '.join(map(str, args))} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


class Fixtures:
    """The inputs, made on the ordinary disk: a module with an audio, a MIDI and an automation track
    (its blob far larger than a page) and a front panel, a tiny module and its blob, a tiny PNG, a
    WAV."""

    def __init__(self, tool, work, env):
        self.tool, self.work, self.env = tool, work, env
        sine = [[0.8 * float(np.sin(i / 30.0))] for i in range(24000)]
        notes = R.midi([(0.0, [0x90, 60, 100]), (1.0, [0x80, 60, 0])], 2.0)
        preset = struct.pack("<If", 1, 0.5) + b"\0" + struct.pack("<ff", 0.5, 3.4028235e38) + b"\0"
        pts = R.points([(0, 0.2), (1, 0.8)])
        seq = wbrun.module("seq", [
            {"type": SEQ_STREAM, "label": "Audio", "x": 10, "y": 2,
             "data": R.data(R.track([R.clip(0, 0.0, 24000.0, R.SAMPLES, 0.0, R.wave(sine, 1, 48000), name="sine")]))},
            {"type": SEQ_MIDI, "label": "Notes", "x": 10, "y": 10,
             "data": R.data(R.track([R.clip(1, 0.0, 2.0, R.BEATS, 0.0, notes, name="notes")]))},
            {"type": PRESET_FLOAT, "label": "P", "x": 10, "y": 20,
             "data": R.data(preset + R.track([R.clip(2, 0.0, 2.0, R.BEATS, 0.0, pts, name="auto")]))},
            wbrun.io("Out", "Mono", 40, 4, "out"),
            {"type": MODULE_GUI, "x": 10, "y": 30, "data": [
                {"f32": 0}, {"f32": 0}, {"f32": 24}, {"f32": 14}, {"u8": 0}, {"u8": 0}, {"f32": 1}, {"f32": 1},
                {"f32": 20}, {"f32": 12}, {"u8": 1}]}], [((0, 0), (3, 0))])
        self.seq_json = os.path.join(work, "seq.json")
        self.seq = os.path.join(work, "seq.bin")
        r = wbrun.build(tool, self.seq_json, self.seq, seq, env=env)
        if r.returncode != 0:
            raise AssertionError("module build: " + r.stderr)
        self.tiny_json = os.path.join(work, "tiny.json")
        self.tiny = os.path.join(work, "tiny.bin")
        r = wbrun.build(tool, self.tiny_json, self.tiny, wbrun.module("tiny", [], []), env=env)
        if r.returncode != 0:
            raise AssertionError("module build: " + r.stderr)
        self.wav = os.path.join(work, "in.wav")
        write_wav(self.wav, np.linspace(-0.5, 0.5, 9600).astype(np.float32).reshape(-1, 1), 48000)
        self.png = os.path.join(work, "tiny.png")
        from PIL import Image
        Image.new("RGB", (1, 1), (1, 2, 3)).save(self.png)
        self.old = {".hom": open(self.tiny, "rb").read(), ".png": open(self.png, "rb").read(),
                    ".wav": open(self.wav, "rb").read()[:44 + 64], ".mid": b"MThd old", ".wbau": b"WbAm old"}


class FullDisk:
    """A 1 MB tmpfs of this check's own below WORK, mounted by root; `fill()` takes every page."""

    def __init__(self, work):
        self.path = os.path.join(work, "small")
        os.makedirs(self.path, exist_ok=True)
        self.filler = os.path.join(self.path, "filler")
        self.mounted = False

    def __enter__(self):
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "wbfull", self.path], capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("cannot mount a tmpfs: " + (r.stderr.strip() or "mount failed"))
        self.mounted = True
        return self

    def __exit__(self, *exc):
        if self.mounted:
            subprocess.run(["umount", "-l", self.path])

    def reset(self, keep):
        """Empties the file system but for the files KEEP (name: bytes), then fills it."""
        for name in os.listdir(self.path):
            full = os.path.join(self.path, name)
            shutil.rmtree(full) if os.path.isdir(full) and not os.path.islink(full) else os.unlink(full)
        for name, data in keep.items():
            with open(os.path.join(self.path, name), "wb") as f:
                f.write(data)
        with open(self.filler, "wb", buffering=0) as f:
            for size in (65536, 4096, 512, 1):
                try:
                    while True:
                        f.write(b"f" * size)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise

    def left(self):
        return sorted(n for n in os.listdir(self.path) if n != "filler")


def root_only():
    return None if os.geteuid() == 0 else "needs root to mount a small tmpfs or make device nodes (CI runs as root)"


def case_full(tool, work, env):
    why = root_only()
    if why:
        return why
    f = Fixtures(tool, work, env)
    s = lambda name: os.path.join(work, "small", name)  # noqa: E731
    cases = [
        ("module resave", ["module", "resave", f.seq, s("o.hom")]),
        ("module build", ["module", "build", f.seq_json, s("o.hom")]),
        ("module builtin", ["module", "builtin", "4000", s("o.hom")]),
        ("run --save", ["run", f.seq, "--save", s("o.hom")]),
        ("seq import --save", ["seq", "import", f.seq, "0", f.wav, "--at", "1", "--save", s("o.hom")]),
        ("edit --save", ["edit", f.seq, "--headless", "--save", s("o.hom")]),
        ("draw module", ["draw", "module", f.seq, s("o.png"), "--scale", "16"]),
        ("draw descriptor", ["draw", "descriptor", "154", s("o.png"), "--scale", "16"]),
        ("run --panel", ["run", f.seq, "--panel", s("o.png"), "--panel-size", "2000x2000"]),
        ("edit --screenshot", ["edit", f.seq, "--headless", "--screenshot", s("o.png")]),
        ("seq draw", ["seq", "draw", f.seq, s("o.png")]),
        ("render --out", ["render", f.seq, "--out", s("o.wav"), "--frames", "48000", "--play"]),
        ("seq export (audio)", ["seq", "export", f.seq, "Audio", "0", s("o.wav")]),
        ("seq export (MIDI)", ["seq", "export", f.seq, "Notes", "0", s("o.mid")]),
        ("seq export (automation)", ["seq", "export", f.seq, "Param", "0", s("o.wbau")]),
    ]
    problems = []
    with FullDisk(work) as disk:
        for label, args in cases:
            target = args[-1] if args[-1].startswith(disk.path) else next(a for a in args if a.startswith(disk.path))
            name = os.path.basename(target)
            old = f.old[os.path.splitext(name)[1]]
            disk.reset({name: old})
            r = call(tool, env, *args)
            now = open(target, "rb").read()
            if r.returncode != 1 or NO_SPACE not in r.stderr:
                problems.append(f"{label}: exit {r.returncode}, {r.stderr.strip()!r} (expected 1 and {NO_SPACE!r})")
            if now != old:
                problems.append(f"{label}: the old {name} became {len(now)} bytes (was {len(old)})")
            if disk.left() != [name]:
                problems.append(f"{label}: left {disk.left()} on the disk")
    return problems


def case_products(tool, work, env):
    why = root_only()
    if why:
        return why
    f = Fixtures(tool, work, env)
    problems = []
    with FullDisk(work) as disk:
        out = os.path.join(disk.path, "out")
        runs = [
            ("bundle", ["bundle", f.seq, out]),
            ("export plugin", ["export", "plugin", f.seq] + [a for x in [
                "8801=1", "9007=0", "9008=1", "9009=Tone", "9015=" + out, "9025=0"] for a in ("--answer", x)]),
            ("export exe", ["export", "exe", f.seq] + [a for x in [
                "8707=0", "8708=1", "8716=" + out, "8719=Tone", "8724=0"] for a in ("--answer", x)]),
        ]
        for label, args in runs:
            disk.reset({})
            r = call(tool, env, *args)
            if r.returncode != 1 or NO_SPACE not in r.stdout + r.stderr:
                problems.append(f"{label}: exit {r.returncode} {r.stdout.strip()!r} {r.stderr.strip()!r} "
                                f"(expected 1 and {NO_SPACE!r})")
            if disk.left():
                problems.append(f"{label}: left {disk.left()} on the disk")
            # A plug-in that was never written is nothing new to hosts.
            if "new plug-in to hosts" in r.stdout + r.stderr:
                problems.append(f"{label}: a failed export says it made a new plug-in for hosts")
    return problems


def read_pipe(path, got):
    """Reads the FIFO at PATH to its end (opened first, without waiting for a writer) into GOT;
    gives up after a minute without a byte, so that a writer that never comes does not hang."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    data, seen_writer = b"", False
    try:
        while True:
            ready, _, _ = select.select([fd], [], [], 60)
            if not ready:
                break
            chunk = os.read(fd, 65536)
            if chunk:
                data += chunk
                seen_writer = True
            elif seen_writer:
                break
    finally:
        os.close(fd)
    got.append(data)


def case_targets(tool, work, env):
    f = Fixtures(tool, work, env)
    want = open(f.tiny, "rb").read()
    base = os.path.join(work, "targets")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(os.path.join(base, "sub"))
    with open(os.path.join(base, "sub", "real.hom"), "wb") as fh:
        fh.write(b"old")
    os.symlink("sub/real.hom", os.path.join(base, "link.hom"))
    os.symlink("sub/later.hom", os.path.join(base, "dangling.hom"))
    os.mkfifo(os.path.join(base, "pipe"))
    root = os.geteuid() == 0
    if root:
        os.mknod(os.path.join(base, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.mknod(os.path.join(base, "full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    p = lambda name: os.path.join(base, name)  # noqa: E731
    problems = []

    def build(name, status, error=None):
        r = call(tool, env, "module", "build", f.tiny_json, p(name))
        if r.returncode != status or (error and error not in r.stderr):
            problems.append(f"{name}: exit {r.returncode} {r.stderr.strip()!r} (expected {status}"
                            + (f" and {error!r})" if error else ")"))

    def kind(name, test, what):
        if not test(os.lstat(p(name)).st_mode):
            problems.append(f"{name} is no longer {what}")

    build("link.hom", 0)
    kind("link.hom", stat.S_ISLNK, "a symbolic link")
    if open(p("sub/real.hom"), "rb").read() != want:
        problems.append("the link's file does not hold the module")
    build("dangling.hom", 0)
    kind("dangling.hom", stat.S_ISLNK, "a symbolic link")
    if not os.path.exists(p("sub/later.hom")) or open(p("sub/later.hom"), "rb").read() != want:
        problems.append("the file a dangling link leads to was not made with the module")
    got = []
    reader = threading.Thread(target=read_pipe, args=(p("pipe"), got))
    reader.start()
    build("pipe", 0)
    reader.join()
    kind("pipe", stat.S_ISFIFO, "a pipe")
    if got != [want]:
        problems.append(f"the pipe's reader got {len(got[0]) if got else 0} bytes, not the module's {len(want)}")
    build("sub", 1, "it is a folder")
    kind("sub", stat.S_ISDIR, "a folder")
    if root:
        build("null", 0)
        kind("null", stat.S_ISCHR, "a character device")
        build("full", 1, NO_SPACE)
        kind("full", stat.S_ISCHR, "a character device")
    left = sorted(n for n in os.listdir(base))
    expected = sorted(["sub", "link.hom", "dangling.hom", "pipe"] + (["null", "full"] if root else []))
    if left != expected:
        problems.append(f"the folder holds {left}")
    return problems


CASES = {"full": case_full, "products": case_products, "targets": case_targets}


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_STATE_HOME=os.path.join(home, ".state"))
    env.pop("DISPLAY", None)
    failed = False
    for name in sys.argv[3:] or list(CASES):
        case_work = os.path.join(work, name)
        shutil.rmtree(case_work, ignore_errors=True)
        os.makedirs(case_work)
        try:
            result = CASES[name](tool, case_work, env)
        except Exception as e:  # noqa: BLE001 - a case that breaks is reported as such
            result = [f"{type(e).__name__}: {e}"]
        if isinstance(result, str):
            print(f"skip {name}: {result}")
        elif result:
            failed = True
            for problem in result:
                print(f"FAIL {name}: {problem}")
        else:
            print(f"ok {name}")
    wbrun.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
