"""What the python checks of tests/tools share: one `wirebench batch` process per table instead of
one process per case, the schematic builder, the `run` printout read as values and compared, and
the command line of a check.

    import wbrun
    r = wbrun.call([tool, "run", path, "--step", "x=1"], capture_output=True, text=True)

`call` takes the arguments of subprocess.run and gives what it gives (a CompletedProcess with
returncode, stdout and stderr, CalledProcessError under check=True). A wirebench command goes to
a `wirebench batch` of that program and environment, started at its first command and kept for
the rest of the check (tools/BatchCommand.cpp): each command still runs in its own engine, with
its own output. A command given a working folder (`cwd`) goes to a batch started in that folder.
Anything else (another program, standard input, a time limit, a preexec_fn) runs as its own process, as does a command that stops the batch itself (a crash is then told as
the command's own status), and every command of a check that sets `wbrun.alone`.
"""
import atexit
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

_batches = {}

# Set by a check whose commands must not share a process: the Ruby interpreter is process-wide,
# so what one script defines the next would see. Its commands then run one process each.
alone = False


class _Batch:
    def __init__(self, tool, env, cwd):
        self.args = [tool, "batch"]
        self.env = env
        self.process = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, cwd=cwd)

    def call(self, args):
        """(status, out bytes, err bytes) of one command, or None when the batch ended."""
        request = [b"%d\n" % len(args)]
        for a in args:
            data = a.encode()
            request += [b"%d\n" % len(data), data]
        try:
            self.process.stdin.write(b"".join(request))
            self.process.stdin.flush()
            head = self.process.stdout.readline().split()
            if len(head) != 3:
                return None
            status, out, err = (int(x) for x in head)
            return status, self.process.stdout.read(out), self.process.stdout.read(err)
        except (BrokenPipeError, ValueError):
            return None

    def close(self):
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.process.wait()


def _is_wirebench(program):
    return os.path.basename(str(program)) == "wirebench"


def _env_key(env):
    return tuple(sorted((env if env is not None else os.environ).items()))


# The render corpus (tests/tools/compare_render_corpus.py): with WB_RENDER_CORPUS naming a folder,
# each WAV that a `render` command of the checks below writes is kept there too, named by the
# check, its cases, the render's number in the check and the schematic's file name, so that two
# builds' corpora pair up and a file says which schematic it holds.
CORPUS_CHECKS = ("check_stream_kinds.py", "check_render.py", "check_poly.py")
_corpus_count = 0


def _keep_in_corpus(cmd, status):
    global _corpus_count
    folder = os.environ.get("WB_RENDER_CORPUS")
    script = os.path.basename(sys.argv[0])
    if not folder or script not in CORPUS_CHECKS or len(cmd) < 2 or cmd[1] != "render" or "--out" not in cmd:
        return
    _corpus_count += 1
    out = cmd[cmd.index("--out") + 1]
    if status != 0 or not os.path.exists(out):
        return
    cases = "_".join(a for a in sys.argv[3:] if "/" not in a) or "all"
    os.makedirs(folder, exist_ok=True)
    schematic = os.path.splitext(os.path.basename(cmd[2]))[0]
    name = f"{script[:-3]}-{cases}-{_corpus_count:03d}-{schematic}.wav"
    with open(out, "rb") as src, open(os.path.join(folder, name), "wb") as dst:
        dst.write(src.read())


def call(cmd, capture_output=False, text=False, check=False, env=None, **others):
    """subprocess.run(cmd, ...) with wirebench commands run in the check's batch."""
    cmd = [str(a) for a in cmd]
    result = _call(cmd, capture_output, text, check, env, **others)
    _keep_in_corpus(cmd, result.returncode)
    return result


def _call(cmd, capture_output, text, check, env, **others):
    others = {k: v for k, v in others.items() if v is not None}
    cwd = others.pop("cwd", None)
    if alone or others or not cmd or not _is_wirebench(cmd[0]):
        return subprocess.run(cmd, capture_output=capture_output, text=text, check=check, env=env, cwd=cwd, **others)
    key = (cmd[0], _env_key(env), cwd)
    batch = _batches.get(key)
    if batch is None:
        batch = _batches[key] = _Batch(cmd[0], env, cwd)
    answer = batch.call(cmd[1:])
    if answer is None:
        # The batch ended under this command (a crash): it runs again alone, so that its status
        # and output are its own, and the next command starts a new batch.
        batch.close()
        del _batches[key]
        return subprocess.run(cmd, capture_output=capture_output, text=text, check=check, env=env, cwd=cwd)
    status, out, err = answer
    if text:
        out, err = out.decode(), err.decode()
    if not capture_output:
        # Uncaught output goes where the process's would have gone.
        for stream, data in ((sys.stdout, out), (sys.stderr, err)):
            stream.flush()
            if text:
                stream.write(data)
            else:
                stream.buffer.write(data)
            stream.flush()
        out = err = None
    result = subprocess.CompletedProcess(cmd, status, out, err)
    if check:
        result.check_returncode()
    return result


def close():
    """Ends the batches (also done at exit)."""
    for batch in _batches.values():
        batch.close()
    _batches.clear()


atexit.register(close)


def sox(tool, args, **others):
    """subprocess.run of sox with ARGS, for the program TOOL's checks. Inside the i386 system
    `scripts/chroot32 run` gives sox a folder of format plug-ins it can list under qemu's
    emulator."""
    return subprocess.run(["sox"] + [str(a) for a in args], **others)


# The source tree, whose data files some checks read.
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def source_fields(relative, ident, count=None):
    """The tab-separated fields of the first line of the source tree's file RELATIVE whose first
    field is IDENT and that has more (COUNT of them when given); KeyError when there is none."""
    with open(os.path.join(ROOT, relative)) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == str(ident) and len(fields) > 1 and (count is None or len(fields) == count):
                return fields
    raise KeyError(ident)


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f)


def build(tool, source, built, schematic, run=None, **others):
    """Writes SCHEMATIC as the JSON file SOURCE and builds it into BUILT (`wirebench module build`)
    through RUN (call, or subprocess.run for a build of its own); gives what RUN gives."""
    write_json(source, schematic)
    return (run or call)([tool, "module", "build", source, built], capture_output=True, text=True, **others)


def resaved_records(tool, source, built, resaved):
    """Builds the JSON file SOURCE into BUILT, saves that again as RESAVED (`wirebench module
    resave`) and dumps it: (the records of its components by label, as bytes, None), or (None, the
    failed command's words and output)."""
    for args in (["module", "build", source, built], ["module", "resave", built, resaved]):
        r = call([tool, *args], capture_output=True, text=True)
        if r.returncode != 0:
            return None, f"{' '.join(args)}: {r.stdout}{r.stderr}"
    r = call([tool, "module", "dump", resaved], capture_output=True, text=True)
    components = json.loads(r.stdout)["components"]
    return {c["label"]: bytes.fromhex(c.get("data", "").replace(" ", "")) for c in components}, None


def build_or_print(tool, source, built, schematic, say="build: ", run=None):
    """build, printing SAY and the build's errors when it failed; whether it built."""
    r = build(tool, source, built, schematic, run=run)
    if r.returncode != 0:
        print(say + r.stderr.strip())
    return r.returncode == 0


def dump_or_print(tool, path):
    """The components of `wirebench module dump PATH`, or None having printed "dump: " and its
    errors when it failed."""
    d = call([tool, "module", "dump", path], capture_output=True, text=True)
    if d.returncode != 0:
        print("dump: " + d.stderr.strip())
        return None
    return json.loads(d.stdout)["components"]


def flags(flag, values):
    """FLAG before each of VALUES, for a command line: flags("--step", ["a", "b"]) is
    ["--step", "a", "--step", "b"]."""
    return [a for v in values for a in (flag, v)]


def edit_command(tool, built, steps, extra=()):
    """`wirebench edit BUILT --headless` with a --step per step and EXTRA after them."""
    return [tool, "edit", built, "--headless"] + flags("--step", steps) + list(extra)


def edit_or_print(tool, built, steps, extra=()):
    """Runs edit_command(TOOL, BUILT, STEPS, EXTRA): the finished process, or None having printed
    "edit: " and its errors when it failed."""
    r = call(edit_command(tool, built, steps, extra), capture_output=True, text=True)
    if r.returncode != 0:
        print("edit: " + r.stderr.strip())
        return None
    return r


def refusal_problems(table, env, cwd, written):
    """The problems of a table of command lines that must be refused, run in the check's batch:
    each (ARGV, STATUS, LINE) must end with STATUS, print nothing on standard output and the one
    line LINE on standard error, and write none of the paths WRITTEN (a path written is removed
    again, so that the next case starts without it)."""
    problems = []
    for argv, status, line in table:
        r = call(argv, capture_output=True, text=True, env=env, cwd=cwd)
        made = [p for p in written if os.path.lexists(p)]
        if r.returncode != status or r.stderr.splitlines() != [line] or r.stdout or made:
            problems.append("%s: status %d, out %r, errors %r%s" % (" ".join(argv[1:]), r.returncode, r.stdout, r.stderr,
                                                                  ", wrote " + ", ".join(made) if made else ""))
        for p in made:
            if os.path.isdir(p) and not os.path.islink(p):
                shutil.rmtree(p, ignore_errors=True)
            else:
                os.remove(p)
    return problems


def report(problems, ok=""):
    """The end of a check of one case: its problems one a line and 1, or "ok OK" ("ok" without
    OK) and 0."""
    if problems:
        print("\n".join(problems))
        return 1
    print("ok " + ok if ok else "ok")
    return 0


def report_case(label, problems):
    """One case of a table: "ok LABEL", or "FAILED LABEL:" and its problems indented; whether it
    failed."""
    if problems:
        print("FAILED %s:\n  %s" % (label, "\n  ".join(problems)))
        return True
    print("ok " + label)
    return False


def run_asserting(cases, tool, work, names):
    """Runs cases[NAME](tool, work) for each of NAMES, a case that raises AssertionError failing:
    "ok NAME" or "FAIL NAME: WHY"; the exit status."""
    failed = False
    for name in names:
        try:
            cases[name](tool, work)
            print("ok " + name)
        except AssertionError as e:
            failed = True
            print(f"FAIL {name}: {e}")
    return 1 if failed else 0


def output_with_data_home(cmd, work):
    """The output of CMD run with XDG_DATA_HOME in WORK (so that what it installs stays in the
    check's folder); one that fails raises AssertionError with its command and output."""
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
    r = call(cmd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} exited {r.returncode}: {r.stdout}{r.stderr}")
    return r.stdout


def write_midi(path, notes, end_tick):
    """A MIDI file of one track at 480 ticks a beat: NOTES as (note, velocity, on tick, off tick),
    the track ending at END_TICK."""
    import mido  # only the checks that write MIDI files need it
    events = []
    for note, velocity, on, off in notes:
        events.append((on, mido.Message("note_on", note=note, velocity=velocity)))
        events.append((off, mido.Message("note_off", note=note, velocity=0)))
    events.sort(key=lambda e: e[0])
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    track = mido.MidiTrack()
    now = 0
    for t, msg in events:
        track.append(msg.copy(time=t - now))
        now = t
    track.append(mido.MetaMessage("end_of_track", time=end_tick - now))
    f.tracks.append(track)
    f.save(path)


# The schematic window's grid as the editor paints it: the colour at view pixel (VX, VY) at ZOOM
# pixels a grid step, a 1-pixel line every step and every fifth one major.
GRID_BACKGROUND, GRID_MAJOR, GRID_MINOR, OUTSIDE = (0xDC,) * 3, (0xC4,) * 3, (0xD0,) * 3, (0xA8,) * 3


def grid_pixel(vx, vy, zoom):
    if vx < 0 or vy < 0:
        return OUTSIDE
    if vy % zoom == 0:
        return GRID_MAJOR if (vy // zoom) % 5 == 0 else GRID_MINOR
    if vx % zoom == 0:
        return GRID_MAJOR if (vx // zoom) % 5 == 0 else GRID_MINOR
    return GRID_BACKGROUND


# The schematic builder: connector types by name, a module input or output component, a module.
TYPES = {"String": 1, "Float": 2, "Int": 3, "Midi": 4, "Mono": 6, "Area": 8, "Trigger": 9, "Colour": 13,
         "Boolean": 15, "Bitmap": 16, "FloatArray": 23, "IntArray": 24, "PointArray": 29, "StringArray": 33,
         "Value": 51, "Point": 52}


def io(label, type_name, x, y, side):
    key = "outputs" if side == "in" else "inputs"
    return {"type": 138 if side == "in" else 139, "label": label, "x": x, "y": y,
            key: [{"type": TYPES[type_name]}]}


def module(label, components, links):
    return {"type": 1, "label": label, "components": components,
            "links": [{"from": list(a), "to": list(b)} for a, b in links]}


def chained(label, components, inputs, outputs, links, spacing):
    """A module LABEL of COMPONENTS (type ids, labelled c0, c1, ... in a row SPACING grid units
    apart) with LINKS ((component, pin), (component, pin)) between them, a module input linked to
    each of INPUTS and a module output from each of OUTPUTS, given as (component, pin, label, type
    name)."""
    comps = [{"type": t, "label": "c%d" % k, "x": 24 + spacing * k, "y": 2} for k, t in enumerate(components)]
    links = list(links)
    for k, (c, pin, name, kind) in enumerate(inputs):
        comps.append(io(name, kind, 1, 2 + 2 * k, "in"))
        links.append(((len(comps) - 1, 0), (c, pin)))
    for k, (c, pin, name, kind) in enumerate(outputs):
        comps.append(io(name, kind, 90, 2 + 2 * k, "out"))
        links.append(((c, pin), (len(comps) - 1, 0)))
    return module(label, comps, links)


class PanelSchematic:
    """A module whose first component is a front panel (20 x 14 grid units, its face 16 x 12 at
    (1, 1)) for the controls added to it, placed at (2, 2) unless told; add gives a component's
    index."""

    def __init__(self):
        self.comps = [{"type": 1191, "data": [{"f32": 0}, {"f32": 0}, {"f32": 20}, {"f32": 14}, {"u8": 0}, {"u8": 0},
                                              {"f32": 1}, {"f32": 1}, {"f32": 16}, {"f32": 12}, {"u8": 1}]}]
        self.links = []

    def add(self, c, x=2, y=2):
        self.comps.append(dict(c, x=x, y=y))
        return len(self.comps) - 1

    def link(self, a, out, b, inp):
        self.links.append({"from": [a, out], "to": [b, inp]})

    def text(self, t):
        """A text constant of T."""
        return self.add({"type": 88, "data": [{"f32": 10}, {"hex": "0000"}, {"str": t}]})

    def module(self, label):
        return {"type": 1, "label": label, "components": self.comps, "links": self.links}


def wired(label, type_id, inputs, outputs, out_x=50, forced=False):
    """A module LABEL of one component of TYPE_ID (placed first, labelled LABEL) with a module
    input linked to each of its INPUTS and a module output from each of its OUTPUTS, each given as
    (pin, label, type name); FORCED forces every link (a disabled pin type takes a link only when
    forced)."""
    comps = [{"type": type_id, "label": label, "x": 24, "y": 2}]
    links = []
    for k, (pin, name, kind) in enumerate(inputs):
        comps.append(io(name, kind, 1, 2 + 2 * k, "in"))
        links.append(((len(comps) - 1, 0), (0, pin)))
    for k, (pin, name, kind) in enumerate(outputs):
        comps.append(io(name, kind, out_x, 2 + 2 * k, "out"))
        links.append(((0, pin), (len(comps) - 1, 0)))
    m = module(label, comps, links)
    for link in m["links"] if forced else ():
        link["forced"] = True
    return m


def f32(x):
    """The float32 nearest to x, as a python float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Float32:
    """An expected float output: equal when the printed number is that float32."""

    def __init__(self, x):
        self.x = f32(x)

    def matches(self, got):
        return isinstance(got, (int, float)) and not isinstance(got, bool) and f32(got) == self.x

    def __repr__(self):
        return "float32(%r)" % self.x


def same(expected, got):
    if isinstance(expected, Float32):
        return expected.matches(got)
    if isinstance(expected, list):
        return isinstance(got, list) and len(got) == len(expected) and all(same(e, g) for e, g in zip(expected, got))
    return type(expected) is type(got) and expected == got


def parse_run(stdout):
    """The lines `wirebench run` prints, as (NAME, VALUE) pairs, VALUE read as JSON."""
    return [(line.partition(" = ")[0], json.loads(line.partition(" = ")[2])) for line in stdout.splitlines()]


def parse_run_blocks(stdout):
    """The lines `wirebench run` prints, as one dict (NAME -> VALUE read as JSON) for the load and
    for each step: a name printed again starts the next."""
    blocks, block = [], {}
    for line in stdout.splitlines():
        name, _, value = line.partition(" = ")
        if name in block:
            blocks.append(block)
            block = {}
        block[name] = json.loads(value)
    blocks.append(block)
    return blocks


def run(tool, path, steps, extra=(), **others):
    """`wirebench run PATH --step S... EXTRA...` read as (NAME, VALUE) pairs; a failed run raises."""
    cmd = [tool, "run", path] + flags("--step", steps) + list(extra)
    r = call(cmd, capture_output=True, text=True, **others)
    if r.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, cmd))} exited {r.returncode}: {r.stdout}{r.stderr}")
    return parse_run(r.stdout)


def run_logged(tool, work, case, module, steps, log, env):
    """`wirebench run` of a module (written as WORK/CASE.json) with the steps, after removing the
    file that a stand-in library logs its calls to: (the printed (NAME, VALUE) pairs, the logged
    calls, stderr). A failed run raises."""
    path = os.path.join(work, case + ".json")
    write_json(path, module)
    if os.path.exists(log):
        os.remove(log)
    r = call([tool, "run", path] + flags("--step", steps), capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise AssertionError(f"{case}: exit {r.returncode}: {r.stdout}{r.stderr}")
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    return parse_run(r.stdout), calls, r.stderr


def check(case, tool, work, schematic, outputs, steps, expected, extra=()):
    """Runs the schematic (written as WORK/CASE.json) with the steps; expected: one dict (output ->
    value) for the load and for each step, outputs in order. Returns the differences."""
    path = os.path.join(work, case + ".json")
    with open(path, "w") as f:
        json.dump(schematic, f)
    lines = run(tool, path, steps, extra)
    want = [(name, block[name]) for block in expected for name in outputs]
    problems = []
    if [n for n, _ in lines] != [n for n, _ in want]:
        problems.append(f"printed names {[n for n, _ in lines]} instead of {[n for n, _ in want]}")
    else:
        for k, ((name, got), (_, exp)) in enumerate(zip(lines, want)):
            if not same(exp, got):
                problems.append(f"print {k // len(outputs)} {name}: got {got!r}, expected {exp!r}")
    return problems


def main(cases, limit=None, argv=None, usage=None):
    """The command line of a check, TOOL [WORK_DIR] [CASE...] (a new temporary folder without
    WORK_DIR, every case when none is named): each case is cases[NAME](tool, work) and returns
    its differences (an AssertionError counts as one); prints "ok CASE", or "FAIL CASE:" and the
    differences (the first LIMIT), and exits 1 when any case differed."""
    argv = sys.argv if argv is None else argv
    if len(argv) < 2:
        sys.exit(usage or "usage: %s TOOL [WORK_DIR] [CASE...]" % argv[0])
    tool, rest = argv[1], argv[2:]
    work = rest.pop(0) if rest and rest[0] not in cases else tempfile.mkdtemp()
    names = rest or list(cases)
    failed = False
    for name in names:
        try:
            problems = cases[name](tool, work)
        except AssertionError as e:
            problems = [str(e)]
        if problems:
            failed = True
            print(f"FAIL {name}:")
            for p in problems[:limit]:
                print("  %s" % (p,))
        else:
            print(f"ok {name}")
        sys.stdout.flush()
    close()
    sys.exit(1 if failed else 0)
